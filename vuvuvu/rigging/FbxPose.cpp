/*
 * Stores matrices for nodes in a list of slots, with a map from a node to its first slot, and
 * pairs the slots with the sources of the "Nodes" property. Queries by position or node go through
 * Settle, which brings stale or thinned-out slots in order before positions are used. Add and
 * EmptySlot keep the slot, the map and a referrer link on the node in step. The static searches
 * walk the poses of one scene or of the manager's documents.
 */
#include "vuvuvu/rigging/FbxPose.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "vuvuvu/base/memory/internal/FbxUndoOnThrow.h"
#include "vuvuvu/base/text/FbxNameRecord.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {
namespace {

// GetMatrix returns a reference, so its answer for a position without an entry needs storage that
// outlives the call.
const FbxAffineMatrix kIdentity;

FbxNode* AsNode(FbxObject* object) {
    // The class test accepts derived classes and guards the static_cast; null and objects of other
    // classes give null.
    return object && object->RuntimeClassInherits(FbxNode::ClassId) ? static_cast<FbxNode*>(object) : nullptr;
}

FbxPose* AsPose(FbxObject* object) {
    return object && object->RuntimeClassInherits(FbxPose::ClassId) ? static_cast<FbxPose*>(object) : nullptr;
}

FbxScene* AsScene(FbxObject* object) {
    return object && object->RuntimeClassInherits(FbxScene::ClassId) ? static_cast<FbxScene*>(object)
                                                                     : nullptr;
}

// The text after the first "::", or all of it.
const char* WithoutClassPrefix(const char* name) {
    const char* separator = std::strstr(name, "::");
    return separator ? separator + 2 : name;
}

// "Model::Arm" matches "Arm". The cut is at the first separator, so "A::B::C" is compared as
// "B::C".
bool SameNameWithoutPrefix(const char* a, const char* b) {
    return std::strcmp(WithoutClassPrefix(a), WithoutClassPrefix(b)) == 0;
}

}  // namespace

constinit FbxClassHandle FbxPose::ClassId;

FbxObject* FbxPose::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxPose>(manager, name, source);
}

FbxPose* FbxPose::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxPose*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxPose* FbxPose::CreateIn(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxPose*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxPose::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    // The kind is 'r' for a rest pose and 'b' for a bind pose; a new pose starts as a rest pose.
    mKind = 'r';
    mStale = false;
}

void FbxPose::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    mNodes = FbxDeclareProperty(RootProperty(), "Nodes", FbxObjectDataType, firstInstance, nullptr,
                                FbxValueType::Reference, eFbxPropertyNotSavable);
}

void FbxPose::TearDown(bool recursive) {
    // The nodes are unlinked before the base teardown, so none keeps a link to a pose that is
    // gone.
    ClearEntries();
    FbxObject::TearDown(recursive);
}

FbxCharString FbxPose::GetTypeNameText() const {
    return FbxCharString(mKind == 'r' ? "RestPose" : "BindPose");
}

FbxObject& FbxPose::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxObject::CopyFrom(other);
    const auto& pose = static_cast<const FbxPose&>(other);
    mKind = pose.mKind;
    for (int32_t i = 0; i < pose.EntryCount(); ++i) {
        const FbxPoseEntry* entry = pose.EntryAt(i);
        // Added unchecked, so a matrix that differs from another bind pose's does not stop the
        // copy. Add refuses an entry with a null node, which is therefore not copied.
        Add(entry->node, entry->matrix, entry->local, true);
    }
    // The nodes are read again from "Nodes" at the next query.
    mStale = true;
    return *this;
}

void FbxPose::ClearEntries() {
    for (const Slot& slot : mSlots) {
        // A slot that is not live gave up its claim on the node in EmptySlot, so it is passed over
        // here.
        if (slot.live && slot.entry.node) slot.entry.node->UnlinkReferrer(this);
    }
    mSlots.clear();
    mSlots.shrink_to_fit();
    mSlotOfNode.clear();
    // An empty map matches an empty slot list, so no rebuild is needed.
    mIndexWhole = true;
    mHoldsNodeTwice = false;
    mEmptySlots = 0;
}

// --- Queries ---

void FbxPose::Settle() const {
    // Reading the nodes comes first because it squeezes and rebuilds the index itself, after which
    // the two tests below usually find nothing to do. All three steps work on mutable state, so a
    // const query can move entries and allocate memory.
    if (mStale) ResolveNodes();
    if (mEmptySlots > 0) Squeeze();
    if (!mIndexWhole) RebuildIndex();
}

