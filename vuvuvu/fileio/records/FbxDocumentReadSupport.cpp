#include "vuvuvu/fileio/records/internal/FbxDocumentReadSupport.h"

#include <cstring>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxLibrary.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu {
namespace {

// A library the user made: the manager's own three are never searched.
bool IsUserLibrary(const FbxObjectManager& manager, const FbxObject* object) {
    return object && object->IsA(FbxLibrary::ClassId) && object != manager.GetRootLibrary() &&
           object != manager.GetSystemLibrary() && object != manager.GetUserLibrary();
}

}  // namespace

bool FbxCheckReadPassword(FbxFieldFile& file, const char* password) {
    return !file.HasPendingNodeId() || file.CheckNodeId(password ? password : "");
}

bool FbxCheckSettingsPassword(FbxFieldFile& file, const FbxIOSettings* settings, FbxErrorState& status) {
    const FbxCharString password =
        settings ? settings->GetStringOption(kFbxImportPassword, "") : FbxCharString();
    if (FbxCheckReadPassword(file, password.Text())) return true;
    status.SetCodeAndMessage(eFbxInvalidPassword, "Wrong password");
    return false;
}

FbxFieldFileScope::FbxFieldFileScope(FbxFieldFile* file, FbxFolderLookup* context) : mFile(file) {
    if (!mFile) return;
    mPrevious = mFile->GetReadContext();
    mFile->SetReadContext(context);
}

FbxFieldFileScope::~FbxFieldFileScope() {
    if (mFile) mFile->SetReadContext(mPrevious);
}

// The walk from a root document covers every document it owns, so of other roots only
// the root documents start one: a manager may hold documents chained thousands deep.
// Within the read document's own root, only a library being read looks, and only into
// the other user libraries, whose members then count as external.
void FbxResolveReferencesInManager(FbxObjectManager& manager, FbxDocument* document,
                                   FbxReferenceTable& table) {
    if (table.Count() == 0) return;
    FbxObject* root = document->FindRootDocument();
    for (int32_t i = 0; i < manager.GetDocumentCount(); ++i) {
        FbxObject* other = manager.GetDocumentAt(i);
        if (other && other != document && other != root && !other->FindOwningDocument())
            table.ResolveInDocument(document, other, false);
    }
    if (!document->IsA(FbxLibrary::ClassId)) return;
    for (int32_t i = 0; i < manager.GetDocumentCount(); ++i) {
        FbxObject* other = manager.GetDocumentAt(i);
        if (other != document && IsUserLibrary(manager, other) && other->FindRootDocument() == root)
            table.ResolveInDocument(document, other, true);
    }
}

void FbxStripDocumentNamePrefix(FbxDocument* document) {
    if (!document) return;
    // Every document below, each once, in breadth-first order; handled in reverse, so
    // a document's members are renamed before its own name changes.
    FbxDynArray<FbxDocument*> order;
    FbxRedBlackMap<const FbxObject*, FbxNoValue> seen;
    const FbxSourcesOfClass documents(FbxDocument::ClassId);
    order.Append(document);
    seen.Insert(document);
    for (int32_t at = 0; at < order.Count(); ++at) {
        FbxDocument* current = order[at];
        for (int32_t i = 0; i < documents.Count(*current); ++i) {
            auto* sub = static_cast<FbxDocument*>(documents.At(*current, i));
            if (sub && seen.Insert(sub).inserted) order.Append(sub);
        }
    }
    for (int32_t d = order.Count() - 1; d >= 0; --d) {
        FbxDocument* current = order[d];
        if (!current->FindOwningDocument()) continue;
        FbxCharString prefix = current->GetNameWithoutPrefix();
        prefix += "::";
        for (int32_t i = 0; i < current->GetSourceObjectCount(); ++i) {
            FbxObject* member = current->GetSourceObject(i);
            const FbxCharString name = member->GetNameWithoutPrefix();
            if (std::strncmp(name.Text(), prefix.Text(), static_cast<size_t>(prefix.Length())) != 0) continue;
            const FbxCharString rest(name.Text() + prefix.Length());
            member->SetName(rest.Text());
            member->SetCurrentName(rest.Text());
        }
    }
}

// Older files (FBX 6, FBX 7 up to 7.2) give spot lights "HotSpot" and "Cone angle" in
// place of the inner and outer angles; a light that set the new ones itself keeps them.
void FbxMoveLegacyLightAngles(FbxScene& scene) {
    const FbxSourcesOfClass lights(FbxLight::ClassId);
    for (int32_t i = 0; i < lights.Count(scene); ++i) {
        FbxObject* light = lights.At(scene, i);
        if (!light) continue;
        const FbxPropertyRef root = light->RootProperty();
        const struct {
            const char* legacy;
            const char* current;
        } moves[] = {{"HotSpot", "InnerAngle"}, {"Cone angle", "OuterAngle"}};
        for (const auto& move : moves) {
            const FbxPropertyRef legacy = root.FindByPath(move.legacy, "|", FbxNameMatch::eExact);
            const FbxPropertyRef current = root.FindByPath(move.current, "|", FbxNameMatch::eExact);
            if (legacy.IsValid() && current.IsValid() && !current.IsNotDirectlyInherited())
                current.CopyValueFrom(legacy);
        }
    }
}

// A node that carries attributes answers one of them as its own, as attaching one
// would have made it; files that leave the index out would otherwise lose it.
void FbxDefaultAttributeIndices(FbxScene& scene) {
    for (int32_t i = 0; i < scene.GetNodeCount(); ++i) {
        FbxNode* node = scene.GetNode(i);
        if (node && node->GetNodeAttributeCount() > 0 && node->GetDefaultAttributeIndex() < 0)
            node->SetDefaultAttributeIndex(0);
    }
}

// A producer camera's node stands where its camera does, unless the node's
// translation is animated. The value is copied: a node member aliasing the
// camera's property would let writes through the node change the camera.
void FbxPlaceProducerCameraNodes(FbxScene& scene) {
    const FbxSceneCameraSettings* cameras = scene.GetCameraSettings();
    if (!cameras) return;
    for (int32_t which = 0; which < FbxSceneCameraSettings::kProducerCameraCount; ++which) {
        const FbxCamera* camera =
            cameras->GetProducerCamera(static_cast<FbxSceneCameraSettings::ProducerCamera>(which));
        FbxNode* node = camera ? camera->GetNode(0) : nullptr;
        if (!node || node->LclTranslation.FindCurveNodeOnCurrentStack(false)) continue;
        node->LclTranslation.CopyValueFrom(camera->Position);
    }
}

}  // namespace vuvuvu
