/*
 * Keeps a character's node links, its input and its control set in step with the connections made
 * to its properties. BuildPropertyTable makes a tagged property for each link that has a node
 * name; a node connected there comes in through OnConnectionEvent, which stores it with
 * AssignLink, while a direct AssignLink call can wire the property itself. The link and its node
 * both record the tie, so a change of node has to update both sides. CopyFrom leaves nodes out,
 * whereas Duplicate fills the clone's control set with cloned nodes. UpgradeVersion converts old
 * roll values along with their animation.
 */
#include "vuvuvu/rigging/FbxCharacter.h"

#include <utility>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/memory/internal/FbxUndoOnThrow.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectCloner.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/rigging/internal/FbxSameClassDuplicate.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

const FbxConstraintLayout kCharacterLayout = {FbxConstraintKind::eCharacter, {}, -1, -1};

// The link property tags: 1000 + link id.
constexpr int32_t kCharacterLinkTagBase = 1000;

// Legacy versions stored these rolls as their complement to 100.
const char* const kCharacterLegacyRolls[] = {"LeftLegRoll", "RightLegRoll", "LeftForeArmRoll",
                                             "RightForeArmRoll"};

// Guards the indexing of mLinks wherever an id comes from a caller or from a property's tag.
bool IsCharacterLinkId(FbxCharacterLinkId id) {
    return id >= 0 && id < kFbxCharacterLinkCount;
}

FbxNode* CharacterNodeOf(FbxObject* object) {
    return object && object->RuntimeClassInherits(FbxNode::ClassId) ? static_cast<FbxNode*>(object) : nullptr;
}

// The node a duplicate's control set takes in place of the original's: its clone
// in the clone map (made now when the map lists the node without one), a fresh
// clone without a map, none when the map leaves the node out.
FbxNode* CharacterNodeClone(FbxNode* node, FbxObject* container, FbxCloneMap* cloneMap) {
    if (!node) return nullptr;
    if (!cloneMap) return CharacterNodeOf(FbxObjectCloner::CloneObject(node, nullptr, container));
    FbxCloneMap::Entry* entry = cloneMap->Find(node);
    if (!entry) return nullptr;
    // The clone is kept in the map's entry, so a node that serves both an FK link and an effector
    // is cloned once and both places get the same clone.
    if (!entry->request.clone)
        entry->request.clone = node->Duplicate(entry->request.cloneType, container, cloneMap);
    return CharacterNodeOf(entry->request.clone);
}

// The object becomes the property's only source, when the owner lets it change.
void ReplaceReferenceSource(const FbxPropertyRef& property, FbxObject* object) {
    // The owner is asked before anything is disconnected, so a refusal leaves the former source in
    // place.
    if (!property.IsValid() || !property.NotifyOwnerBeforeSet()) return;
    property.DisconnectAllSources();
    if (property.ConnectSourceObject(object, 0)) {
        property.SetValueSource(FbxPropertyLocalMode::eMakeLocal);
        property.NotifyOwnerValueSet();
    }
}

// Channel 0 of the curve node and every key of its curves, flipped as the
// property's value is.
void FlipCharacterRollCurves(FbxAnimCurveNode& curveNode, FbxValueType type) {
    const FbxPropertyRef channel = curveNode.ChannelAt(0);
    if (channel.IsValid()) {
        // A number is taken from 100, so 30 becomes 70; a Bool is negated. The same step applied
        // again gives the old value back.
        if (type == FbxValueType::Number) {
            const double value = 100.0 - channel.GetDouble();
            channel.SetValueTyped(&value, FbxValueType::Number, true);
        } else {
            bool value = false;
            channel.GetValueTyped(&value, FbxValueType::Bool);
            value = !value;
            channel.SetValueTyped(&value, FbxValueType::Bool, true);
        }
    }
    const int32_t curveCount = curveNode.CountChannelCurves(0, nullptr);
    for (int32_t c = 0; c < curveCount; ++c) {
        FbxAnimCurve* curve = FbxAnimCurveNode::ChannelCurveOf(0, c, &curveNode);
        if (!curve) continue;
        const int32_t keyCount = curve->KeyCount();
        // The key changes sit between one begin and end pair for the whole curve, so nothing may
        // leave the loop without reaching EndKeyEdit.
        curve->BeginKeyEdit();
        for (int32_t key = 0; key < keyCount; ++key) {
            const float value = curve->KeyValue(key);
            // Keys are floats even for a Bool property: 0 becomes 1, and a value other than 0
            // becomes 0.
            if (type == FbxValueType::Number)
                curve->SetKeyValue(key, 100.0f - value);
            else
                curve->SetKeyValue(key, value == 0.0f ? 1.0f : 0.0f);
        }
        curve->EndKeyEdit();
    }
}

}  // namespace