// Every slot's node stays linked to this pose: the nodes "Nodes" names now are
// all linked before any slot takes one, and a former node lets go only when no
// slot keeps it. A refusal on the way leaves the slots as they were.
void FbxPose::ResolveNodes() const {
    // Dead slots must go first, since sources are handed to slots by position and a dead slot
    // would take a node meant for a live one.
    Squeeze();
    auto* self = const_cast<FbxPose*>(this);
    FbxHandlerVector<FbxNode*> resolved;
    resolved.reserve(mSlots.size());
    int32_t source = 0;
    const int32_t sourceCount = mNodes.GetSourceCount();
    for (size_t i = 0; i < mSlots.size(); ++i) {
        // Sources that are not nodes are skipped. With sources node A, a light, node B and three
        // slots, the slots get A, B and null.
        FbxNode* node = nullptr;
        while (!node && source < sourceCount) node = AsNode(mNodes.GetSourceAt(source++));
        resolved.push_back(node);
    }
    // Sorted copies of the new and the former nodes serve the binary searches below; resolved
    // itself must keep slot order.
    FbxHandlerVector<FbxNode*> kept(resolved);
    std::sort(kept.begin(), kept.end());
    // Only the nodes the slots hold are linked.
    FbxHandlerVector<FbxNode*> held;
    held.reserve(mSlots.size());
    for (const Slot& slot : mSlots) held.push_back(slot.entry.node);
    std::sort(held.begin(), held.end());
    FbxHandlerVector<FbxNode*> linked;
    linked.reserve(resolved.size());
    {
        // A node linked only now is held by no slot.
        const FbxUndoOnThrow unlink([&] {
            for (FbxNode* node : linked) node->UnlinkReferrer(self);
        });
        for (FbxNode* node : resolved) {
            // With A and B held and A and C resolved, C is linked here, B is unlinked in the last
            // loop and A keeps its link throughout.
            if (!node || std::binary_search(held.begin(), held.end(), node)) continue;
            // Recorded before linking, so the memory for the undo list is not what fails after a
            // link is made.
            linked.push_back(node);
            node->LinkReferrer(self);
        }
    }
    for (size_t i = 0; i < mSlots.size(); ++i) {
        FbxNode* former = mSlots[i].entry.node;
        mSlots[i].entry.node = resolved[i];
        if (former && former != resolved[i] && !std::binary_search(kept.begin(), kept.end(), former))
            former->UnlinkReferrer(self);
    }
    // Cleared before the index is rebuilt: should the rebuild throw, the slots are already right
    // and the index alone remains marked as unfinished.
    mStale = false;
    RebuildIndex();
}

void FbxPose::Squeeze() const {
    if (mEmptySlots == 0) return;
    size_t kept = 0;
    for (size_t i = 0; i < mSlots.size(); ++i) {
        // Live slots move down in order, so live, dead, live becomes two slots and the third one
        // now has index 1.
        if (mSlots[i].live) mSlots[kept++] = mSlots[i];
    }
    mSlots.resize(kept);
    mEmptySlots = 0;
    RebuildIndex();
}

void FbxPose::RebuildIndex() const {
    // Marked unfinished until the end, so if an insertion throws, FirstSlotOf scans the slots
    // instead of trusting a partial map.
    mIndexWhole = false;
    mSlotOfNode.clear();
    mHoldsNodeTwice = false;
    for (int32_t i = 0; i < int32_t(mSlots.size()); ++i) {
        // An insertion for a node already in the map fails and leaves the earlier slot in place,
        // so the map names the first slot of a node.
        if (mSlots[i].live && mSlots[i].entry.node && !mSlotOfNode.emplace(mSlots[i].entry.node, i).second)
            mHoldsNodeTwice = true;
    }
    mIndexWhole = true;
}

// Works on the slots as they stand, dead ones included in the count. The result is an entry
// position only after Settle; DropNode uses it without settling, as a slot number.
int32_t FbxPose::FirstSlotOf(const FbxNode* node) const {
    if (!node) return -1;
    if (!mIndexWhole) {
        for (int32_t i = 0; i < int32_t(mSlots.size()); ++i) {
            if (mSlots[size_t(i)].live && mSlots[size_t(i)].entry.node == node) return i;
        }
        return -1;
    }
    const auto found = mSlotOfNode.find(node);
    return found == mSlotOfNode.end() ? -1 : found->second;
}

const FbxPoseEntry* FbxPose::EntryAt(int32_t index) const {
    if (index < 0 || index >= EntryCount()) return nullptr;
    Settle();
    // Points into the slot vector, so adding an entry or settling after a removal can invalidate
    // it.
    return &mSlots[size_t(index)].entry;
}

const FbxAffineMatrix& FbxPose::GetMatrix(int32_t index) const {
    const FbxPoseEntry* entry = EntryAt(index);
    return entry ? entry->matrix : kIdentity;
}

