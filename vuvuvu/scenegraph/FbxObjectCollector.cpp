/*
 * Walks a hierarchy and reports objects whose names repeat or already occur in a reference scene.
 * Run hands the root to Walk, which calls Collect for each object; Collect sends the node, and the
 * materials, textures and videos reached through its geometry, to CheckCandidate. There each check
 * has its own record of names and objects. Run does not clear these records, so they build up over
 * several runs; call Reset before an unrelated walk, or nodes met earlier count as repeats.
 */
#include "vuvuvu/scenegraph/FbxObjectCollector.h"

#include "vuvuvu/objects/FbxCloneParticipants.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {

namespace {

// Channels whose items are addressed through an index array only are left out.
bool IsListedChannel(const FbxLayerReferenceHolder& holder, int32_t layer, FbxLayerChannelKind kind) {
    FbxLayerReferenceMode mode = FbxLayerReferenceMode::eDirect;
    return holder.GetLayerReferenceMode(layer, kind, mode) && mode != FbxLayerReferenceMode::eIndex;
}

FbxClassHandle ClassOf(FbxObjectCollector::Check check) {
    switch (check) {
        case FbxObjectCollector::Check::eMaterials:
            return FbxUpper().surfaceMaterial.Get();
        case FbxObjectCollector::Check::eTextures:
            return FbxUpper().texture.Get();
        case FbxObjectCollector::Check::eVideos:
            return FbxVideo::ClassId;
        case FbxObjectCollector::Check::eNodes:
            break;
    }
    return FbxNode::ClassId;
}

}  // namespace

// Uses its own stack instead of recursion, so a deep hierarchy does not use up the call stack. For
// A with children B and C, and D under B, the order is A, B, D, C.
void FbxObjectCollectorBase::Walk(FbxObject* object) {
    if (!object) return;
    // Children go on the stack last first, so they come off in order.
    FbxDynArray<FbxObject*> pending;
    pending.Append(object);
    while (!pending.IsEmpty()) {
        FbxObject* current = pending[pending.Count() - 1];
        pending.RemoveAt(pending.Count() - 1);
        if (Collect(current)) mResult.Append(current);
        // Children are visited whether or not their parent was accepted. An object that is not a
        // node is tested but has nothing below it to walk.
        if (const auto* node = dynamic_cast<const FbxNode*>(current)) {
            for (int32_t i = node->GetChildCount(); i-- > 0;) pending.Append(node->ChildAt(i));
        }
    }
}

FbxObjectCollector::FbxObjectCollector(const FbxScene* referenceScene) : mReferenceScene(referenceScene) {}

void FbxObjectCollector::SetFlag(int32_t index, bool value) {
    if (index >= 0 && index < kCheckCount) mChecks[index] = value;
}

const FbxDynArray<FbxObject*>& FbxObjectCollector::Run(FbxObject* root) {
    mRoot = root;
    Walk(root);
    return mResult;
}

// The check switches and the reference scene stay as set. The list that Run answered is mResult
// itself, so a caller still holding that reference sees it emptied here.
void FbxObjectCollector::Reset() {
    for (Lists& lists : mLists) {
        lists.seen.Free();
        lists.matched.Free();
        lists.seenNames.Clear();
        lists.seenObjects.Clear();
    }
    mResult.Free();
}

bool FbxObjectCollector::Collect(FbxObject* object) {
    auto* node = dynamic_cast<FbxNode*>(object);
    if (!node) return false;
    bool matched = CheckCandidate(Check::eNodes, node);
    if (FbxNodeAttribute* geometry = node->GetGeometry()) {
        // Every check runs, so each seen list hears of every candidate.
        matched = CheckMaterials(*node, *geometry) || matched;
        matched = CheckLayerItems(Check::eTextures, *geometry) || matched;
        matched = CheckLayerItems(Check::eVideos, *geometry) || matched;
    }
    return matched;
}