// --- Link records ---

FbxCharacterLink& FbxCharacterLink::Assign(const FbxCharacterLink& other) {
    if (this == &other) return *this;
    // The name's copy is the one step that can be refused memory: it comes first,
    // so a refusal leaves this record as it was.
    FbxCharString name(other.templateName);
    node = other.node;
    templateName = std::move(name);
    translationOffset = other.translationOffset;
    rotationOffset = other.rotationOffset;
    scaleOffset = other.scaleOffset;
    parentRotationOffset = other.parentRotationOffset;
    hasRotationSpace = other.hasRotationSpace;
    rotationLimits = other.rotationLimits;
    preRotation = other.preRotation;
    postRotation = other.postRotation;
    rotationOrder = other.rotationOrder;
    axisLength = other.axisLength;
    // linkProperty is left out on purpose: it refers to the property of the character that holds
    // this record, and a record copied from another character must not replace it.
    return *this;
}

// Returns the record to neutral values, with ones for scale. The node is not told, so a caller
// whose link holds a node must first remove the node's own record. Unlike Assign, this also drops
// linkProperty, after which AssignLink has no property to wire.
void FbxCharacterLink::Reset() {
    node = nullptr;
    templateName = FbxCharString();
    translationOffset = {0.0, 0.0, 0.0, 1.0};
    rotationOffset = {0.0, 0.0, 0.0, 1.0};
    scaleOffset = {1.0, 1.0, 1.0, 1.0};
    parentRotationOffset = {0.0, 0.0, 0.0, 1.0};
    hasRotationSpace = false;
    rotationLimits = FbxTransformLimits();
    preRotation = {0.0, 0.0, 0.0, 1.0};
    postRotation = {0.0, 0.0, 0.0, 1.0};
    rotationOrder = 0;
    axisLength = 1.0;
    linkProperty = FbxPropertyRef();
}

// --- Creation ---

constinit FbxClassHandle FbxCharacter::ClassId;

FbxObject* FbxCharacter::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxCharacter>(manager, name, source);
}