FbxNode* FbxPose::NodeAt(int32_t index) const {
    const FbxPoseEntry* entry = EntryAt(index);
    return entry ? entry->node : nullptr;
}

bool FbxPose::IsLocalMatrix(int32_t index) const {
    const FbxPoseEntry* entry = EntryAt(index);
    return entry && entry->local;
}

int32_t FbxPose::IndexOfNode(const FbxNode* node) const {
    Settle();
    return FirstSlotOf(node);
}

int32_t FbxPose::IndexOfNodeName(const FbxNameRecord& name, int32_t mode) const {
    Settle();
    for (int32_t i = 0; i < int32_t(mSlots.size()); ++i) {
        const FbxNode* node = mSlots[size_t(i)].entry.node;
        if (!node) continue;
        // The mode is a set of bits, so both names can be asked for. The slot order decides: an
        // earlier slot that matches by current name wins over a later one that matches by initial
        // name.
        if ((mode & eInitialName) && SameNameWithoutPrefix(node->GetInitialName(), name.InitialNameText()))
            return i;
        if ((mode & eCurrentName) && SameNameWithoutPrefix(node->GetName(), name.CurrentNameText())) return i;
    }
    return -1;
}

void FbxPose::NodeNameAt(int32_t index, FbxNameRecord& out) const {
    const FbxNode* node = NodeAt(index);
    if (!node) return;
    // This call sets both names, so the current name has to be written after it. Without a node
    // the record is left untouched.
    out.SetInitialAndCurrentName(node->GetInitialName());
    out.SetCurrentName(node->GetName());
    out.SetNamespace(node->NamespacePrefixString().Text());
}

// --- Changes ---

bool FbxPose::CheckNodeMatrix(const FbxNode* node, const FbxAffineMatrix& matrix, int32_t& slot) const {
    // A node not held here agrees with any matrix; a held one agrees only when its stored matrix
    // equals the given one. The slot is reported in both cases, -1 when not held.
    slot = FirstSlotOf(node);
    return slot < 0 || mSlots[size_t(slot)].entry.matrix.Equals(matrix);
}

bool FbxPose::CheckAcrossBindPoses(const FbxNode* node, const FbxAffineMatrix& matrix, int32_t& slot) const {
    const FbxObjectManager* manager = GetManager();
    // Rest poses skip the comparison with other poses and are checked against their own entries
    // alone.
    if (mKind == 'b' && manager) {
        for (int32_t d = 0; d < manager->GetDocumentCount(); ++d) {
            const FbxScene* scene = AsScene(manager->GetDocumentAt(d));
            for (int32_t p = 0; scene && p < scene->GetPoseCount(); ++p) {
                const FbxPose* pose = AsPose(scene->GetPose(p));
                if (!pose || pose == this || pose->mKind != 'b') continue;
                int32_t theirs = -1;
                // The check reads slots directly, so the other pose has to be settled first.
                pose->Settle();
                // The other pose's slot is dropped: the slot handed back belongs to this pose, and
                // on a conflict it stays as the caller set it.
                if (!pose->CheckNodeMatrix(node, matrix, theirs)) return false;
            }
        }
    }
    return CheckNodeMatrix(node, matrix, slot);
}

int32_t FbxPose::Add(FbxNode* node, const FbxAffineMatrix& matrix, bool local, bool unchecked) {
    if (!node) return -1;
    // A copy's nodes are read first, so a node it holds is found rather than added twice.
    Settle();
    int32_t slot = -1;
    if (unchecked) {
        // Called for the slot; the verdict on the matrix is ignored.
        CheckNodeMatrix(node, matrix, slot);
    } else if (!CheckAcrossBindPoses(node, matrix, slot)) {
        return -1;
    }
    // The existing entry keeps its matrix and local flag. With checks on, the same node with an
    // equal matrix gives its position again, while a different matrix has already returned -1.
    if (slot >= 0) return slot;
    // The entry is published last: a refused allocation on the way leaves neither a
    // slot naming the node nor a link from the node, so neither outlives the other.
    mSlots.reserve(mSlots.size() + 1);
    const int32_t index = int32_t(mSlots.size());
    node->LinkReferrer(this);
    struct Unpublished {
        FbxPose& pose;
        FbxNode& node;
        bool indexed = false;
        bool published = false;
        // Runs on an exception from the map insertion or the connection and takes back the steps
        // done so far, in reverse order.
        ~Unpublished() {
            if (published) return;
            if (indexed) pose.mSlotOfNode.erase(&node);
            node.UnlinkReferrer(&pose);
        }
    } unpublished{*this, *node};
    mSlotOfNode.emplace(node, index);
    unpublished.indexed = true;
    mNodes.ConnectSourceObject(node, 0);
    mSlots.push_back({FbxPoseEntry{matrix, local, node}, true});
    unpublished.published = true;
    return index;
}

