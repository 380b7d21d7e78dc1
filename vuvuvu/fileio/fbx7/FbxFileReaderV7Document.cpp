// The document read: every section of an FBX 7 file in its fixed order of passes,
// then the validation and the repairs of what older files store differently. The
// passes are traced by name so the order can be checked.

#include <algorithm>
#include <cstring>
#include <optional>

#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxNumericLocale.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImportEvents.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/FbxSourcesOfClass.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/FbxDocumentReadSupport.h"
#include "vuvuvu/fileio/records/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/FbxReferenceTable.h"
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

constexpr char kOptionTexture[] = "Import|AdvOptGrp|FileFormat|Fbx|Texture";
constexpr char kOptionAnimation[] = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
constexpr char kOptionRelaxed[] = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";
constexpr char kOptionKeepProducer[] = "Import|AdvOptGrp|FileFormat|Fbx|KeepProducerCamSrcObj";
constexpr char kOptionShape[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";

bool BoolOption(const FbxIOSettings* settings, const char* path, bool fallback) {
    return settings ? settings->GetBoolOption(path, fallback) : fallback;
}

// Puts back, on every path out of the read, what the read changed on the field file
// and the reader.
struct ReadScope {
    FbxFileReaderV7Private& state;
    std::optional<FbxFieldFileScope> fileScope;

    explicit ReadScope(FbxFileReaderV7Private& reader) : state(reader) {}
    ~ReadScope() {
        fileScope.reset();
        state.scene = nullptr;
        state.progressSuppressed = true;
    }
};

// Stacks that came without layers still evaluate through one.
void AddMissingBaseLayers(FbxScene& scene) {
    const FbxSourcesOfClass stacks(FbxAnimStack::ClassId);
    for (int32_t i = 0; i < stacks.Count(scene); ++i) {
        auto* stack = static_cast<FbxAnimStack*>(stacks.At(scene, i));
        if (!stack || FbxAnimStack::CountLayers(stack) > 0) continue;
        FbxAnimLayer* layer = FbxAnimLayer::CreateInContainer(&scene, "Base Layer");
        if (layer) stack->AttachMember(layer);
    }
}

void SetCurveNodeKinds(FbxScene& scene) {
    const FbxSourcesOfClass curveNodes(FbxAnimCurveNode::ClassId);
    for (int32_t i = 0; i < curveNodes.Count(scene); ++i) {
        auto* node = static_cast<FbxAnimCurveNode*>(curveNodes.At(scene, i));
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
    auto* scene = dynamic_cast<FbxScene*>(document);
    if (scene) NotifyPluginsPreImport(scene);
    bool ok = false;
    {
        // Numbers in texts read alike whatever locale the caller's thread runs in.
        const FbxThreadNumericLocale classic;
        ok = ReadDocument(document, nullptr);
    }
    if (scene) NotifyPluginsPostImport(scene);
    return ok;
}

const FbxDynArray<const char*>& FbxFileReaderV7::GetPassTrace() const {
    return mPrivate->passTrace;
}

void FbxFileReaderV7::RequestStop() {
    mPrivate->stop = true;
}

bool FbxFileReaderV7::ReadDocument(FbxDocument* document, FbxFieldFile* explicitFile) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxErrorState& status = *state.status;
    state.passTrace.Resize(0);
    auto trace = [&state](const char* pass) { state.passTrace.Append(pass); };
    if (!document) {
        status.SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    // A cancelled read must not fail the next one.
    state.stop = false;
    state.cycleRefused = false;
    FbxScene* scene = dynamic_cast<FbxScene*>(document);
    state.scene = scene;
    state.validator = FbxMakeOwned<FbxSceneValidator>(scene, &status, nullptr);
    LoadReadOptions();
    const FbxIOSettings* settings = GetIOSettings();
    state.strict = !BoolOption(settings, kOptionRelaxed, false);
    FbxEventPreImport preImport(document);  // no listener list takes it yet
    (void)preImport;
    state.templates.Clear();
    state.ForgetObjectIds();
    state.readModelIds.Free();  // its ids meant something only to the map just emptied

    // An explicit file stands in for the attached one; it goes back after the scope
    // below has let go of it.
    const FbxReaderFieldFile::LendScope lent(state.fieldFile, explicitFile);
    ReadScope scope(state);
    bool ok = true;
    FbxFieldFile* file = state.fieldFile.get();
    if (!file) {
        status.SetCodeAndMessage(eFbxUnknownError, "File not opened");
        ok = false;
    } else {
        scope.fileScope.emplace(file, state.manager->GetRefPathRegistry());
    }

    if (ok) {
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
    if (scene) scene->Clear();
    if (state.headerSceneInfo) document->SetInfo(state.headerSceneInfo.release());

    if (ok) {
        if (scene) {
            trace("GlobalSettings");
            ReadGlobalSettingsSection(*scene->GetGlobalSettings(), false);
        }
        trace("Documents");
        ok = ReadDocuments(document);
    }
    FbxReferenceTable references;
    if (ok) {
        trace("References");
        ok = ReadReferences(document, references);
        if (ok) {
            ResolveReferences(document, references);
            if (!references.AllResolved())
                status.SetCodeAndMessage(eFbxUnknownError, "Unresolved external references");
        }
    }
    FbxObjectTypeList types;
    if (ok) {
        trace("Definitions");
        ok = ReadDefinitions(document, types);
    }
    if (state.progress) state.progress->SetTotal(static_cast<float>(state.progress->GetTotal()) * 1.15f);
    state.progressSuppressed = false;
    if (ok) {
        if (scene) {
            trace("CameraSwitcherSection");
            PassReadCameraSwitchers(*scene);
        }
        file->RewindReadBlock();
        trace("Objects");
        ok = ReadObjectsSection(document, types, &references);
    }
    state.progressSuppressed = true;
    if (ok) {
        if (BoolOption(settings, kOptionTexture, true)) {
            trace("TextureFileNames");
            PassFixTextureFileNames(document);
        }
        state.progressSuppressed = false;
        trace("Connections");
        ReadConnections(document);
    }
    if (ok && BoolOption(settings, kOptionAnimation, true) && state.takeInfo.Count() > 0) {
        trace("Takes");
        ok = ReadTakes(document);
        if (scene && ok) SetCurveNodeKinds(*scene);
    }
    if (ok) {
        trace("EmbeddedMedia");
        ok = ReadEmbeddedMedia(document);
    }
    if (ok && state.strict) {
        trace("Validate");
        ok = state.validator->Validate(FbxSceneValidator::eCycles, false);
        if (ok) {
            state.validator->Validate(FbxSceneValidator::eReaderObjectChecks, true);
            state.validator->CheckMaterialIndices();
        }
    }
    if (ok && state.strict && state.cycleRefused) ok = false;
    if (ok && scene) {
        trace("BaseLayers");
        AddMissingBaseLayers(*scene);
        // Before the passes that ask a node for its attribute: a file that leaves
        // "DefaultAttributeIndex" out has nodes that answer none until then.
        trace("DefaultAttributes");
        FbxDefaultAttributeIndices(*scene);
        trace("ProducerCameras");
        TakeProducerCameras(*scene);
        trace("SkeletonInheritTypes");
        scene->FixSkeletonInheritTypes(scene->GetRootNode());
        trace("CameraSwitcherCameras");
        PassResolveCameraSwitchers(*scene);
        trace("TrimNurbsSurfaces");
        PassFixTrimNurbsSurfaces(*scene);
        if (BoolOption(settings, kOptionShape, true)) {
            trace("ShapeNormals");
            PassComputeShapeNormals(*scene);
        }
        trace("LegacyLayeredTextures");
        PassFixLegacyLayeredTextures(*scene);
        // Unsigned, as the file stores it: a damaged negative version is not old.
        if (static_cast<uint32_t>(file->FileVersion()) <= 7200u) {
            trace("LightAngles");
            FbxMoveLegacyLightAngles(*scene);
            trace("CharacterVersions");
            PassUpgradeCharacters(*scene);
        }
        if (static_cast<uint32_t>(file->FileVersion()) <= 7400u) {
            trace("ConstraintSources");
            PassReverseConstraintSources(*scene);
        }
        trace("VertexCacheChannelTypes");
        PassVertexCacheChannelTypes(*scene);
        trace("ProducerCameraPositions");
        FbxPlaceProducerCameraNodes(*scene);
    }
    if (ok) {
        const FbxCharString folder = file->MediaFolder(false);
        if (!folder.IsEmpty()) {
            if (!document->GetInfo()) document->SetInfo(FbxDocumentInfo::Create(state.manager, ""));
            document->GetInfo()->DocumentEmbeddedUrl().SetValueTyped(&folder, FbxValueType::String, false);
        }
        trace("StripDocumentNamePrefix");
        StripDocumentNamePrefix(document);
    }
    if (ok) {
        FbxEventPostImport postImport(document);  // no listener list takes it yet
        (void)postImport;
    }
    // Arrays past the file's decode budget were left out, whatever the read did then.
    if (ok && file && !file->CheckDecodeBudget()) ok = false;
    if (state.strict && ok && status.Code() == eFbxInvalidFile) ok = false;
    return ok;
}

void FbxFileReaderV7::StripDocumentNamePrefix(FbxDocument* document) {
    FbxStripDocumentNamePrefix(document);
}

// Nodes left without a parent that carry a producer camera become the scene's
// producer cameras and go; a switcher found that way becomes the scene's.
void FbxFileReaderV7::TakeProducerCameras(FbxScene& scene) {
    FbxSceneCameraSettings* cameras = scene.GetCameraSettings();
    if (!cameras) return;
    const bool keep = BoolOption(GetIOSettings(), kOptionKeepProducer, false);
    FbxDynArray<FbxNode*> orphans;
    for (const int64_t id : mPrivate->readModelIds) {
        auto* node = dynamic_cast<FbxNode*>(FindObjectById(id));
        if (node && node != scene.GetRootNode() && !node->GetParent()) orphans.Append(node);
    }
    // By name; nodes of one name in record order, so the last record of a producer
    // camera's name is the one that stays in it.
    std::stable_sort(orphans.begin(), orphans.end(), [](const FbxNode* a, const FbxNode* b) {
        return std::strcmp(a->GetName(), b->GetName()) < 0;
    });
    FbxDynArray<FbxNode*> taken;
    for (FbxNode* node : orphans) {
        // The default attribute index is settled later in the read; until then a node
        // answers its first attribute, as it will afterwards.
        FbxNodeAttribute* attribute = node->GetNodeAttribute();
        if (!attribute && node->GetNodeAttributeCount() > 0) attribute = node->GetNodeAttributeByIndex(0);
        if (auto* camera = dynamic_cast<FbxCamera*>(attribute)) {
            if (cameras->SetProducerCamera(node->GetName(), camera, keep)) taken.Append(node);
        } else if (auto* switcher = dynamic_cast<FbxCameraSwitcher*>(attribute)) {
            FbxCameraSwitcher* current = cameras->GetCameraSwitcher();
            if (current && current->GetNode()) UnregisterObjectId(current->GetNode());
            cameras->SetCameraSwitcher(switcher);
        }
    }
    for (int32_t i = taken.Count() - 1; i >= 0; --i) {
        UnregisterObjectId(taken[i]);
        FbxObject::Destroy(taken[i]);
    }
}

}  // namespace vuvuvu
