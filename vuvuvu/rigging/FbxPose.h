#pragma once
// A bind pose (the matrices of a skinned character's nodes at binding) or a rest
// pose (any other stored arrangement): one matrix per node, in the order the
// nodes were added. Every node is also a source of "Nodes", in entry order.
//
// A pose of a hundred thousand nodes must not make the scene's teardown
// quadratic: each node links the pose (FbxNodeReferrer) so its teardown visits
// only the poses that hold it, an index finds a node's entry without a scan, and
// a removed entry leaves an empty slot that the next query by index squeezes out.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxNodeReferrer.h"

namespace vuvuvu {

class FbxNameRecord;
class FbxNode;
class FbxScene;

struct FbxPoseEntry {
    FbxAffineMatrix matrix;
    bool local = false;       // the node's local matrix rather than its global one
    FbxNode* node = nullptr;  // the entry's source of "Nodes", read again after a copy
};

class FbxPose : public FbxObject, public FbxNodeReferrer {
public:
    enum Filter : int32_t { eEveryPose = 0, eBindPoses = 1, eRestPoses = 2 };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxPose* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager; else a source of it.
    static FbxPose* CreateIn(FbxObject* container, const char* name);

    FbxPose(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the kind, then the other's entries added unchecked.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;
    FbxCharString GetTypeNameText() const override;

    void SetIsBindPose(bool bind) { mKind = bind ? 'b' : 'r'; }
    bool IsBindPose() const { return mKind == 'b'; }
    char Kind() const { return mKind; }
    const FbxPropertyRef& Nodes() const { return mNodes; }

    int32_t EntryCount() const { return int32_t(mSlots.size()) - mEmptySlots; }
    // Null outside 0 ..< EntryCount().
    const FbxPoseEntry* EntryAt(int32_t index) const;
    // The identity outside 0 ..< EntryCount().
    const FbxAffineMatrix& GetMatrix(int32_t index) const;
    FbxNode* NodeAt(int32_t index) const;
    bool IsLocalMatrix(int32_t index) const;
    // The node's first entry, or -1.
    int32_t IndexOfNode(const FbxNode* node) const;
    enum NameMatch : int32_t { eInitialName = 1, eCurrentName = 2 };
    // The first entry whose node's initial (mode bit 1) or current (bit 2) name
    // equals the record's, both without class prefix, case-sensitively; or -1.
    int32_t IndexOfNodeName(const FbxNameRecord& name, int32_t mode) const;
    // The entry node's initial and current names and namespace; left empty when
    // the index names no entry with a node.
    void NodeNameAt(int32_t index, FbxNameRecord& out) const;

    // The new entry's index; the index of the node's entry when the pose holds it
    // already, left as it was; -1 for a null node, and, unless unchecked, for a
    // node this pose or (for a bind pose) another bind pose of the manager's scenes
    // holds with a matrix that differs by more than 1e-6.
    int32_t Add(FbxNode* node, const FbxAffineMatrix& matrix, bool local = false, bool unchecked = false);
    // Later entries move down by one; only the removed node leaves "Nodes".
    void RemoveAt(int32_t index);

    // The poses of the scene passing the filter that hold the node, with its index
    // in each; true when any was appended. Null scene or node: false.
    static bool CollectPosesOfNode(int32_t filter, const FbxScene* scene, const FbxNode* node,
                                   FbxDynArray<FbxPose*>& poses, FbxDynArray<int32_t>& indices);
    static bool FindBindPosesOfNode(const FbxScene* scene, const FbxNode* node, FbxDynArray<FbxPose*>& poses,
                                    FbxDynArray<int32_t>& indices);
    // Every pose of every scene of the manager.
    static bool FindPosesOfNode(const FbxObjectManager* manager, const FbxNode* node,
                                FbxDynArray<FbxPose*>& poses, FbxDynArray<int32_t>& indices);

    void DropNode(FbxNode& node) override;

private:
    struct Slot {
        FbxPoseEntry entry;
        bool live = true;
    };

    // True when the node is absent; else whether its entry's matrix equals the
    // given one. Compares the stored node pointers as they are.
    bool CheckNodeMatrix(const FbxNode* node, const FbxAffineMatrix& matrix, int32_t& slot) const;
    bool CheckAcrossBindPoses(const FbxNode* node, const FbxAffineMatrix& matrix, int32_t& slot) const;
    // Stale nodes read again from "Nodes", empty slots squeezed out.
    void Settle() const;
    void ResolveNodes() const;
    void Squeeze() const;
    void RebuildIndex() const;
    int32_t FirstSlotOf(const FbxNode* node) const;
    // Empties the slot; the node leaves "Nodes" when asked and keeps its link to
    // this pose while another entry still holds it.
    void EmptySlot(int32_t slot, bool disconnect);
    void ClearEntries();

    char mKind = 'r';
    mutable bool mStale = false;
    mutable bool mHoldsNodeTwice = false;  // only after "Nodes" was read again
    mutable int32_t mEmptySlots = 0;
    mutable FbxHandlerVector<Slot> mSlots;
    // A node's first live slot.
    mutable FbxHandlerUnorderedMap<const FbxNode*, int32_t> mSlotOfNode;
    // False while the index misses slots (its rebuild was refused memory): the
    // slots are searched instead, so a node's teardown still finds each one.
    mutable bool mIndexWhole = true;
    FbxPropertyRef mNodes;
};

}  // namespace vuvuvu