// Looks the name up before recording it, so a first meeting does not match itself: nodes named
// "a", "b", "a" give one match, the third. With the check off nothing is looked up or matched, but
// the candidate is still recorded, so its name counts if the check is switched on later.
bool FbxObjectCollector::CheckCandidate(Check check, FbxObject* candidate) {
    Lists& lists = mLists[Index(check)];
    const char* name = candidate->GetName();
    bool matched = false;
    if (mChecks[Index(check)]) {
        matched = InReferenceScene(check, name) || lists.seenNames.Find(name) != nullptr;
        if (matched) lists.matched.Append(candidate);
        // An object met again, such as a material shared by two nodes, is listed as matched each
        // time but enters the seen list once while the check is on.
        if (lists.seenObjects.Find(candidate)) return matched;
    }
    lists.seen.Append(candidate);
    lists.seenObjects.Insert(candidate);
    lists.seenNames.Insert(name);
    return matched;
}

bool FbxObjectCollector::InReferenceScene(Check check, const char* name) const {
    if (!mReferenceScene) return false;
    if (check == Check::eNodes) {
        const FbxNode* root = mReferenceScene->GetRootNode();
        return root && root->FindChildByName(name, true) != nullptr;
    }
    // Filtering by class keeps a texture from matching a material that merely has the same name.
    const FbxFilterHandle members = FbxObjectFilter::ForClass(ClassOf(check));
    return mReferenceScene->RootProperty().FindSourceObjectByName(members, name, 0) != nullptr;
}

bool FbxObjectCollector::CheckMaterials(FbxNode& node, FbxObject& geometry) {
    auto* layers = dynamic_cast<FbxLayerReferenceHolder*>(&geometry);
    if (!layers) return false;
    bool matched = false;
    const int32_t layerCount = layers->GetReferenceLayerCount();
    for (int32_t layer = 0; layer < layerCount; ++layer) {
        if (!IsListedChannel(*layers, layer, FbxLayerChannelKind::eMaterial)) continue;
        // The layer only decides whether materials count; the objects come from the node, so each
        // listed layer goes through the node's whole list.
        const int32_t materials = node.MaterialCount();
        for (int32_t i = 0; i < materials; ++i) {
            if (FbxObject* material = node.MaterialAt(i))
                matched = CheckCandidate(Check::eMaterials, material) || matched;
        }
    }
    return matched;
}

bool FbxObjectCollector::CheckLayerItems(Check check, FbxObject& geometry) {
    auto* layers = dynamic_cast<FbxLayerReferenceHolder*>(&geometry);
    if (!layers) return false;
    // Built once, ahead of the loops, and left empty for textures, which need no filter.
    const FbxFilterHandle videos =
        check == Check::eVideos ? FbxObjectFilter::ForClass(FbxVideo::ClassId) : FbxFilterHandle();
    bool matched = false;
    constexpr auto kFirst = static_cast<int32_t>(FbxLayerChannelKind::eFirstTexture);
    constexpr auto kLast = static_cast<int32_t>(FbxLayerChannelKind::eLastTexture);
    const int32_t layerCount = layers->GetReferenceLayerCount();
    for (int32_t layer = 0; layer < layerCount; ++layer) {
        // Both ends are included, so the texture kinds must stay contiguous in the enum for this
        // loop to reach them.
        for (int32_t kindNumber = kFirst; kindNumber <= kLast; ++kindNumber) {
            const auto kind = static_cast<FbxLayerChannelKind>(kindNumber);
            if (!IsListedChannel(*layers, layer, kind)) continue;
            // Lives for one channel's pass and is released before the next kind is opened.
            const FbxLayerReferenceLock textures(*layers, layer, kind);
            for (int32_t i = 0; i < textures.Count(); ++i) {
                FbxObject* candidate = textures[i];
                // A video is reached through its texture, taking the first one connected. A
                // texture without a video leaves null and is skipped; two textures sharing one
                // video make the second meeting a repeat when the check is on.
                if (candidate && check == Check::eVideos)
                    candidate = candidate->RootProperty().GetSourceObject(videos, 0);
                if (candidate) matched = CheckCandidate(check, candidate) || matched;
            }
        }
    }
    return matched;
}

}  // namespace vuvuvu
