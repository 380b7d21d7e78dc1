// Legacy post-read conversions: the camera switcher's index animation and the FBX 5
// camera background textures.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyPostRead.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/text/FbxNameTable.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu {
namespace {

// Files keep the switcher's "Camera Index" as a 1-based position in the switcher's
// own camera names; the scene wants the 1-based position among its cameras. Entry i
// is that position for name i, or -1 when no camera answers to the name.
class CameraIndexMap {
public:
    // The map is a snapshot: cameras or switcher names that are added, removed or reordered
    // afterwards make its entries stale.
    CameraIndexMap(FbxScene& scene, const FbxCameraSwitcher& switcher) {
        const int32_t nameCount = switcher.GetCameraNameCount();
        const int32_t cameraCount = FbxCountSourcesOfClass(scene, FbxCamera::ClassId);
        mEntries.assign(static_cast<size_t>(nameCount), -1);
        for (int32_t i = 0; i < nameCount; ++i) {
            const char* wanted = switcher.GetCameraName(i);
            for (int32_t c = 0; c < cameraCount; ++c) {
                const auto* camera =
                    static_cast<FbxCamera*>(FbxSourceOfClassAt(scene, FbxCamera::ClassId, c));
                // The comparison is exact, case included, and the first camera with the name wins.
                // A null switcher name is compared as an empty one.
                if (std::strcmp(CameraName(*camera), wanted ? wanted : "") == 0) {
                    // With the names "Top", "Front" and the scene cameras "Front", "Side", "Top",
                    // the entries become 3 and 1: a stored 1 turns into 3 and a stored 2 into 1.
                    mEntries[static_cast<size_t>(i)] = c + 1;
                    break;
                }
            }
        }
    }

    // The new value of v; false when v stays.
    bool Remap(int32_t value, int32_t& remapped) const {
        // Testing for values below 1 first keeps 0 and negatives away from the unsigned cast and
        // the subtraction below.
        if (value < 1 || static_cast<size_t>(value) > mEntries.size()) return false;
        const int32_t entry = mEntries[static_cast<size_t>(value) - 1];
        if (entry == -1) return false;
        remapped = entry;
        return true;
    }

    // A stored float as the int32 it stands for; false for one no int32 holds.
    bool RemapFloat(float value, float& remapped) const {
        // Converting a float outside the int32_t range is undefined, so such values are turned
        // away first. The upper test needs >= because the int32_t maximum rounds up to 2147483648
        // as a float.
        if (!std::isfinite(value) || value <= static_cast<float>(std::numeric_limits<int32_t>::min()) ||
            value >= static_cast<float>(std::numeric_limits<int32_t>::max()))
            return false;
        int32_t index = 0;
        // The cast drops any fraction, so 2.7 is looked up as 2.
        if (!Remap(static_cast<int32_t>(value), index)) return false;
        remapped = static_cast<float>(index);
        return true;
    }

private:
    // A camera without a name of its own answers to its node's.
    static const char* CameraName(const FbxCamera& camera) {
        const char* own = camera.GetName();
        if (own && *own) return own;
        const FbxNode* node = camera.GetNode();
        return node ? node->GetName() : "";
    }

    FbxHandlerVector<int32_t> mEntries;
};

// The scene's switcher as its node holds it; null without one or without names.
FbxCameraSwitcher* SceneSwitcher(FbxScene& scene) {
    FbxSceneCameraSettings* cameras = scene.GetCameraSettings();
    FbxCameraSwitcher* held = cameras ? cameras->GetCameraSwitcher() : nullptr;
    // The switcher is taken from the node's current attribute, so one without a node, or whose
    // node now holds another kind of attribute, gives null.
    FbxNode* node = held ? held->GetNode() : nullptr;
    auto* switcher = node ? dynamic_cast<FbxCameraSwitcher*>(node->GetNodeAttribute()) : nullptr;
    return switcher && switcher->GetCameraNameCount() > 0 ? switcher : nullptr;
}

// Rewrites key values in place; a key the map has no answer for keeps its value. A second pass
// would map the results again (with entries 3 and 1, a 2 becomes 1 and then 3), so a curve must
// pass through only once.
void RemapKeys(FbxAnimCurve& curve, const CameraIndexMap& map) {
    for (int32_t k = 0; k < curve.KeyCount(); ++k) {
        float remapped = 0.0f;
        if (map.RemapFloat(curve.KeyValue(k), remapped)) curve.SetKeyValue(k, remapped);
    }
}

// The stack count is taken once before the loop, so visit must not add or remove stacks.
template <typename Visit>
void ForEachStack(FbxScene& scene, Visit visit) {
    const int32_t stackCount = FbxCountSourcesOfClass(scene, FbxAnimStack::ClassId);
    for (int32_t s = 0; s < stackCount; ++s)
        visit(*static_cast<FbxAnimStack*>(FbxSourceOfClassAt(scene, FbxAnimStack::ClassId, s)));
}

}  // namespace

