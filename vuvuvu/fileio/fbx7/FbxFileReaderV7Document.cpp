// The document read: one ordered table of passes, every section of an FBX 7 file in
// its fixed order, then the validation and the repairs of what older files store
// differently. The passes are traced by name so the order can be checked.

#include <algorithm>
#include <cstring>
#include <optional>

#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/text/internal/FbxNumericLocale.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImportEvents.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/fileio/records/internal/FbxDocumentPasses.h"
#include "vuvuvu/fileio/records/internal/FbxDocumentReadSupport.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu {
namespace {

// Reads one FBX 7 document from start to end. Read wraps ReadDocument between the plugin notices
// and under a fixed numeric locale; ReadDocument clears what an earlier read left, settles which
// field file to use, checks it and runs the table kPasses over one Context. That Context carries
// the reference table and the object type list from the sections that fill them to the Objects
// pass that needs them. The order of the rows matters: objects need the definitions, and the later
// repairs need the objects with their connections in place.
bool BoolOption(const FbxIOSettings* settings, const char* path, bool fallback) {
    return settings ? settings->GetBoolOption(path, fallback) : fallback;
}

// Nodes left without a parent that carry a producer camera become the scene's
// producer cameras and go; a switcher found that way becomes the scene's.
void TakeProducerCameras(FbxFileReaderV7& reader, const FbxFileReaderV7Private& state, FbxScene& scene) {
    FbxSceneCameraSettings* cameras = scene.GetCameraSettings();
    if (!cameras) return;
    const bool keep = BoolOption(reader.GetIOSettings(), kFbxImportKeepProducerCameras, false);
    // Each with its place in record order: std::stable_sort would take its buffer
    // from the program's operator new.
    struct Orphan {
        // Borrowed: the scene's objects own themselves here, and a node taken below is destroyed
        // through the list of taken nodes.
        FbxNode* node;
        // Index in record order, counted over the orphans alone: 0 for the first one appended, 1
        // for the next.
        int32_t place;
    };
    FbxDynArray<Orphan> ordered;
    for (const int64_t id : state.readModelIds) {
        // Models are looked up again by id, so an id that finds nothing, or finds something other
        // than a node, gives null and is skipped.
        auto* node = dynamic_cast<FbxNode*>(reader.FindObjectById(id));
        // The root node is ruled out by itself, since it too may stand without a parent. Parents
        // come from the connections, so before the Connections pass this test would take ordinary
        // nodes for orphans.
        if (node && node != scene.GetRootNode() && !node->GetParent())
            ordered.Append({node, ordered.Count()});
    }
    // By name; nodes of one name in record order, so the last record of a producer
    // camera's name is the one that stays in it.
    std::sort(ordered.begin(), ordered.end(), [](const Orphan& a, const Orphan& b) {
        // Two nodes of one name at places 0 and 3 compare as 0 by strcmp, so 0 < 3 puts the
        // earlier record first. No two places are equal, which makes the order complete and the
        // result the same on each run although std::sort is not stable.
        const int order = std::strcmp(a.node->GetName(), b.node->GetName());
        return order != 0 ? order < 0 : a.place < b.place;
    });
    FbxDynArray<FbxNode*> orphans;
    for (const Orphan& orphan : ordered) orphans.Append(orphan.node);
    // Nodes whose camera was accepted are noted here and destroyed after the loop, once all
    // orphans have been offered.
    FbxDynArray<FbxNode*> taken;
    for (FbxNode* node : orphans) {
        // The default attribute index is settled later in the read; until then a node
        // answers its first attribute, as it will afterwards.
        FbxNodeAttribute* attribute = node->GetNodeAttribute();
        if (!attribute && node->GetNodeAttributeCount() > 0) attribute = node->GetNodeAttributeByIndex(0);
        if (auto* camera = dynamic_cast<FbxCamera*>(attribute)) {
            // The node's name tells the settings which producer camera is meant. A false answer
            // leaves the node in the scene like an ordinary camera node.
            if (cameras->SetProducerCamera(node->GetName(), camera, keep)) taken.Append(node);
        } else if (auto* switcher = dynamic_cast<FbxCameraSwitcher*>(attribute)) {
            FbxCameraSwitcher* current = cameras->GetCameraSwitcher();
            // The id of the old switcher's node is dropped while that node can still be reached
            // through the current switcher; after the next line the settings hold the new one. The
            // node that brought the new switcher is not added to the taken ones and stays.
            if (current && current->GetNode()) reader.UnregisterObjectId(current->GetNode());
            cameras->SetCameraSwitcher(switcher);
        }
    }
    for (int32_t i = taken.Count() - 1; i >= 0; --i) {
        // The id goes first, while the pointer is still valid; the other way round the id map
        // would hold a destroyed node for a moment.
        reader.UnregisterObjectId(taken[i]);
        FbxObject::Destroy(taken[i]);
    }
}

// Puts back, on every path out of the read, what the read changed on the field file
// and the reader.
struct ReadScope {
    FbxFileReaderV7Private& state;
    // Empty until ReadDocument knows that there is a file, so a read without one has nothing to
    // undo here.
    std::optional<FbxFieldFileScope> fileScope;