FbxCharacter* FbxCharacter::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxCharacter*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxCharacter* FbxCharacter::CreateIn(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxCharacter*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

const FbxConstraintLayout& FbxCharacter::Layout() const {
    return kCharacterLayout;
}

void FbxCharacter::DeclareProperties(bool firstInstance) {
    FbxConstraint::DeclareProperties(firstInstance);
    DeclareSettings(firstInstance);
}

void FbxCharacter::BuildPropertyTable(const FbxObject* source) {
    FbxConstraint::BuildPropertyTable(source);
    mVersion = kVersion;
    // The reset has to come before the loop below, because it would wipe the linkProperty stored
    // there.
    for (FbxCharacterLink& link : mLinks) link.Reset();
    mControlSet = FbxMakeOwned<FbxCharacterControlSet>(*this);
    const FbxDataTypeRef objectType = FbxObjectDataType;
    for (FbxCharacterLinkId id = 0; id < kFbxCharacterLinkCount; ++id) {
        const char* nodeName = nullptr;
        // An id without a node name gets no property. Its linkProperty stays invalid from the
        // reset, which is why AssignLink checks validity before wiring.
        if (!LinkNodeName(id, nodeName)) continue;
        // The property is named after the node with "Link" added, so a node name of "Hips" would
        // give "HipsLink".
        FbxCharString name(nodeName);
        name.AppendString(FbxCharString("Link"));
        const FbxPropertyRef property =
            FbxPropertyRef::CreateDynamic(this, objectType, name.Text(), "", true, nullptr);
        // The tag lets OnConnectionEvent find the link from the property alone: id 5 is tagged
        // 1005, and 1005 less 1000 is 5 again.
        property.SetUserTag(kCharacterLinkTagBase + id);
        mLinks[id].linkProperty = property;
    }
}

void FbxCharacter::ListTypeFlags(FbxTextList& flags) const {
    FbxObject::ListTypeFlags(flags);
    flags.Add("Character", 0);
}

FbxPropertyRef FbxCharacter::SettingAt(int32_t row) const {
    if (row < 0 || row >= kPropertyCount) return {};
    return mSettings[row];
}

// --- Links ---

FbxCharacterLink* FbxCharacter::LinkRecordAt(FbxCharacterLinkId id) {
    // Null for an id out of range. A node written straight through this pointer gets no record of
    // the link, so a change of node belongs in AssignLink.
    return IsCharacterLinkId(id) ? &mLinks[id] : nullptr;
}

const FbxCharacterLink* FbxCharacter::LinkRecordAt(FbxCharacterLinkId id) const {
    return IsCharacterLinkId(id) ? &mLinks[id] : nullptr;
}

// With a null out this just tells whether the link is set. On false, out is left untouched.
bool FbxCharacter::CopyLink(FbxCharacterLinkId id, FbxCharacterLink* out) const {
    if (!IsCharacterLinkId(id) || !mLinks[id].IsSet()) return false;
    if (out) out->Assign(mLinks[id]);
    return true;
}

// With rewire the link's property is connected to the new node as well. Without it only the two
// records change, which is what a caller needs when the connection itself caused the call.
bool FbxCharacter::AssignLink(FbxCharacterLinkId id, const FbxCharacterLink& record, bool rewire) {
    if (!IsCharacterLinkId(id)) return false;
    FbxCharacterLink& link = mLinks[id];
    const auto kind = int32_t(FbxCharacterLinkKind::eCharacterLink);
    // The new node's record of the link and the copy of the fields may each be
    // refused memory, so both come before the old node lets go: a refusal leaves
    // the place and its node agreeing, as they were. Letting go needs no memory.
    // The record may be this very link, or name the node the place already holds.
    FbxNode* const former = link.node;
    FbxNode* const node = record.node;
    if (node) node->AddCharacterLink(this, kind, id, 0);
    {
        // If the copy throws, the record just added to the new node is taken back. The inner
        // braces end the guard right after the copy, so it does not reach over the steps that
        // follow.
        const FbxUndoOnThrow unlink([&] {
            if (node) node->RemoveCharacterLink(this, kind, id, 0);
        });
        link.Assign(record);
    }
    if (former) former->RemoveCharacterLink(this, kind, id, 0);
    if (rewire && link.linkProperty.IsValid()) {
        const FbxPropertyRef property = link.linkProperty;
        // Connection changes on this property come back to OnConnectionEvent: a disconnect clears
        // link.node, and the connect below stores it again with rewire false, which keeps the two
        // from calling each other endlessly. That is why the local node is connected here and not
        // link.node. A null node leaves the property without a source.
        property.DisconnectAllSources();
        if (node) property.ConnectSourceObject(node, 0);
    }
    return true;
}

FbxPropertyRef FbxCharacter::GetCharacterLinkProperty() const {
    return mLinks[kFbxCharacterReferenceLink].linkProperty;
}

// Clears this side only and does not call back into the node. Kinds other than a character link
// belong to the control set, which may already be gone during teardown.
void FbxCharacter::DropLinkedNode(FbxCharacterLinkKind kind, int32_t id, int32_t subIndex, FbxNode& node) {
    if (kind != FbxCharacterLinkKind::eCharacterLink) {
        if (mControlSet) mControlSet->DropLinkedNode(kind, id, subIndex, node);
        return;
    }
    // The comparison protects a link that has since taken another node.
    if (IsCharacterLinkId(id) && mLinks[id].node == &node) mLinks[id].node = nullptr;
}

// --- Input ---

FbxObject* FbxCharacter::SourceObject() const {
    return mSettings[eSourceObject].GetSourceAt(0);
}

// Judges the input by the class of the first source of eSourceObject, not by a stored kind. No
// source, or one of another class, counts as eNone.
FbxCharacterInput FbxCharacter::InputKind() const {
    const FbxPropertyRef& property = mSettings[eSourceObject];
    property.NotifyOwnerBeforeGet();
    const FbxObject* input = property.GetSourceAt(0);
    if (!input) return FbxCharacterInput::eNone;
    if (input->IsA(ClassId)) return FbxCharacterInput::eCharacter;
    if (input->IsA(FbxControlSetPlug::ClassId)) return FbxCharacterInput::eControlSet;
    return FbxCharacterInput::eNone;
}

// The object goes into two settings: eSourceObject, which InputKind reads, and the one for its own
// kind. A kind that does not match the object's class changes nothing.
void FbxCharacter::ConnectInput(FbxCharacterInput kind, FbxObject* object) {
    if (!object) return;
    if (kind == FbxCharacterInput::eCharacter && object->IsA(ClassId)) {
        ReplaceReferenceSource(mSettings[eSourceObject], object);
        ReplaceReferenceSource(mSettings[eCharacter], object);
    } else if (kind == FbxCharacterInput::eControlSet && object->IsA(FbxControlSetPlug::ClassId)) {
        ReplaceReferenceSource(mSettings[eSourceObject], object);
        ReplaceReferenceSource(mSettings[eControlSet], object);
    }
}

bool FbxCharacter::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    // Only events where this object is on the receiving side and both ends are known are handled
    // here; the rest go straight to the base.
    if (event.kind != FbxConnectionEventKind::eOfDestination || !event.source || !event.destination)
        return FbxConstraint::OnConnectionEvent(event);
    const FbxPropertyRef root = RootProperty();
    if (event.destination->IsSameAs(root)) {
        // A source already connected to the root is refused at the asking stage, before a second
        // connection exists.
        if (event.type == FbxConnectionEventType::eAskConnect && root.HasSource(*event.source)) return false;
        FbxObject* source = event.source->GetOwner();
        const bool fromRoot = source && event.source->GetId() == 0;
        if (event.type == FbxConnectionEventType::eConnected && fromRoot) {
            if (source->IsA(FbxControlSetPlug::ClassId)) {
                // The control set takes over the plug's content before the plug is recorded as the
                // input.
                if (mControlSet) mControlSet->FromPlug(static_cast<const FbxControlSetPlug&>(*source));
                ConnectInput(FbxCharacterInput::eControlSet, source);
            } else if (source->IsA(ClassId))
                ConnectInput(FbxCharacterInput::eCharacter, source);
        }
    } else if (event.destination->GetOwner() == this && event.source->GetId() == 0) {
        FbxNode* node = CharacterNodeOf(event.source->GetOwner());
        // Reverses the tag given in BuildPropertyTable. A property with another tag falls outside
        // the id range, for example 0 gives -1000, and is passed over.
        const FbxCharacterLinkId id = event.destination->GetUserTag() - kCharacterLinkTagBase;
        if (node && IsCharacterLinkId(id)) {
            if (event.type == FbxConnectionEventType::eConnected) {
                // Works on a copy so that the offsets and limits stay while the node changes, and
                // so that AssignLink still finds the former node in the link and can release it.
                // The connection exists already, hence no rewiring.
                FbxCharacterLink copy(mLinks[id]);
                copy.node = node;
                AssignLink(id, copy, false);
            } else if (event.type == FbxConnectionEventType::eDisconnecting) {
                // Letting go needs no memory: a node's teardown comes this way.
                FbxCharacterLink& link = mLinks[id];
                if (link.node)
                    link.node->RemoveCharacterLink(this, int32_t(FbxCharacterLinkKind::eCharacterLink), id,
                                                   0);
                // Only the node goes; the link's offsets, limits and template name stay for a
                // later connection.
                link.node = nullptr;
            }
        }
    }
    return FbxConstraint::OnConnectionEvent(event);
}

