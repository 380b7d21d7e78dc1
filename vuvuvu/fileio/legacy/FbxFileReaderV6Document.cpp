// The FBX 6 document read: one ordered table of passes, the sections in their fixed
// order (document name, references, Definitions, Objects, connections), the
// validation of strict reads and the scene-wide repairs that turn FBX 6 conventions
// into the current data model. The passes are traced by name so the order can be
// checked.

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/text/internal/FbxNumericLocale.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImportEvents.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/internal/FbxNameCodecs.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/fileio/internal/FbxTextureLayerConverter.h"
#include "vuvuvu/fileio/internal/FbxTrimNurbsRepair.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyAttributeSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyConstraintSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyDeformerSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyGlobalSettings.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMaterialSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyNodeAttributeSources.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyPostRead.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySceneFixes.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyTakes.h"
#include "vuvuvu/fileio/records/internal/FbxDocumentPasses.h"
#include "vuvuvu/fileio/records/internal/FbxDocumentReadSupport.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"
#include "vuvuvu/fileio/records/internal/FbxRiggingRecordReads.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu {
namespace {

bool BoolOption(const FbxIOSettings* settings, const char* path, bool fallback) {
    return settings ? settings->GetBoolOption(path, fallback) : fallback;
}

}  // namespace

// For a scene the plugins get the post-import notice even when the read failed, so it always pairs
// with the pre-import one. Other documents get neither.
bool FbxFileReaderV6::Read(FbxDocument* document) {
    if (!document) {
        Status().SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    FbxScene* scene = FbxScene::AsScene(document);
    if (scene) NotifyPluginsPreImport(scene);
    const bool ok = ReadDocument(document, nullptr);
    if (scene) NotifyPluginsPostImport(scene);
    return ok;
}

void FbxFileReaderV6::LoadReadOptions() {
    // The settings are read anew for each document, so options changed after construction take
    // effect. With no settings the relaxed check falls back to false and the read is strict.
    const FbxIOSettings* settings = GetIOSettings();
    mOptions = FbxReadSwitches::FromSettings(settings);
    mStrict = !BoolOption(settings, kFbxImportRelaxedCheck, false);
}

void FbxFileReaderV6::AdvanceConnectionProgress() {
    // Progress moves only while mObjectPhase is false, the state the Objects and Connections
    // passes set around their section reads.
    if (mProgress && !mObjectPhase) mProgress->Advance(1.0f, "");
}

// The passes of the FBX 6 read that belong to this reader, over the reader's context.
struct FbxFileReaderV6::DocumentPasses {
    // Adds to the common context what these passes hand to each other: References fills the
    // reference table and Definitions the type list, and Objects consumes both. It lives for one
    // ReadDocument call.
    struct Context : FbxDocumentPassContext {
        FbxFileReaderV6& reader;
        FbxReferenceTable references;
        FbxObjectTypeList types;

        Context(const FbxDocumentPassContext& common, FbxFileReaderV6& owner)
            : FbxDocumentPassContext(common), reader(owner) {}
    };
    // The cast is unchecked. It holds because ReadDocument runs this table with a Context; running
    // the table over a plain FbxDocumentPassContext would be undefined behaviour.
    static Context& Of(FbxDocumentPassContext& context) { return static_cast<Context&>(context); }

    static bool DocumentName(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        FbxCharString name;
        // The name starts empty, and whatever the read leaves in it becomes both the name and the
        // current name.
        context.reader.ReadDocumentName(&context.document, name);
        context.document.SetName(name.Text());
        context.document.SetCurrentName(name.Text());
        return true;
    }
    static bool References(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        context.reader.ReadReferences(&context.document, context.references);
        context.reader.ResolveReferences(&context.document, context.references);
        // An unresolved reference is reported through the status only; the pass itself still
        // returns true.
        if (!context.references.AllResolved())
            context.status.SetCodeAndMessage(eFbxUnknownError, "Unresolved external references");
        return true;
    }
    static bool Definitions(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        FbxFileReaderV6& reader = context.reader;
        reader.ReadDefinitions(&context.document, context.types);
        // Reading Definitions moves the position within the block, so it goes back to the start
        // for the passes that follow.
        context.file->RewindReadBlock();
        // Raises the total by 15 percent, for example from 200 to 230, which leaves room for steps
        // beyond the total set before.
        if (reader.mProgress) reader.mProgress->SetTotal(reader.mProgress->GetTotal() * 1.15f);
        return true;
    }
    static bool Objects(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        FbxFileReaderV6& reader = context.reader;
        // Turned off for the length of the section so that AdvanceConnectionProgress counts, and
        // turned on again whatever the section read returns.
        reader.SetObjectPhase(false);
        const bool ok = reader.ReadObjectsSection(&context.document, context.types, &context.references);
        reader.SetObjectPhase(true);
        // Links to the file's scene object reach the scene's own root.
        if (context.scene && context.scene->GetRootNode()) {
            // Any object the section recorded under this name is forgotten first, so that the name
            // leads to the root alone. This has to be done before the Connections pass links
            // objects, and it is done even when the section read failed.
            reader.ForgetObjectName("Model::Scene");
            reader.RecordObjectName("Model::Scene", context.scene->GetRootNode());
        }
        return ok;
    }
    static bool TextureFileNames(FbxDocumentPassContext& context) {
        FbxV6FixTextureFileNames(*context.file, context.document);
        return true;
    }
    static bool Version5Block(FbxDocumentPassContext& context) {
        FbxReadLegacyVersion5Block(*context.file, *context.scene);
        return true;
    }
    static bool Connections(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        FbxFileReaderV6& reader = context.reader;
        reader.SetObjectPhase(false);
        reader.ReadConnectionsSection(&context.document, true);
        reader.SetObjectPhase(true);
        // The phase flag is already restored here, so both ways out leave it on. A refused cycle
        // fails only a strict read; a relaxed one goes on without the refused link.
        if (reader.CycleRefused() && context.strict) {
            context.status.SetCodeAndMessage(eFbxMalformedScene, "Cycle(s) detected in the scene graph");
            return false;
        }
        return true;
    }
    static bool Takes(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        // Unlike most passes here, this one hands on the result of its work, so a failed take read
        // counts as a failed pass.
        return FbxV6ReadTakes(context.reader, &context.document);
    }
    // Before the producer cameras: a camera node answers its camera only then (the
    // default attributes come first).
    static bool ProducerCameras(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        const FbxIOSettings* settings = context.settings;
        // Unless the option says otherwise, and also when there are no settings, the producer
        // cameras are not kept.
        context.reader.TakeProducerCameraNodes(*context.scene,
                                               BoolOption(settings, kFbxImportKeepProducerCameras, false));
        return true;
    }
    static bool MaterialLayerIndices(FbxDocumentPassContext& context) {
        context.scene->ResolveMaterialIndexReferences();
        return true;
    }
    static bool LegacyAnimation(FbxDocumentPassContext& context) {
        FbxV6ConvertLegacyAnimation(*context.scene);
        return true;
    }
    static bool NodeAttributeSources(FbxDocumentPassContext& context) {
        FbxV6FixNodeAttributeSources(*context.scene);
        return true;
    }
    static bool LegacyDeformers(FbxDocumentPassContext& context) {
        ConvertLegacyDeformers(*context.scene);
        return true;
    }
    static bool LayeredTextureAlphas(FbxDocumentPassContext& context) {
        FixLayeredTextureAlphas(*context.scene);
        return true;
    }
    // Whatever happened since the document was known.
    static bool MediaFolderUrl(FbxDocumentPassContext& context) {
        // This pass also runs after a failure, including a failed preparation of the file, so the
        // file pointer may be null here.
        if (!context.file) return true;
        const FbxIOSettings* settings = context.settings;
        // Held in a local because the call below takes a pointer into its text; an empty folder is
        // passed as null, meaning that none was chosen.
        const FbxCharString extractFolder =
            settings ? settings->GetStringOption(kFbxImportExtractFolder, "") : FbxCharString();
        FbxKeepMediaFolderUrl(context, context.file->MediaFolder(
                                           false, extractFolder.IsEmpty() ? nullptr : extractFolder.Text()));
        return true;
    }

    // A pass that uses context.scene without a null check must carry this flag, because the scene
    // is null when the document is not one. Version5Block and the repair passes above rely on it.
    static constexpr uint32_t kScene = ePassSceneOnly;
    // Each row gives the trace name, the conditions, the import option that governs the pass, if
    // there is one, and the function. Order matters: References and Definitions fill what Objects
    // reads, Objects records the root under the name that Connections needs, and DefaultAttributes
    // comes before ProducerCameras. A row with a null name is a pass without a trace name. Rows
    // marked ePassEvenAfterFailure are those that must still run once an earlier step has failed.
    static constexpr FbxDocumentPass kPasses[] = {
        {"DocumentName", ePassAlways, nullptr, DocumentName},
        {"References", ePassAlways, nullptr, References},
        {"Definitions", ePassAlways, nullptr, Definitions},
        {"Objects", ePassAlways, nullptr, Objects},
        {nullptr, ePassAlways, kFbxImportTexture, TextureFileNames},
        {nullptr, kScene, kFbxImportGlobalSettings, Version5Block},
        {"Connections", ePassAlways, nullptr, Connections},
        {"Takes", ePassWithTakes, kFbxImportAnimation, Takes},
        {"Validate", kScene | ePassStrictOnly, nullptr, FbxPassValidate},
        {"DefaultAttributes", kScene, nullptr, FbxPassDefaultAttributes},
        {"ProducerCameras", kScene, nullptr, ProducerCameras},
        {"MaterialLayerIndices", kScene, nullptr, MaterialLayerIndices},
        {"TextureLayerIndices", kScene, nullptr, FbxPassTextureLayerIndices},
        {"SkeletonInheritTypes", kScene, nullptr, FbxPassSkeletonInheritTypes},
        {"LegacyAnimation", kScene, nullptr, LegacyAnimation},
        {"TrimNurbsSurfaces", kScene, nullptr, FbxPassTrimNurbsSurfaces},
        {"NodeAttributeSources", kScene, nullptr, NodeAttributeSources},
        {"LegacyDeformers", kScene, nullptr, LegacyDeformers},
        {"TextureLayers", kScene, nullptr, FbxPassTextureLayers},
        {"LayeredTextureAlphas", kScene, nullptr, LayeredTextureAlphas},
        {"NameCodec", kScene, nullptr, FbxPassNameCodec},
        {"LightAngles", kScene, nullptr, FbxPassLightAngles},
        {"Characters", kScene, nullptr, FbxPassCharacters},
        {"ConstraintLinks", kScene, nullptr, FbxPassConstraintLinks},
        {"ProducerCameraPositions", kScene, nullptr, FbxPassProducerCameraPositions},
        {nullptr, ePassEvenAfterFailure, nullptr, MediaFolderUrl},
        {"StripDocumentNamePrefix", ePassAlways, nullptr, FbxPassStripDocumentNamePrefix},
        {nullptr, ePassAlways, nullptr, FbxPassPostImportEvent},
        {nullptr, ePassAlways, nullptr, FbxPassAccountKept},
        {nullptr, ePassAlways, nullptr, FbxPassMediaMade},
        {nullptr, ePassAlways, nullptr, FbxPassStrictCorruption},
        {nullptr, ePassEvenAfterFailure, nullptr, FbxPassRefusedValueSaid},
    };
};

// Resets what an earlier read left in the reader, prepares the file, empties the scene and then
// hands over to the pass table. The locale, lent file, path registry and charge scopes are locals,
// so they last through the passes and end in reverse order on return.
bool FbxFileReaderV6::ReadDocument(FbxDocument* document, FbxFieldFile* explicitFile) {
    // Cleared before the null check, so a refused call does not show the trace of the read before
    // it.
    mPassTrace.Resize(0);
    FbxResetLastLegacyCamera();
    if (!document) {
        Status().SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    // Numbers in texts read with a point whatever locale the caller's thread runs in;
    // the thread's own comes back on every path out.
    const FbxThreadNumericLocale classic;
    FbxScene* scene = FbxScene::AsScene(document);
    // Has to come before the context is built, which takes its own copy of mStrict.
    LoadReadOptions();
    FbxEventPreImport preImport(document);  // no listener list takes it yet
    (void)preImport;
    // Templates, recorded names and the cycle flag belong to one document. A cycle flag left from
    // an earlier file would fail a strict read of a file that has no cycle.
    mTemplates.Clear();
    mContainerTemplates.Clear();
    ClearObjectNames();
    ClearCycleRefused();

    // An explicit field file is read for the call only.
    const FbxReaderFieldFile::LendScope lent = LendFieldFile(explicitFile);
    // Asked for only after the lend, so that an explicit file is the one found.
    FbxFieldFile* file = GetFieldFile();
    const FbxFieldFileScope scope(file, GetManager().GetRefPathRegistry());
    // What the templates make on the objects is paid for from the file's account.
    const FbxObjectTemplateMap::ChargeScope charge(mTemplates, file);

    // A failure does not return here: the result goes to the pass runner, so that the passes meant
    // to run after a failure still do.
    const bool ok =
        PrepareDocumentFile(file, explicitFile != nullptr, CorruptFileWording::eQuotedNameAfterColon);
    if (scene) {
        // The scene is emptied even when the preparation failed, so its earlier content does not
        // survive a failed read.
        scene->Clear();
        // The table holds plain node pointers, which must not outlast the content just cleared
        // from the scene.
        ClearNodeTable();
        // Bound to this scene and to the reader's status, so a new one is made for each scene
        // read.
        mValidator = FbxMakeOwned<FbxSceneValidator>(scene, &Status(), nullptr);
    }
    // The context refers to the document, the status and the trace rather than copying them, so
    // what the passes report lands directly in the reader.
    DocumentPasses::Context context(
        {FbxDocumentFormat::eFbx6, *document, scene, file, Status(), GetManager(), GetIOSettings(), mStrict,
         false, GetTakeInfoArray(), mValidator.get(), mPassTrace},
        *this);
    return FbxRunDocumentPasses(DocumentPasses::kPasses, context, ok);
}

void FbxFileReaderV6::ResolveReferences(FbxDocument* document, FbxReferenceTable& table) {
    FbxResolveReferencesInManager(GetManager(), document, table);
}

}  // namespace vuvuvu
