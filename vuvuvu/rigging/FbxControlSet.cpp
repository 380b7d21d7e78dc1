/*
 * Keeps which node plays each FK link, effector and auxiliary effector of a character, in fixed
 * arrays indexed by id. The Assign methods change a place and the matching record on the node
 * together, through Record and Unrecord, so that a node being torn down can be traced back to its
 * places through DropLinkedNode. Reset empties the set and runs both on destruction and at the
 * start of FromPlug. FromPlug and ToPlug translate between the arrays and a plug's connections,
 * finding the id of each property from its user tag.
 */
#include "vuvuvu/rigging/FbxControlSet.h"

#include <cstring>
#include <utility>

#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

// Also the names of a plug's effector properties.
constexpr const char* kEffectorNames[FbxCharacterControlSet::kEffectorCount] = {
    "HipsEffector",
    "LeftAnkleEffector",
    "RightAnkleEffector",
    "LeftWristEffector",
    "RightWristEffector",
    "LeftKneeEffector",
    "RightKneeEffector",
    "LeftElbowEffector",
    "RightElbowEffector",
    "ChestOriginEffector",
    "ChestEndEffector",
    "LeftFootEffector",
    "RightFootEffector",
    "LeftShoulderEffector",
    "RightShoulderEffector",
    "HeadEffector",
    "LeftHipEffector",
    "RightHipEffector",
    "LeftHandEffector",
    "RightHandEffector",
    "LeftHandThumbEffector",
    "LeftHandIndexEffector",
    "LeftHandMiddleEffector",
    "LeftHandRingEffector",
    "LeftHandPinkyEffector",
    "LeftHandExtraFingerEffector",
    "RightHandThumbEffector",
    "RightHandIndexEffector",
    "RightHandMiddleEffector",
    "RightHandRingEffector",
    "RightHandPinkyEffector",
    "RightHandExtraFingerEffector",
    "LeftFootThumbEffector",
    "LeftFootIndexEffector",
    "LeftFootMiddleEffector",
    "LeftFootRingEffector",
    "LeftFootPinkyEffector",
    "LeftFootExtraFingerEffector",
    "RightFootThumbEffector",
    "RightFootIndexEffector",
    "RightFootMiddleEffector",
    "RightFootRingEffector",
    "RightFootPinkyEffector",
    "RightFootExtraFingerEffector",
};

bool IsFkLinkId(int32_t id) {
    return id >= 0 && id < FbxCharacterControlSet::kFkLinkCount;
}

bool IsEffectorId(int32_t id) {
    return id >= 0 && id < FbxCharacterControlSet::kEffectorCount;
}

// Callers number auxiliary effectors from 1 to 14, while the array and the node records count from
// 0 to 13. Sub-index 3, for example, is slot 2 and is recorded as 2.
bool IsAuxSubIndex(int32_t subIndex) {
    return subIndex >= 1 && subIndex <= FbxCharacterControlSet::kAuxEffectorCount;
}

// The value starts at 0, so a read that writes nothing gives the first item of the enum.
int32_t ReadEnumValue(const FbxPropertyRef& property) {
    int32_t value = 0;
    property.GetValueTyped(&value, FbxValueType::Enum);
    return value;
}

bool ReadBoolValue(const FbxPropertyRef& property) {
    bool value = false;
    property.GetValueTyped(&value, FbxValueType::Bool);
    return value;
}

}  // namespace

// The member initialisers have already put the effectors at their plain defaults, which
// SetDefaultSwitches relies on, as it only turns switches on.
FbxCharacterControlSet::FbxCharacterControlSet(FbxObject& character) : mCharacter(character) {
    SetDefaultSwitches();
}

// Nodes are not owned and may outlive the set, so their records are withdrawn here; one left
// behind would still name this character for a place that no longer exists.
FbxCharacterControlSet::~FbxCharacterControlSet() {
    Reset();
}