// --- Version ---

void FbxCharacter::UpgradeVersion() {
    if (mVersion < kFirstCurrentVersion) {
        for (const char* roll : kCharacterLegacyRolls)
            FlipLegacyRollProperty(RootProperty().FindChildByName(roll, FbxNameMatch::eExact));
    }
    // Flipping is its own inverse, so the version must stop reading as old here, or another call
    // would turn the rolls back.
    mVersion = kVersion;
}

// Flips whatever the version is, unlike UpgradeVersion. Given a version below
// kFirstCurrentVersion, a roll of 30 becomes 70 here, and a later UpgradeVersion brings it back to
// 30.
void FbxCharacter::SetVersionFlipped(int32_t version) {
    mVersion = version;
    for (const char* roll : kCharacterLegacyRolls)
        FlipLegacyRollProperty(RootProperty().FindChildByName(roll, FbxNameMatch::eExact));
}

void FbxCharacter::FlipLegacyRollProperty(const FbxPropertyRef& property) {
    if (!property.IsValid()) return;
    // The type is read once and also decides how the curve keys are flipped, so that value and
    // animation change alike. Other types leave both untouched.
    const FbxValueType type = property.GetValueType();
    if (type == FbxValueType::Number) {
        const double value = 100.0 - property.GetDouble();
        property.SetValueTyped(&value, FbxValueType::Number, true);
    } else if (type == FbxValueType::Bool) {
        bool value = false;
        property.GetValueTyped(&value, FbxValueType::Bool);
        value = !value;
        property.SetValueTyped(&value, FbxValueType::Bool, true);
    } else {
        return;
    }
    const FbxObject* scene = GetScene();
    // Without a scene there are no animation stacks to search, and the property's own value is all
    // that changes.
    if (!scene) return;
    const int32_t stackCount = FbxCountSourcesOfClass(*scene, FbxAnimStack::ClassId);
    for (int32_t s = 0; s < stackCount; ++s) {
        const FbxObject* stack = FbxSourceOfClassAt(*scene, FbxAnimStack::ClassId, s);
        const int32_t layerCount = stack ? FbxAnimStack::CountLayers(stack) : 0;
        // A property can have a curve node on each layer, so the search covers the layers of every
        // stack; flipping just the first would leave the others on the old scale.
        for (int32_t l = 0; l < layerCount; ++l) {
            FbxObject* layer = FbxSourceOfClassAt(*stack, FbxAnimLayer::ClassId, l);
            FbxObject* found = layer ? property.FindCurveNode(layer, false) : nullptr;
            if (found && found->RuntimeClassInherits(FbxAnimCurveNode::ClassId))
                FlipCharacterRollCurves(*static_cast<FbxAnimCurveNode*>(found), type);
        }
    }
}