    explicit ReadScope(FbxFileReaderV7Private& reader) : state(reader) {}
    ~ReadScope() {
        // Reset by hand so that the field file is let go before the reader's state changes, not
        // after this body as the member's own destruction would do.
        fileScope.reset();
        state.scene = nullptr;
        // ResumeProgress leaves this false, so a read that ends normally needs it put back just as
        // one that fails in between.
        state.progressSuppressed = true;
    }
};

// Stacks that came without layers still evaluate through one.
void AddMissingBaseLayers(FbxScene& scene) {
    const FbxSourcesOfClass stacks(FbxAnimStack::ClassId);
    for (int32_t i = 0; i < stacks.Count(scene); ++i) {
        auto* stack = static_cast<FbxAnimStack*>(stacks.At(scene, i));
        // A stack with one layer or more is left exactly as read.
        if (!stack || FbxAnimStack::CountLayers(stack) > 0) continue;
        // The layer is made inside the scene and then attached to the stack as a member; if it
        // can't be made, the stack stays without layers and the loop goes on.
        FbxAnimLayer* layer = FbxAnimLayer::CreateInContainer(&scene, "Base Layer");
        if (layer) stack->AttachMember(layer);
    }
}

void SetCurveNodeKinds(FbxScene& scene) {
    const FbxSourcesOfClass curveNodes(FbxAnimCurveNode::ClassId);
    for (int32_t i = 0; i < curveNodes.Count(scene); ++i) {
        auto* node = static_cast<FbxAnimCurveNode*>(curveNodes.At(scene, i));
        // The kind is taken from the one property the curve node drives. With none, or with two or
        // more, there is no single answer and the node keeps the kind it has. The links must exist
        // by now, which is why Takes follows Connections.
        if (!node || node->RootProperty().GetDestinationPropertyCount() != 1) continue;
        node->SetTransformKindFromProperty(node->RootProperty().GetDestinationPropertyAt(0));
    }
}

}  // namespace