// A null node is accepted and ignored, which lets the Assign methods call Record and Unrecord
// without checking whether the old or the new place is empty.
void FbxCharacterControlSet::Record(FbxNode* node, FbxCharacterLinkKind kind, int32_t id, int32_t subIndex) {
    if (node) node->AddCharacterLink(&mCharacter, int32_t(kind), id, subIndex);
}

void FbxCharacterControlSet::Unrecord(FbxNode* node, FbxCharacterLinkKind kind, int32_t id,
                                      int32_t subIndex) {
    if (node) node->RemoveCharacterLink(&mCharacter, int32_t(kind), id, subIndex);
}

// --- FK links ---

bool FbxCharacterControlSet::CopyFkLink(int32_t id, FbxNamedObjectRef* out) const {
    if (!IsFkLinkId(id)) return false;
    const FbxNamedObjectRef& link = mFkLinks[id];
    // A link holding only a template name counts as set, so a true answer does not promise a node
    // in the copy.
    if (!link.node && link.templateName.IsEmpty()) return false;
    if (out) *out = link;
    return true;
}

bool FbxCharacterControlSet::AssignFkLink(int32_t id, const FbxNamedObjectRef& link) {
    if (!IsFkLinkId(id)) return false;
    FbxNamedObjectRef& entry = mFkLinks[id];
    FbxNode* const former = entry.node;
    // Clearing withdraws the former node's record, then drops node and name together. A link with
    // a name but no node is not empty and takes the longer path below.
    if (!link.node && link.templateName.IsEmpty()) {
        Unrecord(former, FbxCharacterLinkKind::eFkLink, id, 0);
        entry = FbxNamedObjectRef();
        return true;
    }
    // What may be refused memory comes before the former node lets go, so a
    // refusal leaves the place and its node agreeing. The link may be this very
    // entry, or name the node it already holds.
    FbxCharString name(link.templateName);
    FbxNode* const node = link.node;
    Record(node, FbxCharacterLinkKind::eFkLink, id, 0);
    Unrecord(former, FbxCharacterLinkKind::eFkLink, id, 0);
    entry.node = node;
    entry.templateName = std::move(name);
    return true;
}

// --- Effectors ---

bool FbxCharacterControlSet::CopyEffector(int32_t id, FbxCharacterEffector* out) const {
    if (!IsEffectorId(id) || !mEffectors[id].node) return false;
    if (out) *out = mEffectors[id];
    return true;
}

// Unlike CopyEffector, this also answers for an effector without a node, so its switches can still
// be read. The pointer leads into the set's own array and shows later changes.
const FbxCharacterEffector* FbxCharacterControlSet::EffectorAt(int32_t id) const {
    return IsEffectorId(id) ? &mEffectors[id] : nullptr;
}

bool FbxCharacterControlSet::AssignEffector(int32_t id, const FbxCharacterEffector& effector) {
    if (!IsEffectorId(id)) return false;
    FbxCharacterEffector& entry = mEffectors[id];
    // The new node's record first: a refusal leaves the effector as it was.
    Record(effector.node, FbxCharacterLinkKind::eIkEffector, id, 0);
    Unrecord(entry.node, FbxCharacterLinkKind::eIkEffector, id, 0);
    // Without a node the entry takes the struct's defaults, not those of SetDefaultSwitches:
    // clearing effector 0 this way leaves its translation and rotation off, while Reset turns them
    // on.
    entry = effector.node ? effector : FbxCharacterEffector();
    return true;
}

// On a false answer node is left untouched, so the caller's earlier value stays in it.
bool FbxCharacterControlSet::AuxEffectorNode(int32_t id, FbxNode*& node, int32_t subIndex) const {
    if (!IsEffectorId(id) || !IsAuxSubIndex(subIndex)) return false;
    FbxNode* held = mAuxEffectors[id][subIndex - 1];
    if (!held) return false;
    node = held;
    return true;
}

