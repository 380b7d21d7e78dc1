#include "vuvuvu/animation/AnimEvaluationCache.h"

#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

void AnimEvaluationCache::SetTime(FbxTimeValue time) {
    mTime = time;
    ++mGeneration;
}

AnimNodeEvalRecord& AnimEvaluationCache::NodeRecord(FbxNode& node, AnimNodeQuery query) {
    const AnimNodeRecordTable::Insertion result = mNodes.Insert(&node, query);
    if (result.inserted) node.LinkEvaluator(&mOwner);
    return *result.record;
}

bool AnimEvaluationCache::HasCurrentRecord(const FbxNode& node) const {
    for (uint32_t kind = 0; kind < AnimNodeQuery::kKinds; ++kind) {
        const AnimNodeQuery query{
            (kind & 2u) != 0 ? FbxNodePivotSets::DestinationSet : FbxNodePivotSets::SourceSet,
            (kind & 1u) != 0};
        const AnimNodeEvalRecord* record = mNodes.Find(&node, query);
        if (record && IsCurrent(*record)) return true;
    }
    return false;
}

void AnimEvaluationCache::MarkStale(const FbxNode& node) {
    for (uint32_t kind = 0; kind < AnimNodeQuery::kKinds; ++kind) {
        const AnimNodeQuery query{
            (kind & 2u) != 0 ? FbxNodePivotSets::DestinationSet : FbxNodePivotSets::SourceSet,
            (kind & 1u) != 0};
        if (AnimNodeEvalRecord* record = mNodes.Find(&node, query)) record->generation = 0;
    }
}

void AnimEvaluationCache::InvalidateNode(const FbxNode& node) {
    // The global transforms below the node rest on its own. A record is only
    // current after its ancestors' are, so a subtree whose top holds nothing
    // current holds nothing current below: the walk stops there, and setting
    // the values of many nodes of one evaluated hierarchy visits each node once.
    if (mNodes.Count() == 0) return;
    MarkStale(node);
    FbxDynArray<const FbxNode*> pending;
    for (int32_t i = node.GetChildCount() - 1; i >= 0; --i) {
        if (const FbxNode* child = node.ChildAt(i)) pending.Append(child);
    }
    while (pending.Count() > 0) {
        const FbxNode* below = pending[pending.Count() - 1];
        pending.Resize(pending.Count() - 1, true);
        if (!HasCurrentRecord(*below)) continue;
        MarkStale(*below);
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
    if (!layer) return nullptr;
    const CurveNodeKey key{KeyOf(property), layer};
    if (auto* found = mCurveNodes.Find(key)) return found->value;
    FbxAnimCurveNode* curveNode = FindLayerCurveNode(property, layer);
    mCurveNodes.Insert(key, curveNode);
    return curveNode;
}

FbxAnimCurveNode* AnimEvaluationCache::FindLayerCurveNode(const FbxPropertyRef& property,
                                                          const FbxAnimLayer* layer) {
    return layer ? FbxAnimCurveNode::FindOnLayer(property, *layer) : nullptr;
}

void AnimEvaluationCache::ForgetProperty(const FbxPropertyRef& property) {
    if (AnimPropertyEvalRecord* record = FindPropertyRecord(property)) record->generation = 0;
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
    ++mGeneration;
    mNodes.ForEachNode([this](const FbxNode* node) { const_cast<FbxNode*>(node)->UnlinkEvaluator(&mOwner); });
    mNodes.Clear();
    mProperties.Clear();
    mCurveNodes.Clear();
}

}  // namespace vuvuvu
