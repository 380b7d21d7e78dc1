#include "vuvuvu/animation/AnimEvaluationCache.h"

#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

void AnimEvaluationCache::SetTime(FbxTimeValue time) {
    mTime = time;
    for (auto& entry : mNodes) entry.value.evaluated = false;
    for (auto& entry : mProperties) entry.value.valid = false;
}

AnimNodeEvalRecord& AnimEvaluationCache::NodeRecord(FbxNode& node) {
    const auto result = mNodes.Insert(&node);
    if (result.inserted) node.LinkEvaluator(&mOwner);
    return result.node->value;
}

AnimNodeEvalRecord* AnimEvaluationCache::FindNodeRecord(const FbxNode& node) const {
    auto* found = mNodes.Find(&node);
    return found ? &found->value : nullptr;
}

void AnimEvaluationCache::InvalidateNode(const FbxNode& node) {
    // The global transforms below the node rest on its own. A record is only
    // evaluated after its ancestors are, so a subtree whose top is stale or
    // absent holds nothing evaluated: the walk stops there, and setting the
    // values of many nodes of one evaluated hierarchy visits each record once.
    if (AnimNodeEvalRecord* record = FindNodeRecord(node)) record->evaluated = false;
    FbxDynArray<const FbxNode*> pending;
    for (int32_t i = node.GetChildCount() - 1; i >= 0; --i) {
        if (const FbxNode* child = node.ChildAt(i)) pending.Append(child);
    }
    while (pending.Count() > 0) {
        const FbxNode* below = pending[pending.Count() - 1];
        pending.Resize(pending.Count() - 1, true);
        AnimNodeEvalRecord* record = FindNodeRecord(*below);
        if (!record || !record->evaluated) continue;
        record->evaluated = false;
        for (int32_t i = below->GetChildCount() - 1; i >= 0; --i) {
            if (const FbxNode* child = below->ChildAt(i)) pending.Append(child);
        }
    }
}

void AnimEvaluationCache::RemoveNode(const FbxNode& node) {
    mNodes.Remove(&node);
}

AnimPropertyEvalRecord& AnimEvaluationCache::PropertyRecord(const FbxPropertyRef& property) {
    return mProperties.Insert(KeyOf(property)).node->value;
}

AnimPropertyEvalRecord* AnimEvaluationCache::FindPropertyRecord(const FbxPropertyRef& property) const {
    auto* found = mProperties.Find(KeyOf(property));
    return found ? &found->value : nullptr;
}

FbxAnimCurveNode* AnimEvaluationCache::PropertyCurveNode(const FbxPropertyRef& property,
                                                         const FbxAnimLayer* layer) {
    const CurveNodeKey key{KeyOf(property), layer};
    if (auto* found = mCurveNodes.Find(key)) return found->value;
    FbxAnimCurveNode* curveNode = FindLayerCurveNode(property, layer);
    if (curveNode) mCurveNodes.Insert(key, curveNode);
    return curveNode;
}

FbxAnimCurveNode* AnimEvaluationCache::FindLayerCurveNode(const FbxPropertyRef& property,
                                                          const FbxAnimLayer* layer) {
    return layer ? FbxAnimCurveNode::FindOnLayer(property, *layer) : nullptr;
}

void AnimEvaluationCache::ForgetProperty(const FbxPropertyRef& property) {
    if (AnimPropertyEvalRecord* record = FindPropertyRecord(property)) record->valid = false;
    // The first answer of the property: the smallest key not below (property, no layer).
    const CurveNodeKey first{KeyOf(property), nullptr};
    using Node = decltype(mCurveNodes)::Node;
    Node* run = nullptr;
    for (Node* node = mCurveNodes.Root(); node;) {
        if (node->key < first) {
            node = static_cast<Node*>(node->right);
        } else {
            run = node;
            node = static_cast<Node*>(node->left);
        }
    }
    const PropertyKey forgotten = first.property;
    while (run && !(forgotten < run->key.property) && !(run->key.property < forgotten)) {
        Node* next = decltype(mCurveNodes)::Next(run);
        mCurveNodes.RemoveNode(run);
        run = next;
    }
}

void AnimEvaluationCache::Reset() {
    mTime = FbxTimeValue(FbxTimeValue::kInfinite);
    for (auto& entry : mNodes) entry.key->UnlinkEvaluator(&mOwner);
    mNodes.Clear();
    mProperties.Clear();
    mCurveNodes.Clear();
}

}  // namespace vuvuvu