bool FbxCharacterControlSet::AssignAuxEffector(int32_t id, FbxNode* node, int32_t subIndex) {
    if (!IsEffectorId(id) || !IsAuxSubIndex(subIndex)) return false;
    FbxNode*& slot = mAuxEffectors[id][subIndex - 1];
    // The new node's record first: a refusal leaves the slot as it was.
    Record(node, FbxCharacterLinkKind::eAuxEffector, id, subIndex - 1);
    Unrecord(slot, FbxCharacterLinkKind::eAuxEffector, id, subIndex - 1);
    slot = node;
    return true;
}

const char* FbxCharacterControlSet::EffectorName(int32_t id) {
    return IsEffectorId(id) ? kEffectorNames[id] : nullptr;
}

// A linear search over the 44 names; the index of the match is the id, so the order of the table
// must follow the effector ids.
int32_t FbxCharacterControlSet::EffectorIdOfName(const char* name) {
    if (!name) return -1;
    for (int32_t id = 0; id < kEffectorCount; ++id) {
        if (std::strcmp(kEffectorNames[id], name) == 0) return id;
    }
    return -1;
}

// --- Whole set ---

void FbxCharacterControlSet::SetDefaultSwitches() {
    mEffectors[0].translationActive = mEffectors[0].rotationActive = true;
    for (int32_t id : {1, 2}) {
        FbxCharacterEffector& ankle = mEffectors[id];
        ankle.translationActive = ankle.rotationActive = true;
        ankle.candidateTranslationActive = ankle.candidateRotationActive = true;
    }
    for (int32_t id : {3, 4})
        mEffectors[id].translationActive = mEffectors[id].candidateTranslationActive = true;
}

void FbxCharacterControlSet::Reset() {
    mType = FbxControlSetType::eNode;
    mLockTransform = false;
    mLockPick = false;
    for (int32_t id = 0; id < kFkLinkCount; ++id) {
        FbxNamedObjectRef& link = mFkLinks[id];
        // A link without a node has no record to withdraw, so an entry with only a template name
        // is passed over and keeps it.
        if (!link.node) continue;
        Unrecord(link.node, FbxCharacterLinkKind::eFkLink, id, 0);
        link = FbxNamedObjectRef();
    }
    for (int32_t id = 0; id < kEffectorCount; ++id) {
        Unrecord(mEffectors[id].node, FbxCharacterLinkKind::eIkEffector, id, 0);
        mEffectors[id] = FbxCharacterEffector();
        for (int32_t sub = 0; sub < kAuxEffectorCount; ++sub) {
            // The loop index is the zero-based number that AssignAuxEffector recorded, so it is
            // passed on without subtracting 1.
            Unrecord(mAuxEffectors[id][sub], FbxCharacterLinkKind::eAuxEffector, id, sub);
            mAuxEffectors[id][sub] = nullptr;
        }
    }
    // Has to follow the loop, which puts each effector back to the struct's defaults and would
    // wipe these switches.
    SetDefaultSwitches();
}

// Clears a place only if it still holds this very node, so a place given to another node is not
// emptied. Just the pointer goes: a link's template name and an effector's switches stay.
void FbxCharacterControlSet::DropLinkedNode(FbxCharacterLinkKind kind, int32_t id, int32_t subIndex,
                                            FbxNode& node) {
    // The node has dropped its record already; only the place is cleared.
    switch (kind) {
        case FbxCharacterLinkKind::eFkLink:
            if (IsFkLinkId(id) && mFkLinks[id].node == &node) mFkLinks[id].node = nullptr;
            break;
        case FbxCharacterLinkKind::eIkEffector:
            if (IsEffectorId(id) && mEffectors[id].node == &node) mEffectors[id].node = nullptr;
            break;
        case FbxCharacterLinkKind::eAuxEffector:
            // The sub-index comes from the node's record and counts from 0, so it is checked
            // against 0 to 13 and not with IsAuxSubIndex.
            if (IsEffectorId(id) && subIndex >= 0 && subIndex < kAuxEffectorCount &&
                mAuxEffectors[id][subIndex] == &node)
                mAuxEffectors[id][subIndex] = nullptr;
            break;
        case FbxCharacterLinkKind::eCharacterLink:
            break;
    }
}

