#pragma once
// What an animation evaluator remembers between queries: the current time, one
// transform record per node evaluated at that time, one value record per
// property evaluated at that time, and which curve node drives a property on a
// layer. Moving to another time keeps the records but marks them stale; the
// curve-node answers depend only on connections and survive time changes.
//
// Records live in the nodes of ordered maps, which never move while they are
// in a map, so a reference to a record stays good until the record is dropped.

#include <cstdint>

#include "vuvuvu/base/FbxRedBlackMap.h"
#include "vuvuvu/base/FbxTimeValue.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxValueType.h"
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"

namespace vuvuvu {

class FbxAnimCurveNode;
class FbxAnimLayer;
class FbxNode;
class FbxPropertyTable;

// A node's state at the cache's time; evaluated false means it must be computed.
// The node's transform data is reached through the node, never kept here.
struct AnimNodeEvalRecord : FbxNodeEvaluatedTransform {
    bool evaluated = false;
};

// A property's value at the cache's time, as doubles of the value type whose
// component count matches (Number, Vector2, Vector, Vector4 or Matrix).
struct AnimPropertyEvalRecord {
    static constexpr int32_t kMaxComponents = 16;
    bool valid = false;
    FbxValueType valueType = FbxValueType::Number;
    int32_t componentCount = 0;
    double values[kMaxComponents] = {};
};

class AnimEvaluationCache {
public:
    // The owner links itself to every node it holds a record of, so a node's
    // teardown reaches it (FbxNodeEvaluator::DropNode).
    explicit AnimEvaluationCache(FbxNodeEvaluator& owner) : mOwner(owner) {}
    ~AnimEvaluationCache() { Reset(); }
    AnimEvaluationCache(const AnimEvaluationCache&) = delete;
    AnimEvaluationCache& operator=(const AnimEvaluationCache&) = delete;

    // The largest time until a time is set.
    FbxTimeValue GetTime() const { return mTime; }
    // Stores the time and marks every node and property record stale.
    void SetTime(FbxTimeValue time);

    // The node's record, made stale with zero vectors and identity matrices when absent.
    AnimNodeEvalRecord& NodeRecord(FbxNode& node);
    AnimNodeEvalRecord* FindNodeRecord(const FbxNode& node) const;
    // Marks the node's record stale when there is one, and the evaluated
    // records of the nodes below it.
    void InvalidateNode(const FbxNode& node);
    // Removes the node's record; the node's link to the owner is the caller's.
    void RemoveNode(const FbxNode& node);
    int32_t NodeRecordCount() const { return mNodes.Count(); }

    // The property's value record, made invalid when absent.
    AnimPropertyEvalRecord& PropertyRecord(const FbxPropertyRef& property);
    AnimPropertyEvalRecord* FindPropertyRecord(const FbxPropertyRef& property) const;

    // The curve node found for the property on the layer; an answer found is
    // kept, no answer is asked again next time.
    FbxAnimCurveNode* PropertyCurveNode(const FbxPropertyRef& property, const FbxAnimLayer* layer);
    // Among the property's curve-node sources in connection order, the first
    // that the layer holds as a member.
    static FbxAnimCurveNode* FindLayerCurveNode(const FbxPropertyRef& property, const FbxAnimLayer* layer);
    int32_t CurveNodeAnswerCount() const { return mCurveNodes.Count(); }

    // Invalidates the property's value record and drops its curve-node answers.
    void ForgetProperty(const FbxPropertyRef& property);
    // Time unset, every record and answer dropped.
    void Reset();

private:
    struct PropertyKey {
        const FbxPropertyTable* table;
        int32_t id;
        bool operator<(const PropertyKey& other) const {
            return table != other.table ? table < other.table : id < other.id;
        }
    };
    // One map for every (property, layer) answer: a property's answers sit
    // next to one another, so forgetting a property removes one run.
    struct CurveNodeKey {
        PropertyKey property;
        const FbxAnimLayer* layer;
        bool operator<(const CurveNodeKey& other) const {
            if (property < other.property) return true;
            if (other.property < property) return false;
            return layer < other.layer;
        }
    };
    static PropertyKey KeyOf(const FbxPropertyRef& property) {
        return {property.GetTable(), property.GetId()};
    }

    FbxNodeEvaluator& mOwner;
    FbxTimeValue mTime{FbxTimeValue::kInfinite};
    FbxRedBlackMap<FbxNode*, AnimNodeEvalRecord> mNodes;
    FbxRedBlackMap<PropertyKey, AnimPropertyEvalRecord> mProperties;
    FbxRedBlackMap<CurveNodeKey, FbxAnimCurveNode*> mCurveNodes;
};

}  // namespace vuvuvu
