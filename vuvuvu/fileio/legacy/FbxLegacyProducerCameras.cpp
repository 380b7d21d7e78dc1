// The producer-camera step both legacy document reads share: the file's producer
// camera nodes hand their values to the scene's own cameras and go, and a switcher
// node's switcher becomes the scene's.

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyReader.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu {

namespace {

// The table position of the node, or -1; only for the switcher the scene had
// before the step, so one walk at most.
int32_t NodeTablePosition(const FbxNameTable& nodes, const FbxNode* node) {
    if (!node) return -1;
    for (int32_t i = 0; i < nodes.Count(); ++i)
        if (nodes.ItemAt(i) == node) return i;
    return -1;
}

}  // namespace

void FbxLegacyReader::TakeProducerCameraNodes(FbxScene& scene, bool keepSources) {
    FbxSceneCameraSettings* cameras = scene.GetCameraSettings();
    if (!cameras) return;
    FbxNameTable& nodes = GetNodeTable();
    const FbxCameraSwitcher* first = cameras->GetCameraSwitcher();
    int32_t switcherPosition = NodeTablePosition(nodes, first ? first->GetNode() : nullptr);
    FbxDynArray<int32_t> taken;
    for (int32_t i = 0; i < nodes.Count(); ++i) {
        auto* node = static_cast<FbxNode*>(nodes.ItemAt(i));
        if (!node) continue;
        FbxNodeAttribute* attribute = node->GetNodeAttribute();
        if (auto* camera = dynamic_cast<FbxCamera*>(attribute)) {
            if (cameras->SetProducerCamera(node->GetName(), camera, keepSources)) taken.Append(i);
        } else if (auto* switcher = dynamic_cast<FbxCameraSwitcher*>(attribute)) {
            // The switcher replaced takes its node with it: neither the object names
            // nor the node table may still reach that node later in the read.
            FbxCameraSwitcher* current = cameras->GetCameraSwitcher();
            if (current && current != switcher && current->GetNode()) {
                ForgetObject(current->GetNode());
                if (switcherPosition >= 0 && nodes.ItemAt(switcherPosition) == current->GetNode())
                    *nodes.ValueAt(switcherPosition) = nullptr;
            }
            cameras->SetCameraSwitcher(switcher);
            switcherPosition = i;
        }
    }
    for (int32_t i = taken.Count() - 1; i >= 0; --i) {
        auto* node = static_cast<FbxNode*>(nodes.ItemAt(taken[i]));
        nodes.RemoveAt(taken[i]);
        ForgetObject(node);
        FbxObject::Destroy(node);
    }
}

}  // namespace vuvuvu