// --- Plugs ---

void FbxCharacterControlSet::FromPlug(const FbxControlSetPlug& plug) {
    // Lets go of the nodes held so far, so places the plug has no property for do not keep nodes
    // from before.
    Reset();
    mType = FbxControlSetType(ReadEnumValue(plug.ControlSetType()));
    mUseAxis = ReadBoolValue(plug.UseAxis());
    const FbxFilterHandle nodes = FbxObjectFilter::ForClass(FbxNode::ClassId);
    for (int32_t i = 0; i < plug.LinkPropertyCount(); ++i) {
        const FbxPropertyRef property = plug.LinkPropertyAt(i);
        // The tag is the id plus kTagBase: a tag of kTagBase + 5 stands for link 5. Tags below the
        // base are skipped here, and ids past the last link are refused by AssignFkLink.
        const int32_t id = property.GetUserTag() - FbxControlSetPlug::kTagBase;
        if (id < 0) continue;
        FbxNamedObjectRef link;
        link.node = static_cast<FbxNode*>(property.GetSourceObject(nodes, 0));
        // A property without source clears the link.
        AssignFkLink(id, link);
    }
    for (int32_t i = 0; i < plug.EffectorPropertyCount(); ++i) {
        const FbxPropertyRef property = plug.EffectorPropertyAt(i);
        const int32_t id = property.GetUserTag() - FbxControlSetPlug::kTagBase;
        const int32_t sources = property.GetSourceCount();
        for (int32_t j = 0; j < sources; ++j) {
            auto* node = static_cast<FbxNode*>(property.GetSourceObject(nodes, j));
            // The order of the sources decides their role. With sources A, B and C, A becomes the
            // effector, and B and C its auxiliary effectors 1 and 2; a source past number 14 is
            // refused by AssignAuxEffector.
            if (j == 0) {
                FbxCharacterEffector effector;
                effector.node = node;
                AssignEffector(id, effector);
            } else {
                AssignAuxEffector(id, node, j);
            }
        }
    }
}

void FbxCharacterControlSet::ToPlug(FbxControlSetPlug& plug) const {
    const int32_t type = int32_t(mType);
    plug.ControlSetType().SetValueTyped(&type, FbxValueType::Enum, false);
    plug.UseAxis().SetValueTyped(&mUseAxis, FbxValueType::Bool, false);
    for (int32_t i = 0; i < plug.LinkPropertyCount(); ++i) {
        const FbxPropertyRef property = plug.LinkPropertyAt(i);
        // Old sources go first, so writing to the same plug again does not pile up connections,
        // and a link without a node ends with none.
        property.DisconnectAllSourceObjects();
        const int32_t id = property.GetUserTag() - FbxControlSetPlug::kTagBase;
        if (IsFkLinkId(id) && mFkLinks[id].node) property.ConnectSourceObject(mFkLinks[id].node, 0);
    }
    for (int32_t i = 0; i < plug.EffectorPropertyCount(); ++i) {
        const FbxPropertyRef property = plug.EffectorPropertyAt(i);
        property.DisconnectAllSourceObjects();
        const int32_t id = property.GetUserTag() - FbxControlSetPlug::kTagBase;
        if (!IsEffectorId(id)) continue;
        // The effector's own node is connected ahead of the auxiliary ones because FromPlug takes
        // the first source as the effector.
        if (mEffectors[id].node) property.ConnectSourceObject(mEffectors[id].node, 0);
        for (FbxNode* aux : mAuxEffectors[id]) {
            if (aux) property.ConnectSourceObject(aux, 0);
        }
    }
}

}  // namespace vuvuvu