// --- Copies ---

FbxObject& FbxCharacter::CopyFrom(const FbxObject& other) {
    // An object of another class is refused before the cast below, and nothing is copied.
    if (!SameClassAs(other)) return *this;
    FbxConstraint::CopyFrom(other);
    const auto& character = static_cast<const FbxCharacter&>(other);
    for (FbxCharacterLinkId id = 0; id < kFbxCharacterLinkCount; ++id) {
        // A link unset in the source is skipped, so this character's own link there stays as it
        // was.
        if (!character.mLinks[id].IsSet()) continue;
        FbxCharacterLink copy(character.mLinks[id]);
        // The copy takes the offsets and limits but not the node, which belongs to the other
        // character's links. Rewiring with a null node also leaves the link's property without a
        // source.
        copy.node = nullptr;
        AssignLink(id, copy, true);
    }
    if (mControlSet && character.mControlSet) CopyControlSetFrom(*character.mControlSet);
    return *this;
}

// Both control sets must exist, which CopyFrom checks. FK links that are not set in the other are
// left as they are here.
void FbxCharacter::CopyControlSetFrom(const FbxCharacterControlSet& other) {
    FbxCharacterControlSet& controlSet = *mControlSet;
    controlSet.SetControlSetType(other.ControlSetType());
    controlSet.SetUseAxis(other.UseAxis());
    controlSet.SetLockTransform(other.LockTransform());
    controlSet.SetLockPick(other.LockPick());
    // Names without nodes; effectors that had a node come back reset.
    FbxNamedObjectRef link;
    for (int32_t id = 0; id < FbxCharacterControlSet::kFkLinkCount; ++id) {
        if (!other.CopyFkLink(id, &link)) continue;
        link.node = nullptr;
        controlSet.AssignFkLink(id, link);
    }
    for (int32_t id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id) {
        // The null asks only whether the effector is set; its values are not wanted, since a
        // default effector is assigned.
        if (other.CopyEffector(id, nullptr)) controlSet.AssignEffector(id, FbxCharacterEffector());
    }
}