// Covers every layer of every stack. The index can sit both in the curve node's channel value and
// in the keys of the curve on it, so each is remapped.
void FbxV6ConvertLegacyAnimation(FbxScene& scene) {
    FbxCameraSwitcher* switcher = SceneSwitcher(scene);
    if (!switcher) return;
    const CameraIndexMap map(scene, *switcher);
    ForEachStack(scene, [&](FbxAnimStack& stack) {
        const int32_t layerCount = FbxCountSourcesOfClass(stack, FbxAnimLayer::ClassId);
        for (int32_t l = 0; l < layerCount; ++l) {
            FbxObject* layer = FbxSourceOfClassAt(stack, FbxAnimLayer::ClassId, l);
            auto* curveNode =
                static_cast<FbxAnimCurveNode*>(switcher->CameraIndex.FindCurveNode(layer, false));
            // A layer that does not animate the camera index has nothing to convert.
            if (!curveNode) continue;
            const FbxPropertyRef channel = curveNode->ChannelAt(0);
            int32_t value = 0;
            int32_t remapped = 0;
            if (channel.GetValueTyped(&value, FbxValueType::Integer) && map.Remap(value, remapped))
                channel.SetValueTyped(&remapped, FbxValueType::Integer, false);
            if (FbxAnimCurve* curve = FbxAnimCurveNode::ChannelCurveOf(0, 0, curveNode))
                RemapKeys(*curve, map);
        }
    });
}

// Unlike the FBX 6 conversion, this takes only the first layer of each stack and finds the curve
// by the property's own name.
void FbxV5ConvertCameraSwitcherIndexes(FbxScene& scene) {
    FbxCameraSwitcher* switcher = SceneSwitcher(scene);
    if (!switcher) return;
    const CameraIndexMap map(scene, *switcher);
    const FbxCharString channelName = switcher->CameraIndex.GetName();
    ForEachStack(scene, [&](FbxAnimStack& stack) {
        FbxObject* layer = FbxSourceOfClassAt(stack, FbxAnimLayer::ClassId, 0);
        if (!layer) return;
        auto* curve = static_cast<FbxAnimCurve*>(
            switcher->CameraIndex.FindChannelCurve(layer, channelName.Text(), false));
        if (!curve) return;
        // The static value is held apart from the keys and needs its own remap; a curve without a
        // KFCurve still has its keys converted below.
        if (KFCurve* store = curve->GetKFCurve()) {
            float remapped = 0.0f;
            if (map.RemapFloat(store->StaticValue(), remapped)) store->SetStaticValue(remapped);
        }
        RemapKeys(*curve, map);
    });
}

// Each table entry pairs a camera with the name of its background texture. Entries that lack
// either, or whose name fits no file texture, are passed over, and the result is true in every
// case.
bool FbxV5LinkCameraBackgroundTextures(FbxScene& scene, FbxNameTable& cameraBackgrounds) {
    const int32_t textureCount = FbxCountSourcesOfClass(scene, FbxFileTexture::ClassId);
    for (int32_t e = 0; e < cameraBackgrounds.Count(); ++e) {
        const char* name = nullptr;
        // The cast is unchecked, so the table must hold nothing but cameras.
        auto* camera = static_cast<FbxCamera*>(cameraBackgrounds.ItemAt(e, &name));
        if (!camera || !name) continue;
        const FbxPropertyRef& background = camera->BackgroundTexture;
        for (int32_t t = 0; t < textureCount; ++t) {
            FbxObject* texture = FbxSourceOfClassAt(scene, FbxFileTexture::ClassId, t);
            // The search goes on after a match, so of several textures with the same name the last
            // one accepted stays connected.
            if (std::strcmp(texture->GetName(), name) != 0) continue;
            // The owner is asked before anything is disconnected, so a refusal leaves the old
            // background in place.
            if (background.GetSourceAt(0) == texture || !background.NotifyOwnerBeforeSet()) continue;
            background.DisconnectAllSources();
            // The value is made local and the owner told only once the new connection holds.
            if (background.ConnectSourceObject(texture, 0)) {
                background.SetValueSource(FbxPropertyLocalMode::eMakeLocal);
                background.NotifyOwnerValueSet();
            }
        }
    }
    return true;
}

}  // namespace vuvuvu