bool FbxFileReaderV7::Read(FbxDocument* document) {
    if (!document) {
        mPrivate->status->SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    // A document that is not a scene is read as well, but without the plugin notices.
    auto* scene = dynamic_cast<FbxScene*>(document);
    if (scene) NotifyPluginsPreImport(scene);
    bool ok = false;
    {
        // Numbers in texts read alike whatever locale the caller's thread runs in.
        const FbxThreadNumericLocale classic;
        // Null means the file already attached to the reader. The block around this call ends the
        // locale change before the plugins are told.
        ok = ReadDocument(document, nullptr);
    }
    // Sent after a failed read too, so a plugin that was told of the start also hears of the end.
    if (scene) NotifyPluginsPostImport(scene);
    return ok;
}

const FbxDynArray<const char*>& FbxFileReaderV7::GetPassTrace() const {
    // This is the reader's own list, not a copy: the next ReadDocument empties it, so a caller
    // that wants to compare two reads must copy the names first.
    return mPrivate->passTrace;
}

void FbxFileReaderV7::RequestStop() {
    // Just raises a flag. ReadDocument lowers it at its start, so a request made before the read
    // begins has no effect on that read.
    mPrivate->stop = true;
}

// The passes of the FBX 7 read that belong to this reader, over the reader's context.
struct FbxFileReaderV7::DocumentPasses {
    struct Context : FbxDocumentPassContext {
        FbxFileReaderV7& reader;
        FbxFileReaderV7Private& state;
        // Filled and resolved by References, then handed to Objects.
        FbxReferenceTable references;
        // Filled by Definitions, then handed to Objects.
        FbxObjectTypeList types;

        Context(const FbxDocumentPassContext& common, FbxFileReaderV7& owner)
            : FbxDocumentPassContext(common), reader(owner), state(*owner.mPrivate) {}
    };
    // The cast is unchecked. It holds because ReadDocument gives the runner a Context; running
    // these passes over a plain FbxDocumentPassContext would be undefined behaviour.
    static Context& Of(FbxDocumentPassContext& context) { return static_cast<Context&>(context); }

    static bool GlobalSettings(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        context.reader.ReadGlobalSettingsSection(*context.scene->GetGlobalSettings(), false);
        return true;
    }
    static bool Documents(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        return context.reader.ReadDocuments(&context.document);
    }
    static bool References(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        if (!context.reader.ReadReferences(&context.document, context.references)) return false;
        context.reader.ResolveReferences(&context.document, context.references);
        // References that stay unresolved set the error status, yet the pass answers true and the
        // read goes on without them. A false from ReadReferences does end the pass.
        if (!context.references.AllResolved())
            context.status.SetCodeAndMessage(eFbxUnknownError, "Unresolved external references");
        return true;
    }
    static bool Definitions(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        return context.reader.ReadDefinitions(&context.document, context.types);
    }
    static bool StartObjectProgress(FbxDocumentPassContext& base) {
        FbxFileReaderV7Private& state = Of(base).state;
        // Makes room for 15 percent more progress than the total so far: a total of 200 becomes
        // about 230. This step touches neither file nor scene, so its row can run after a failure.
        if (state.progress) state.progress->SetTotal(static_cast<float>(state.progress->GetTotal()) * 1.15f);
        state.progressSuppressed = false;
        return true;
    }
    static bool CameraSwitcherSection(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        context.reader.PassReadCameraSwitchers(*context.scene);
        return true;
    }
    static bool Rewind(FbxDocumentPassContext& context) {
        // The camera switcher section is looked for before this, so the read block is taken back
        // to its start for the Objects pass.
        context.file->RewindReadBlock();
        return true;
    }
    static bool Objects(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        return context.reader.ReadObjectsSection(&context.document, context.types, &context.references);
    }
    static bool SuppressProgress(FbxDocumentPassContext& base) {
        // Keeps the texture file name pass that follows from reporting progress; ResumeProgress
        // lifts this again.
        Of(base).state.progressSuppressed = true;
        return true;
    }
    static bool TextureFileNames(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        context.reader.PassFixTextureFileNames(&context.document);
        return true;
    }
    static bool ResumeProgress(FbxDocumentPassContext& base) {
        Of(base).state.progressSuppressed = false;
        return true;
    }
    static bool Connections(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        context.reader.ReadConnections(&context.document);
        return true;
    }
    static bool Takes(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        if (!context.reader.ReadTakes(&context.document)) return false;
        // The row of this pass is not limited to scenes, so the scene is tested here.
        if (context.scene) SetCurveNodeKinds(*context.scene);
        return true;
    }
    static bool EmbeddedMedia(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        return context.reader.ReadEmbeddedMedia(&context.document);
    }
    // Turns a refused connection cycle into a failed pass. The row is marked for strict reads, so
    // a relaxed read is not stopped by it.
    static bool RefusedCycles(FbxDocumentPassContext& base) { return !Of(base).state.cycleRefused; }
    static bool BaseLayers(FbxDocumentPassContext& context) {
        AddMissingBaseLayers(*context.scene);
        return true;
    }
    static bool ProducerCameras(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        TakeProducerCameras(context.reader, context.state, *context.scene);
        return true;
    }
    static bool CameraSwitcherCameras(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        context.reader.PassResolveCameraSwitchers(*context.scene);
        return true;
    }
    static bool ShapeNormals(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        context.reader.PassComputeShapeNormals(*context.scene);
        return true;
    }
    static bool LegacyLayeredTextures(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        context.reader.PassFixLegacyLayeredTextures(*context.scene);
        return true;
    }
    static bool VertexCacheChannelTypes(FbxDocumentPassContext& base) {
        Context& context = Of(base);
        context.reader.PassVertexCacheChannelTypes(*context.scene);
        return true;
    }
    static bool MediaFolderUrl(FbxDocumentPassContext& context) {
        FbxKeepMediaFolderUrl(context, context.file->MediaFolder(false));
        return true;
    }

    // The functions above that use context.scene without a null test depend on this flag in their
    // row; Takes tests for itself.
    static constexpr uint32_t kScene = ePassSceneOnly;
    // A row holds the name for the trace, the flags, the import option that switches the pass
    // (null for none) and the function. Moving a row changes what its function finds:
    // ProducerCameras, for one, needs Connections behind it.
    static constexpr FbxDocumentPass kPasses[] = {
        {"GlobalSettings", kScene, nullptr, GlobalSettings},
        {"Documents", ePassAlways, nullptr, Documents},
        {"References", ePassAlways, nullptr, References},
        {"Definitions", ePassAlways, nullptr, Definitions},
        {nullptr, ePassEvenAfterFailure, nullptr, StartObjectProgress},
        {"CameraSwitcherSection", kScene, nullptr, CameraSwitcherSection},
        {nullptr, ePassAlways, nullptr, Rewind},
        {"Objects", ePassAlways, nullptr, Objects},
        {nullptr, ePassEvenAfterFailure, nullptr, SuppressProgress},
        {"TextureFileNames", ePassAlways, kFbxImportTexture, TextureFileNames},
        {nullptr, ePassAlways, nullptr, ResumeProgress},
        {"Connections", ePassAlways, nullptr, Connections},
        {"Takes", ePassWithTakes, kFbxImportAnimation, Takes},
        {"EmbeddedMedia", ePassAlways, nullptr, EmbeddedMedia},
        {"Validate", ePassStrictOnly, nullptr, FbxPassValidate},
        {nullptr, ePassStrictOnly, nullptr, RefusedCycles},
        {"BaseLayers", kScene, nullptr, BaseLayers},
        // Before the passes that ask a node for its attribute: a file that leaves
        // "DefaultAttributeIndex" out has nodes that answer none until then.
        {"DefaultAttributes", kScene, nullptr, FbxPassDefaultAttributes},
        {"ProducerCameras", kScene, nullptr, ProducerCameras},
        {"SkeletonInheritTypes", kScene, nullptr, FbxPassSkeletonInheritTypes},
        {"CameraSwitcherCameras", kScene, nullptr, CameraSwitcherCameras},
        {"TrimNurbsSurfaces", kScene, nullptr, FbxPassTrimNurbsSurfaces},
        {"ShapeNormals", kScene, kFbxImportShape, ShapeNormals},
        {"LegacyLayeredTextures", kScene, nullptr, LegacyLayeredTextures},
        {"LightAngles", kScene | ePassUpTo7200, nullptr, FbxPassLightAngles},
        // Characters of these files read their version as written; the upgrade follows it.
        {"CharacterVersions", kScene | ePassUpTo7200, nullptr, FbxPassCharacters},
        {"ConstraintSources", kScene | ePassUpTo7400, nullptr, FbxPassConstraintLinks},
        {"VertexCacheChannelTypes", kScene, nullptr, VertexCacheChannelTypes},
        {"ProducerCameraPositions", kScene, nullptr, FbxPassProducerCameraPositions},
        {nullptr, ePassAlways, nullptr, MediaFolderUrl},
        {"StripDocumentNamePrefix", ePassAlways, nullptr, FbxPassStripDocumentNamePrefix},
        {nullptr, ePassAlways, nullptr, FbxPassPostImportEvent},
        {nullptr, ePassAlways, nullptr, FbxPassAccountKept},
        {nullptr, ePassAlways, nullptr, FbxPassMediaMade},
        {nullptr, ePassAlways, nullptr, FbxPassStrictCorruption},
        {nullptr, ePassEvenAfterFailure, nullptr, FbxPassRefusedValueSaid},
    };
};

bool FbxFileReaderV7::ReadDocument(FbxDocument* document, FbxFieldFile* explicitFile) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxErrorState& status = *state.status;
    // Emptied before the null test, so a refused document leaves an empty trace and not that of
    // the read before.
    state.passTrace.Resize(0);
    if (!document) {
        status.SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    // A cancelled read must not fail the next one.
    state.stop = false;
    // Left over from an earlier file, this would make RefusedCycles fail a strict read of a good
    // one.
    state.cycleRefused = false;
    FbxScene* scene = dynamic_cast<FbxScene*>(document);
    state.scene = scene;
    state.validator = FbxMakeOwned<FbxSceneValidator>(scene, &status, nullptr);
    LoadReadOptions();
    const FbxIOSettings* settings = GetIOSettings();
    // Strict is the default: without settings, or with the option unset, the relaxed check is
    // false and strict becomes true.
    state.strict = !BoolOption(settings, kFbxImportRelaxedCheck, false);
    FbxEventPreImport preImport(document);  // no listener list takes it yet
    (void)preImport;
    // Templates belong to the definitions of one file; kept, they would give their values to
    // objects of the next.
    state.templates.Clear();
    state.containerTemplates.Clear();
    state.ForgetObjectIds();
    state.readModelIds.Free();  // its ids meant something only to the map just emptied

    // An explicit file stands in for the attached one; it goes back after the scope
    // below has let go of it.
    const FbxReaderFieldFile::LendScope lent(state.fieldFile, explicitFile);
    // Declared after the lent file and so destroyed before it: the file scope closes while the
    // explicit file is still in place.
    ReadScope scope(state);
    bool ok = true;
    // Fetched after the lending above, so this is the explicit file when there is one.
    FbxFieldFile* file = state.fieldFile.get();
    // What the templates make on the objects is paid for from the file's account.
    const FbxObjectTemplateMap::ChargeScope charge(state.templates, file);
    if (!file) {
        status.SetCodeAndMessage(eFbxUnknownError, "File not opened");
        // No early return: the scene is still emptied, and the runner gets the failure together
        // with the passes that run in spite of it.
        ok = false;
    } else {
        scope.fileScope.emplace(file, state.manager->GetRefPathRegistry());
    }

    if (ok) {
        // -1 means that no section is open yet. With a section open, the attached file goes back
        // to the start of its block, while an explicit file is read from where the caller left it.
        if (file->CurrentSection() == -1) {
            if (!file->OpenFirstSection()) {
                status.SetCodeAndMessage(eFbxInvalidFile, "File is corrupted: '%s'", file->FileName().Text());
                ok = false;
            }
        } else if (!explicitFile) {
            file->RewindReadBlock();
        }
        if (ok && !explicitFile) ok = FbxCheckSettingsPassword(*file, settings, status);
    }
    // Done even when the checks above failed, so a failed read does not leave the scene's former
    // content behind.
    if (scene) scene->Clear();
    // Ownership passes to the document. The reader holds nothing afterwards, so a second read
    // doesn't hand out the same info again.
    if (state.headerSceneInfo) document->SetInfo(state.headerSceneInfo.release());

    // Built once per read, so the reference table and type list start empty; the validator and
    // take info are borrowed from the reader's state.
    DocumentPasses::Context context(
        {FbxDocumentFormat::eFbx7, *document, scene, file, status, *state.manager, settings, state.strict,
         false, &state.takeInfo, state.validator.get(), state.passTrace},
        *this);
    return FbxRunDocumentPasses(DocumentPasses::kPasses, context, ok);
}

void FbxFileReaderV7::StripDocumentNamePrefix(FbxDocument* document) {
    FbxStripDocumentNamePrefix(document);
}

}  // namespace vuvuvu
