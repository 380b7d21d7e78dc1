// The FBX 5 document read: one ordered table of passes, the sections in their fixed
// order for both layouts (the early one with top-level models and names for links,
// the later one with Objects and Connections like FBX 6), the node relations, the
// merges of equal materials and textures, validation of strict reads and the
// scene-wide conversions. It reads only into scenes and posts no events. The passes
// are traced by name so the order can be checked.

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/text/internal/FbxNumericLocale.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/internal/FbxNameCodecs.h"
#include "vuvuvu/fileio/internal/FbxTextureLayerConverter.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyCharacterSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyConstraintSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMediaSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMergeEqual.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyPoseSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyPostRead.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyTakes.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyV5Sections.h"
#include "vuvuvu/fileio/records/internal/FbxDocumentPasses.h"
#include "vuvuvu/fileio/records/internal/FbxDocumentReadSupport.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/internal/FbxRiggingRecordReads.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu {
namespace {

constexpr char kV5OptionAnimation[] = "Import|IncludeGrp|Animation";

// Without settings the caller's fallback decides, so a read needs no settings object.
bool V5BoolOption(const FbxIOSettings* settings, const char* path, bool fallback) {
    return settings ? settings->GetBoolOption(path, fallback) : fallback;
}

}  // namespace

bool FbxFileReaderV5::Read(FbxDocument* document) {
    // Emptied before the checks, so a refused document leaves an empty trace and not the one of
    // the previous read.
    mPassTrace.Resize(0);
    if (!document) {
        Status().SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    FbxScene* scene = FbxScene::AsScene(document);
    if (!scene) {
        Status().SetCodeAndMessage(eFbxUnknownError, "Document not supported");
        return false;
    }
    // Numbers in texts read with a point whatever locale the caller's thread runs in.
    // A scene embedded in another file is read inside that file's read, which has
    // switched already.
    const FbxThreadNumericLocale classic;
    // Null stands for the field file attached by the open, as opposed to one lent by an embedding
    // reader.
    return ReadDocument(scene, nullptr);
}

// The embedded scene gets a reader of its own on the stack, so its object names and lookup tables
// don't mix with those of the outer read. Errors go to the status passed in. Because this enters
// ReadDocument directly, the numeric locale has to be switched by the caller already.
bool FbxFileReaderV5::ReadEmbeddedScene(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                                        FbxErrorState& status, FbxScene& scene, FbxFieldFile& file) {
    FbxFileReaderV5 reader(manager, importer, formatId, status);
    return reader.ReadDocument(&scene, &file);
}

// The passes of the FBX 5 read that belong to this reader, over the reader's context.
struct FbxFileReaderV5::DocumentPasses {
    // Adds to the shared context what only this reader's passes need: the reader itself and the
    // type list, which Definitions fills and Objects goes through later.
    struct Context : FbxDocumentPassContext {
        FbxFileReaderV5& reader;
        FbxObjectTypeList types;

        Context(const FbxDocumentPassContext& common, FbxFileReaderV5& owner)
            : FbxDocumentPassContext(common), reader(owner) {}
    };
    // The cast is unchecked. It holds because ReadDocument runs this table with a Context; running
    // these passes over a plain shared context would be undefined behaviour.
    static Context& Of(FbxDocumentPassContext& context) { return static_cast<Context&>(context); }

    // Links to the file's scene object reach the scene's own root, whether the
    // models or objects read or not.
    static bool RecordSceneRoot(FbxFileReaderV5& reader, FbxScene& scene, bool ok) {
        // The name is forgotten first so that an object read from the file as "Model::Scene" can't
        // keep the entry. After that, a connection naming the scene finds the root node. The
        // result of the models or objects pass goes through unchanged.
        if (scene.GetRootNode()) {
            reader.ForgetObjectName("Model::Scene");
            reader.RecordObjectName("Model::Scene", scene.GetRootNode());
        }
        return ok;
    }

    static bool Definitions(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        // In the early layout the list stays empty, which does no harm because the Objects pass is
        // for the later layout only.
        context.reader.ReadDefinitions(context.scene, context.types);
        return true;
    }
    static bool CameraSwitcher(FbxDocumentPassContext& context) {
        FbxV5ReadCameraSwitcherSection(*context.file, *context.scene);
        // Searching for the switcher moves the position in the block. Going back lets the models
        // or objects that follow be searched from the top.
        context.file->RewindReadBlock();
        return true;
    }
    static bool Models(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        const bool ok = FbxV5ReadModels(context.reader, context.scene);
        return RecordSceneRoot(context.reader, *context.scene, ok);
    }
    static bool Objects(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        // Depends on Definitions having run: a type missing from the list has its records left
        // out.
        const bool ok = context.reader.ReadObjectsSection(context.scene, context.types);
        return RecordSceneRoot(context.reader, *context.scene, ok);
    }
    static bool NodeRelations(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        // This result counts, unlike that of passes which return true whatever happens, so
        // relations that can't be resolved fail the read. It needs the nodes of the Models or
        // Objects pass in place.
        return context.reader.ResolveNodeRelations(context.scene->GetRootNode());
    }
    static bool ProducerCameras(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        context.reader.TakeProducerCameraNodes(*context.scene, false);
        return true;
    }
    static bool CameraBackgrounds(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        // The table belongs to the reader and is emptied at the start of each document, so it
        // holds entries of this read only. The row stands before the texture merge.
        FbxV5LinkCameraBackgroundTextures(*context.scene, context.reader.mCameraBackgroundTable);
        return true;
    }
    static bool MergeEqualTextures(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        FbxV5MergeEqualTextures(context.reader, *context.scene);
        return true;
    }
    static bool MergeEqualMaterials(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        FbxV5MergeEqualMaterials(context.reader, *context.scene);
        return true;
    }
    static bool Media(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        FbxV5ReadMedia(context.reader, *context.scene);
        return true;
    }
    // The early layout's "CHARACTER" sections; nothing for the later one.
    static bool CharacterSections(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        FbxV5ReadCharacterSections(context.reader, *context.scene);
        return true;
    }
    static bool SceneGenericPersistence(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        FbxV5ReadSceneGenericPersistence(context.reader, *context.scene);
        return true;
    }
    static bool Gobos(FbxDocumentPassContext& context) {
        FbxV5ReadGoboManager(*context.file, *context.scene);
        return true;
    }
    static bool GlobalSettings(FbxDocumentPassContext& context) {
        // The early layout keeps them in the current block, without "Version5".
        if (context.earlyLayout) {
            FbxV5ReadEarlySettings(*context.file, *context.scene);
        } else {
            FbxV5ReadVersion5Block(*context.file, *context.scene);
        }
        return true;
    }
    static bool Connections(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        // Connections join objects already read, so this comes after Objects, which has also put
        // the root node under "Model::Scene".
        context.reader.ReadConnections();
        return true;
    }
    static bool Takes(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        // A failure in the takes is passed on and fails the read. The row runs only when takes
        // apply and the animation option allows it.
        return FbxV5ReadTakes(context.reader, context.scene);
    }
    static bool MaterialLayerReferences(FbxDocumentPassContext& context) {
        context.scene->ResolveMaterialLayerReferences();
        return true;
    }
    static bool CameraSwitcherIndexes(FbxDocumentPassContext& context) {
        FbxV5ConvertCameraSwitcherIndexes(*context.scene);
        return true;
    }

    static constexpr uint32_t kLater = ePassLaterLayout;
    // Rows are in running order; each has the trace name (null for a pass left out of the trace),
    // the condition, the option that can switch it off (null for none) and the function. An early
    // file goes Definitions, CameraSwitcher, Models, NodeRelations, CameraBackgrounds; a later one
    // has Objects in place of Models and ProducerCameras after NodeRelations. Moving a row can
    // break passes that use what earlier ones built, such as the type list or the object names.
    static constexpr FbxDocumentPass kPasses[] = {
        {"Definitions", ePassAlways, nullptr, Definitions},
        {"CameraSwitcher", ePassAlways, nullptr, CameraSwitcher},
        {"Models", ePassEarlyLayout, nullptr, Models},
        {"Objects", kLater, nullptr, Objects},
        {"NodeRelations", ePassAlways, nullptr, NodeRelations},
        {"ProducerCameras", kLater, nullptr, ProducerCameras},
        {"CameraBackgrounds", ePassAlways, nullptr, CameraBackgrounds},
        {"MergeEqualTextures", ePassAlways, nullptr, MergeEqualTextures},
        {"MergeEqualMaterials", ePassAlways, nullptr, MergeEqualMaterials},
        {"Media", ePassAlways, kFbxImportTexture, Media},
        {nullptr, ePassAlways, nullptr, CharacterSections},
        {nullptr, ePassAlways, nullptr, SceneGenericPersistence},
        {"Gobos", ePassAlways, kFbxImportGobo, Gobos},
        {"GlobalSettings", ePassAlways, kFbxImportGlobalSettings, GlobalSettings},
        {"Connections", kLater, nullptr, Connections},
        {"Takes", ePassWithTakes, kV5OptionAnimation, Takes},
        {"Validate", ePassStrictOnly, nullptr, FbxPassValidate},
        {"MaterialLayerReferences", kLater, nullptr, MaterialLayerReferences},
        {"TextureLayerIndices", kLater, nullptr, FbxPassTextureLayerIndices},
        {"SkeletonInheritTypes", kLater, nullptr, FbxPassSkeletonInheritTypes},
        {"TextureLayers", ePassAlways, nullptr, FbxPassTextureLayers},
        {"CameraSwitcherIndexes", ePassAlways, nullptr, CameraSwitcherIndexes},
        {"NameCodec", ePassAlways, nullptr, FbxPassNameCodec},
        {"LightAngles", ePassAlways, nullptr, FbxPassLightAngles},
        {"Characters", ePassAlways, nullptr, FbxPassCharacters},
        {"ConstraintLinks", ePassAlways, nullptr, FbxPassConstraintLinks},
        {"ProducerCameraNodes", ePassAlways, nullptr, FbxPassProducerCameraPositions},
        {nullptr, ePassAlways, nullptr, FbxPassAccountKept},
        {nullptr, ePassAlways, nullptr, FbxPassMediaMade},
        {nullptr, ePassAlways, nullptr, FbxPassStrictCorruption},
        {nullptr, ePassEvenAfterFailure, nullptr, FbxPassRefusedValueSaid},
    };
};

bool FbxFileReaderV5::ReadDocument(FbxScene* scene, FbxFieldFile* explicitFile) {
    // Repeated from Read because an embedded read starts here.
    mPassTrace.Resize(0);
    if (!scene) {
        Status().SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    // Names of an earlier document would otherwise answer links of this one with objects that
    // belong to another read.
    ClearObjectNames();

    // An explicit field file is read for the call only.
    const FbxReaderFieldFile::LendScope lent = LendFieldFile(explicitFile);
    // Fetched after the lending, so it is the lent file when one was given and the attached one
    // otherwise. The lend scope has to live until the passes are done, since they work on this
    // pointer.
    FbxFieldFile* file = GetFieldFile();
    const FbxFieldFileScope scope(file, GetManager().GetRefPathRegistry());
    const FbxIOSettings* settings = GetIOSettings();

    // A scene embedded in another file's open block keeps the layout its caller set,
    // and has no password of its own.
    const bool ok = PrepareDocumentFile(file, explicitFile != nullptr, CorruptFileWording::eNameAfterSpace);
    // A failed preparation doesn't return early: the scene and tables are emptied anyway and the
    // result goes to the pass runner, so the row marked to run even after a failure gets its turn.
    // The scene's former content is therefore gone after a failed read too.
    scene->Clear();
    ClearNodeTable();
    mLookAtTable.Clear();
    mUpVectorTable.Clear();
    mCameraBackgroundTable.Clear();
    // Strict is the opposite of the relaxed option, and without settings the read is strict. It
    // decides whether the Validate row applies.
    const bool strict = !V5BoolOption(settings, kFbxImportRelaxedCheck, false);
    // Built only after the file is prepared, because the layout is taken from the file at this
    // point and selects the rows for the whole run. The file may be null here, in which case the
    // layout counts as later.
    DocumentPasses::Context context(
        {FbxDocumentFormat::eFbx5, *scene, scene, file, Status(), GetManager(), settings, strict,
         file && file->IsEarlyLayout(), GetTakeInfoArray(), nullptr, mPassTrace},
        *this);
    return FbxRunDocumentPasses(DocumentPasses::kPasses, context, ok);
}

}  // namespace vuvuvu