FbxObject* FbxCharacter::Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const {
    // Other clone types are left to the base; the control set is carried over here for same-class
    // clones alone.
    if (type != CloneType::eSameClass) return FbxConstraint::Duplicate(type, container, cloneMap);
    // A clone the map holds already keeps its control set as it is.
    FbxObject* held = cloneMap ? cloneMap->CloneOf(this) : nullptr;
    if (held && held->IsA(ClassId)) return held;
    FbxObject* made = FbxDuplicateSameClass(*this, container, cloneMap);
    if (!made) return nullptr;
    auto* clone = static_cast<FbxCharacter*>(made);
    // Comes after the clone is made, because it fills the control set that the clone has by then.
    if (mControlSet && clone->mControlSet) DuplicateControlSetInto(*clone, container, cloneMap);
    return clone;
}

// Writes the original's control set into the clone's, with each node replaced through
// CharacterNodeClone. A node the map leaves out becomes null, while the rest of its link or
// effector is still assigned.
void FbxCharacter::DuplicateControlSetInto(FbxCharacter& clone, FbxObject* container,
                                           FbxCloneMap* cloneMap) const {
    const FbxCharacterControlSet& controlSet = *mControlSet;
    FbxCharacterControlSet& cloned = *clone.mControlSet;
    FbxNamedObjectRef link;
    for (int32_t id = 0; id < FbxCharacterControlSet::kFkLinkCount; ++id) {
        if (!controlSet.CopyFkLink(id, &link)) continue;
        link.node = CharacterNodeClone(link.node, container, cloneMap);
        cloned.AssignFkLink(id, link);
    }
    FbxCharacterEffector effector;
    for (int32_t id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id) {
        if (controlSet.CopyEffector(id, &effector)) {
            effector.node = CharacterNodeClone(effector.node, container, cloneMap);
            cloned.AssignEffector(id, effector);
        }
        // Auxiliary effectors count from 1, and the effector's own node is dealt with above. They
        // are looked at even when the effector itself is not set.
        for (int32_t sub = 1; sub <= FbxCharacterControlSet::kAuxEffectorCount; ++sub) {
            FbxNode* node = nullptr;
            if (controlSet.AuxEffectorNode(id, node, sub))
                cloned.AssignAuxEffector(id, CharacterNodeClone(node, container, cloneMap), sub);
        }
    }
}

// --- Teardown ---

void FbxCharacter::Reset() {
    SetName("");
    for (FbxCharacterLinkId id = 0; id < kFbxCharacterLinkCount; ++id) {
        FbxCharacterLink& link = mLinks[id];
        // The node has to drop its record first, since link.Reset forgets which node it was.
        if (link.node)
            link.node->RemoveCharacterLink(this, int32_t(FbxCharacterLinkKind::eCharacterLink), id, 0);
        link.Reset();
    }
    if (mControlSet) mControlSet->Reset();
}

void FbxCharacter::TearDown(bool recursive) {
    // The links and the control set let go while the object is still whole, before the base is
    // torn down. From here on mControlSet is null, so code that connection events or nodes can
    // still reach has to test it, as DropLinkedNode and OnConnectionEvent do.
    Reset();
    mControlSet.reset();
    FbxConstraint::TearDown(recursive);
}

}  // namespace vuvuvu