void FbxPose::EmptySlot(int32_t slot, bool disconnect) {
    Slot& emptied = mSlots[size_t(slot)];
    FbxNode* node = emptied.entry.node;
    // The slot stays in the vector, so the numbers of the others hold until the next Squeeze.
    emptied.live = false;
    ++mEmptySlots;
    if (!node) return;
    if (disconnect) mNodes.DisconnectSourceObject(node);
    // Emptying needs no memory: a node's teardown comes here.
    const auto found = mIndexWhole ? mSlotOfNode.find(node) : mSlotOfNode.end();
    // If the map names another slot, that one still holds the node, so the referrer link has to
    // stay.
    if (mIndexWhole && (found == mSlotOfNode.end() || found->second != slot)) return;
    // Only a copy read from "Nodes" can hold a node twice; without a whole index
    // any slot might.
    for (int32_t later = slot + 1; (mHoldsNodeTwice || !mIndexWhole) && later < int32_t(mSlots.size());
         ++later) {
        if (mSlots[size_t(later)].live && mSlots[size_t(later)].entry.node == node) {
            // The next holder becomes the first slot. If slots 1 and 4 hold the node and 1 is
            // emptied, the map now says 4.
            if (mIndexWhole) found->second = later;
            return;
        }
    }
    if (!mIndexWhole) {
        // An earlier slot may still hold it.
        for (int32_t earlier = 0; earlier < slot; ++earlier) {
            if (mSlots[size_t(earlier)].live && mSlots[size_t(earlier)].entry.node == node) return;
        }
    } else {
        mSlotOfNode.erase(found);
    }
    // Reached when no live slot holds the node any longer.
    node->UnlinkReferrer(this);
}

void FbxPose::RemoveAt(int32_t index) {
    // Settled before the range test, so the index counts live entries and equals the slot number
    // given to EmptySlot.
    Settle();
    if (index < 0 || index >= EntryCount()) return;
    EmptySlot(index, true);
}

void FbxPose::DropNode(FbxNode& node) {
    // The node's own teardown disconnects it from "Nodes"; the other sources keep
    // their order. Slots are emptied where they are, so a scene torn down node by
    // node never shifts the entries. Reading "Nodes" again may be refused memory;
    // the slots as they stand are then emptied, every one of them still linked.
    if (mStale) {
        try {
            ResolveNodes();
        } catch (const std::bad_alloc&) {
        }
    }
    // Repeats because a node may sit in several slots; each pass marks one dead, so the search
    // ends at -1.
    for (int32_t slot = FirstSlotOf(&node); slot >= 0; slot = FirstSlotOf(&node)) EmptySlot(slot, false);
}

// --- Scene-wide searches ---

bool FbxPose::CollectPosesOfNode(int32_t filter, const FbxScene* scene, const FbxNode* node,
                                 FbxDynArray<FbxPose*>& poses, FbxDynArray<int32_t>& indices) {
    if (!scene || !node) return false;
    bool appended = false;
    for (int32_t p = 0; p < scene->GetPoseCount(); ++p) {
        FbxPose* pose = AsPose(scene->GetPose(p));
        if (!pose) continue;
        const bool passes = filter == eEveryPose || (filter == eBindPoses && pose->mKind == 'b') ||
                            (filter == eRestPoses && pose->mKind == 'r');
        if (!passes) continue;
        // One position per pose is reported, the first, even if a copied pose holds the node
        // twice.
        const int32_t index = pose->IndexOfNode(node);
        if (index < 0) continue;
        // The two arrays grow together, so a pose and its position share an index as long as both
        // came in with equal lengths. Results are appended to what the caller already had.
        poses.Append(pose);
        indices.Append(index);
        appended = true;
    }
    return appended;
}

bool FbxPose::FindBindPosesOfNode(const FbxScene* scene, const FbxNode* node, FbxDynArray<FbxPose*>& poses,
                                  FbxDynArray<int32_t>& indices) {
    return CollectPosesOfNode(eBindPoses, scene, node, poses, indices);
}

bool FbxPose::FindPosesOfNode(const FbxObjectManager* manager, const FbxNode* node,
                              FbxDynArray<FbxPose*>& poses, FbxDynArray<int32_t>& indices) {
    if (!manager) return false;
    bool appended = false;
    for (int32_t d = 0; d < manager->GetDocumentCount(); ++d) {
        // A document that is not a scene becomes null here and contributes nothing.
        if (CollectPosesOfNode(eEveryPose, AsScene(manager->GetDocumentAt(d)), node, poses, indices))
            appended = true;
    }
    return appended;
}

}  // namespace vuvuvu
