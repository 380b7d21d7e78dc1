#include "vuvuvu/scenegraph/FbxNode.h"

#include <cassert>
#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxCharacterLinkOwner.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"
#include "vuvuvu/scenegraph/FbxNodeReferrer.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxOpticalReference.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"
#include "vuvuvu/scenegraph/internal/FbxNodeLinks.h"
#include "vuvuvu/scenegraph/internal/FbxPointerSet.h"

namespace vuvuvu {

constinit FbxClassHandle FbxNode::ClassId;

namespace {

FbxFilterHandle NodeFilter() {
    return FbxObjectFilter::ForClass(FbxNode::ClassId);
}

FbxFilterHandle AttributeFilter() {
    return FbxObjectFilter::ForClass(FbxNodeAttribute::ClassId);
}

// Materials belong to a subsystem above this one; their class is known here by
// name, and without it a node simply has no materials.
FbxFilterHandle MaterialFilter() {
    return FbxObjectFilter::ForClass(FbxUpper().surfaceMaterial.Get());
}

FbxNode* AsNode(FbxObject* object) {
    return object && object->RuntimeClassInherits(FbxNode::ClassId) ? static_cast<FbxNode*>(object) : nullptr;
}

// One side of the search for a loop: the nodes still to visit and those seen.
struct NodeWalk {
    FbxPointerSet visited;
    FbxDynArray<const FbxNode*> pending;
};

// Visits one node of the walk; true once `target` is reached. `up` follows parent
// links, otherwise child links.
bool StepNodeWalk(NodeWalk& walk, const FbxNode* target, bool up, const FbxNodeLinks& links) {
    const FbxNode* node = walk.pending[walk.pending.Count() - 1];
    walk.pending.RemoveAt(walk.pending.Count() - 1);
    if (node == target) return true;
    if (!walk.visited.Insert(node)) return false;
    const int32_t count = up ? links.ParentCount(node) : links.ChildCount(node);
    for (int32_t i = 0; i < count; ++i)
        walk.pending.Append(up ? links.Parent(node, i) : links.Child(node, i));
    return false;
}

// The search for a loop once both sides have links. The walk up from the parent
// and the walk down from the child take turns and the first to run out answers, so
// a link costs the smaller of the two sides: a deep hierarchy linked in any order
// does not walk its whole depth for every link. Out of line: most links end before
// it, at a child without children, and need not pay for its frame.
[[gnu::noinline]] bool SearchLoop(const FbxNode* parent, const FbxNode* child, const FbxNodeLinks& links) {
    NodeWalk up, down;
    up.pending.Append(parent);
    down.pending.Append(child);
    while (up.pending.Count() > 0 && down.pending.Count() > 0) {
        if (StepNodeWalk(up, child, true, links) || StepNodeWalk(down, parent, false, links)) return true;
    }
    return false;
}

// Whether making child a child of parent would close a loop: child is parent
// itself or one of its ancestors, along any of their parent links.
bool WouldMakeCycle(const FbxNode* parent, const FbxNode* child, const FbxNodeLinks& links) {
    if (parent == child) return true;
    if (links.ChildCount(child) == 0 || links.ParentCount(parent) == 0) return false;
    return SearchLoop(parent, child, links);
}

// Whether the node, the destination's owner, refuses a child root that would
// close a loop. Out of line: most asks a node hears are its own to join another,
// which the caller tells apart by the destination's owner alone.
[[gnu::noinline]] bool ClosesLoopAsParent(const FbxNode& parent, const FbxPropertyConnectionEvent& event) {
    const FbxNode* child = AsNode(event.source->GetOwner());
    if (!child) return false;
    // AddChild asked the same of a child it links: it mostly has none still.
    const FbxNodeLinks links;
    if (child != &parent && links.AskedChildless(child)) return false;
    return WouldMakeCycle(&parent, child, links);
}

// A fact of the class template kept with the declared ids (FbxDeclaredIds::templateFacts):
// its visibility reads 1 for a fresh instance.
constexpr uint32_t kTemplateVisible = 1;

[[maybe_unused]] bool PivotSetsFresh(const FbxNode& node) {
    const FbxNodePivotSets& sets = node.PivotSets();
    for (const auto set : {FbxNodePivotSets::SourceSet, FbxNodePivotSets::DestinationSet}) {
        if (!sets.IsUnchanged(set) || sets.PivotState(set) != FbxNodePivotSets::SetInactive) return false;
    }
    return true;
}

void SetErrorStatus(FbxErrorState* status, int32_t code, const char* message = nullptr) {
    if (status == nullptr) return;
    if (message != nullptr) {
        status->SetCodeAndMessage(code, "%s", message);
    } else {
        status->SetCodeDefault(code);
    }
}

}  // namespace

// --- Creation and lifetime ---

FbxNode::FbxNode(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

FbxNode::~FbxNode() = default;

FbxObject* FbxNode::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxNode>(manager, name, source);
}

FbxNode* FbxNode::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxNode*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxNode* FbxNode::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxNode*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxNode::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mCullingMode = eCullingOff;
    mLegacyModelVersion = false;
    mShadingMode = eHardShading;
    if (source == nullptr) {
        // Only the allocator builds the table, on a node just constructed: its pivot
        // sets are clear and no evaluator holds it, so resetting them changes nothing.
        assert(PivotSetsFresh(*this));
        // The class template says visible unless someone changed it there, and a
        // node that hears no events yet learns nothing from a write that stores
        // nothing: one look at the template spares the write. The answer goes with
        // the ids the template keeps, so the nodes that take them need no look.
        const double visible = 1.0;
        const FbxPropertyTable* table = GetPropertyTable();
        FbxDeclaredIds* declared = mDeclaredIds.get();
        if (HasObjectFlags(eInitialized) || !table || !declared) {
            SetVisible(true);
        } else if (!(declared->templateFacts & kTemplateVisible)) {
            if (table->InheritsEqualValue(Visibility.GetId(), &visible, FbxValueType::Number)) {
                declared->templateFacts |= kTemplateVisible;
            } else {
                SetVisible(true);
            }
        }
    }
    mShadingMode = eLightShading;
}

void FbxNode::TearDown(bool recursive) {
    const bool bulk = GetManager() && GetManager()->GetBulkDestroyMode();
    if (recursive && !bulk) DestroyDescendantsBottomUp();
    // Most nodes have no child names kept and were never held outside their
    // connections. A names block left empty goes with the node.
    if (!mChildNames.IsEmpty() || !mEvaluatorLinks.IsNull() || !mCharacterLinks.IsNull() ||
        !mReferrers.IsNull())
        DropOutsideHolders();
    FbxObject::TearDown(recursive);
}

// Out of line: the common teardown then keeps no registers for these loops.
[[gnu::noinline]] void FbxNode::DropOutsideHolders() {
    mChildNames.Clear();
    // An evaluator's cache must not keep a state under this node's address,
    // which a later object may reuse.
    while (mEvaluatorLinks.Count() > 0) {
        FbxNodeEvaluator* evaluator = mEvaluatorLinks[mEvaluatorLinks.Count() - 1];
        mEvaluatorLinks.RemoveAt(mEvaluatorLinks.Count() - 1);
        evaluator->DropNode(*this);
    }
    mEvaluatorLinks.Free();
    // Each character-link record names the one place of a character (or its
    // control set) that holds this node.
    while (mCharacterLinks.Count() > 0) {
        const CharacterLink link = mCharacterLinks[mCharacterLinks.Count() - 1];
        mCharacterLinks.RemoveAt(mCharacterLinks.Count() - 1);
        if (auto* owner = dynamic_cast<FbxCharacterLinkOwner*>(link.character))
            owner->DropLinkedNode(FbxCharacterLinkKind(link.kind), link.nodeId, link.propertyIndex, *this);
    }
    mCharacterLinks.Free();
    // Poses hold the node outside the connections.
    while (mReferrers.Count() > 0) {
        FbxNodeReferrer* referrer = mReferrers[mReferrers.Count() - 1];
        mReferrers.RemoveAt(mReferrers.Count() - 1);
        referrer->DropNode(*this);
    }
    mReferrers.Free();
}

// --- Evaluation ---

void FbxNode::DestroyDescendantsBottomUp() {
    // Destroying recursively would otherwise nest one teardown per level of the
    // hierarchy. Deepest first, each node finds no child nodes left when its own
    // teardown runs.
    FbxDynArray<FbxNode*> below;
    CollectDescendants(below);
    for (int32_t i = below.Count() - 1; i >= 0; --i) Destroy(below[i], true);
}

bool FbxNode::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    // The ids first: they need no lookup of the owner. Nothing has run yet, so the
    // end this node is told of as owner is its own without a look-up.
    if (event.type == FbxConnectionEventType::eAskConnect) {
        if (event.destination->GetId() == 0 && event.source->GetId() == 0 &&
            (event.told == event.destination || event.destination->GetOwner() == this) &&
            ClosesLoopAsParent(*this, event))
            return false;
    } else if (event.type == FbxConnectionEventType::eConnected ||
               event.type == FbxConnectionEventType::eDisconnected) {
        if (event.source && (event.told == event.source || event.source->GetOwner() == this))
            OwnLinksChanged(event);
    }
    return FbxObject::OnConnectionEvent(event);
}

void FbxNode::OwnLinksChanged(const FbxPropertyConnectionEvent& event) {
    // Its parent or its scene may be another now.
    mParentKnown = false;
    mSceneKnown = false;
    // Under another parent the node and everything below it move. Only an
    // evaluator that holds states of the node needs to hear it: without one the
    // other end is not looked up.
    if (!mEvaluatorLinks.IsEmpty() && event.destination && event.source->GetId() == 0 &&
        event.destination->GetId() == 0 && AsNode(event.destination->GetOwner())) {
        ForgetEvaluatedStates();
    }
}

FbxCharString FbxNode::GetTypeNameText() const {
    if (const FbxNodeAttribute* attribute = GetNodeAttribute()) return attribute->GetTypeNameText();
    return FbxCharString("Null");
}

void FbxNode::ListTypeFlags(FbxTextList& flags) const {
    if (const FbxNodeAttribute* attribute = GetNodeAttribute()) {
        attribute->ListTypeFlags(flags);
        return;
    }
    flags.Add("Null", 0);
}

FbxObject& FbxNode::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    const FbxNode& node = static_cast<const FbxNode&>(other);
    if (node.mTargetRotations) {
        if (!mTargetRotations) mTargetRotations = FbxMakeOwned<TargetRotations>();
        *mTargetRotations = *node.mTargetRotations;
    } else {
        mTargetRotations.reset();
    }
    SetVisible(node.IsVisible());
    mShadingMode = node.mShadingMode;
    for (PivotSet set : {FbxNodePivotSets::SourceSet, FbxNodePivotSets::DestinationSet}) {
        for (int32_t which = 0; which < FbxNodePivotSet::VectorCount; ++which) {
            const auto vector = static_cast<FbxNodePivotSet::Vector>(which);
            mPivots.SetVector(set, vector, node.mPivots.Vector(set, vector));
        }
        SetPivotQuaternionInterpolation(set, node.PivotQuaternionInterpolation(set));
    }
    TransformData() = node.TransformData();
    mCullingMode = node.mCullingMode;
    return FbxObject::CopyFrom(other);
}

// --- Hierarchy ---

bool FbxNode::AddChild(FbxNode* child) {
    if (!child) return false;
    // One node filter serves the loop test and the child's parent.
    const FbxNodeLinks links;
    if (WouldMakeCycle(this, child, links)) return false;
    if (FbxNode* parent = child->ParentThrough(links)) parent->DetachChild(child);
    return RootProperty().ConnectSourceObject(child, 0);
}

FbxNode* FbxNode::DetachChild(FbxNode* child) {
    if (child) RootProperty().DisconnectSourceObject(child);
    return child;
}

int32_t FbxNode::GetChildCount(bool recursive) const {
    if (!recursive) return RootProperty().GetSourceObjectCount(NodeFilter());
    FbxDynArray<FbxNode*> below;
    CollectDescendants(below);
    return below.Count();
}

FbxNode* FbxNode::ChildAt(int32_t index) const {
    const FbxPropertyRef root = RootProperty();
    const FbxFilterHandle nodes = NodeFilter();
    if (index < 0 || index >= root.GetSourceObjectCount(nodes)) return nullptr;
    return static_cast<FbxNode*>(root.GetSourceObject(nodes, index));
}

FbxNode* FbxNode::GetParent() const {
    return mParentKnown ? mParentNode : ParentThrough(FbxNodeLinks());
}

FbxNode* FbxNode::ParentThrough(const FbxNodeLinks& links) const {
    if (!mParentKnown) {
        // The first parent is null without one: no count first, which would ask
        // the same list through the same filter again.
        mParentNode = links.Parent(this, 0);
        mParentKnown = true;
    }
    return mParentNode;
}

void FbxNode::CollectDescendants(FbxDynArray<FbxNode*>& out) const {
    // Depth first in child order, through a stack of its own. A node reached
    // through a second parent is listed once.
    const FbxNodeLinks links;
    FbxPointerSet listed;
    FbxDynArray<const FbxNode*> pending;
    pending.Append(this);
    while (pending.Count() > 0) {
        const FbxNode* node = pending[pending.Count() - 1];
        pending.RemoveAt(pending.Count() - 1);
        if (node != this) {
            if (!listed.Insert(node)) continue;
            out.Append(const_cast<FbxNode*>(node));
        }
        for (int32_t i = links.ChildCount(node) - 1; i >= 0; --i) pending.Append(links.Child(node, i));
    }
}

FbxNode* FbxNode::FindChildByName(const char* name, bool recursive, bool initialName) const {
    if (name == nullptr) return nullptr;
    const auto matches = [&](const FbxNode* node) {
        return std::strcmp(initialName ? node->GetInitialName() : node->GetName(), name) == 0;
    };
    if (!recursive) {
        const int32_t count = GetChildCount(false);
        for (int32_t i = 0; i < count; ++i) {
            if (FbxNode* child = ChildAt(i); matches(child)) return child;
        }
        return nullptr;
    }
    FbxDynArray<FbxNode*> below;
    CollectDescendants(below);
    for (FbxNode* node : below) {
        if (matches(node)) return node;
    }
    return nullptr;
}

void FbxNode::StorePivotStateRecursive(PivotSet set, FbxNodePivotSets::State state) {
    StorePivotState(set, state);
    FbxDynArray<FbxNode*> below;
    CollectDescendants(below);
    for (FbxNode* node : below) node->StorePivotState(set, state);
}

// --- Attributes ---

int32_t FbxNode::GetNodeAttributeCount() const {
    return RootProperty().GetSourceObjectCount(AttributeFilter());
}

FbxNodeAttribute* FbxNode::GetNodeAttributeByIndex(int32_t index) const {
    if (index < 0 || index >= GetNodeAttributeCount()) return nullptr;
    return static_cast<FbxNodeAttribute*>(RootProperty().GetSourceObject(AttributeFilter(), index));
}

int32_t FbxNode::GetNodeAttributeIndex(const FbxNodeAttribute* attribute, FbxErrorState* status) const {
    if (status) status->Clear();
    if (!attribute) {
        SetErrorStatus(status, eFbxInvalidParameter);
        return -1;
    }
    for (int32_t i = GetNodeAttributeCount() - 1; i >= 0; --i) {
        if (GetNodeAttributeByIndex(i) == attribute) return i;
    }
    SetErrorStatus(status, eFbxUnknownError, "Cannot find node attribute");
    return -1;
}

FbxNodeAttribute* FbxNode::GetNodeAttribute() const {
    return GetNodeAttributeByIndex(GetDefaultAttributeIndex());
}

FbxNodeAttribute* FbxNode::GetGeometry() const {
    FbxNodeAttribute* attribute = GetNodeAttribute();
    if (!attribute) return nullptr;
    switch (attribute->GetAttributeType()) {
        case FbxNodeAttribute::eMesh:
        case FbxNodeAttribute::eNurbs:
        case FbxNodeAttribute::ePatch:
        case FbxNodeAttribute::eNurbsCurve:
        case FbxNodeAttribute::eTrimNurbsSurface:
        case FbxNodeAttribute::eBoundary:
        case FbxNodeAttribute::eNurbsSurface:
        case FbxNodeAttribute::eSubDiv:
        case FbxNodeAttribute::eLine:
            return attribute->IsA(FbxUpper().geometry.Get()) ? attribute : nullptr;
        default:
            return nullptr;
    }
}

namespace {

// The node's default attribute when it is of the kind: its type code and its class.
template <typename Kind>
Kind* DefaultAttributeOfKind(const FbxNode& node, int32_t type) {
    FbxNodeAttribute* attribute = node.GetNodeAttribute();
    if (!attribute || attribute->GetAttributeType() != type || !attribute->IsA(Kind::ClassId)) return nullptr;
    return static_cast<Kind*>(attribute);
}

}  // namespace

FbxNull* FbxNode::NullAttribute() const {
    return DefaultAttributeOfKind<FbxNull>(*this, FbxNodeAttribute::eNull);
}

FbxMarker* FbxNode::MarkerAttribute() const {
    return DefaultAttributeOfKind<FbxMarker>(*this, FbxNodeAttribute::eMarker);
}

FbxSkeleton* FbxNode::GetSkeleton() const {
    return DefaultAttributeOfKind<FbxSkeleton>(*this, FbxNodeAttribute::eSkeleton);
}

FbxCamera* FbxNode::GetCamera() const {
    return DefaultAttributeOfKind<FbxCamera>(*this, FbxNodeAttribute::eCamera);
}

FbxCameraSwitcher* FbxNode::GetCameraSwitcher() const {
    return DefaultAttributeOfKind<FbxCameraSwitcher>(*this, FbxNodeAttribute::eCameraSwitcher);
}

FbxLight* FbxNode::GetLight() const {
    return DefaultAttributeOfKind<FbxLight>(*this, FbxNodeAttribute::eLight);
}

FbxOpticalReference* FbxNode::OpticalReferenceAttribute() const {
    return DefaultAttributeOfKind<FbxOpticalReference>(*this, FbxNodeAttribute::eOpticalReference);
}

FbxNodeAttribute* FbxNode::GeometryAttributeOfKind(int32_t type, FbxClassHandle kindClass) const {
    FbxNodeAttribute* candidate = GetGeometry();
    if (!candidate || candidate->GetAttributeType() != type) {
        candidate = nullptr;
        const int32_t count = GetNodeAttributeCount();
        for (int32_t i = 0; i < count && !candidate; ++i) {
            auto* attribute =
                static_cast<FbxNodeAttribute*>(RootProperty().GetSourceObject(AttributeFilter(), i));
            if (attribute && attribute->GetAttributeType() == type) candidate = attribute;
        }
    }
    // The first of the kind decides: one of another class hides any later one.
    return candidate && candidate->IsA(kindClass) ? candidate : nullptr;
}

FbxNodeAttribute* FbxNode::MeshAttribute() const {
    return GeometryAttributeOfKind(FbxNodeAttribute::eMesh, FbxUpper().mesh.Get());
}

FbxNodeAttribute* FbxNode::NurbsCurveAttribute() const {
    return GeometryAttributeOfKind(FbxNodeAttribute::eNurbsCurve, FbxUpper().nurbsCurve.Get());
}

FbxNodeAttribute* FbxNode::NurbsSurfaceAttribute() const {
    return GeometryAttributeOfKind(FbxNodeAttribute::eNurbsSurface, FbxUpper().nurbsSurface.Get());
}

FbxNodeAttribute* FbxNode::SubDivAttribute() const {
    return GeometryAttributeOfKind(FbxNodeAttribute::eSubDiv, FbxUpper().subDiv.Get());
}

bool FbxNode::SetDefaultAttributeIndex(int32_t index, FbxErrorState* status) {
    if (status) status->Clear();
    if (index < 0 || index >= GetNodeAttributeCount()) {
        SetErrorStatus(status, eFbxIndexOutOfRange);
        return false;
    }
    return DefaultAttributeIndex.SetValueTyped(&index, FbxValueType::Integer, false);
}

bool FbxNode::AttachNodeAttribute(FbxNodeAttribute* attribute, FbxErrorState* status) {
    if (status) status->Clear();
    if (!attribute || RootProperty().HasSourceObject(attribute)) return false;
    const bool connected = RootProperty().ConnectSourceObject(attribute, 0);
    if (connected && GetDefaultAttributeIndex() < 0) SetDefaultAttributeIndex(0, status);
    return connected;
}

FbxNodeAttribute* FbxNode::SetNodeAttribute(FbxNodeAttribute* attribute) {
    if (attribute) {
        const int32_t attached = GetNodeAttributeIndex(attribute);
        if (attached >= 0) {
            SetDefaultAttributeIndex(attached);
            return nullptr;
        }
    }
    const int32_t defaultIndex = GetDefaultAttributeIndex();
    FbxNodeAttribute* previous = nullptr;
    const FbxPropertyRef root = RootProperty();
    for (int32_t i = GetNodeAttributeCount() - 1; i >= 0; --i) {
        FbxNodeAttribute* old = GetNodeAttributeByIndex(i);
        root.DisconnectSourceObject(old);
        if (i == defaultIndex) {
            previous = old;
        } else if (old->CountDestinationNodes() == 0) {
            // An attribute another node still uses stays with that node.
            Destroy(old);
        }
    }
    if (attribute) {
        root.ConnectSourceObject(attribute, 0);
        SetDefaultAttributeIndex(0);
    } else {
        SetDefaultAttributeIndex(-1);
    }
    return previous;
}

FbxNodeAttribute* FbxNode::DetachNodeAttribute(FbxNodeAttribute* attribute) {
    const int32_t index = GetNodeAttributeIndex(attribute);
    return index < 0 ? nullptr : DetachNodeAttributeAt(index);
}

FbxNodeAttribute* FbxNode::DetachNodeAttributeAt(int32_t index, FbxErrorState* status) {
    if (status) status->Clear();
    FbxNodeAttribute* attribute = GetNodeAttributeByIndex(index);
    if (!attribute) return nullptr;
    RootProperty().DisconnectSourceObject(attribute);
    const int32_t defaultIndex = GetDefaultAttributeIndex();
    // The default index follows its attribute down; it never becomes -1.
    if (defaultIndex >= index) SetDefaultAttributeIndex(defaultIndex - 1, status);
    return attribute;
}

// --- Materials ---

int32_t FbxNode::AddMaterial(FbxObject* material) {
    RootProperty().ConnectSourceObject(material, 0);
    return MaterialCount() - 1;
}

void FbxNode::DetachAllMaterials() {
    RootProperty().DisconnectSourceObjectsMatching(MaterialFilter());
}

int32_t FbxNode::MaterialCount() const {
    return RootProperty().GetSourceObjectCount(MaterialFilter());
}

FbxObject* FbxNode::MaterialAt(int32_t index) const {
    if (index < 0 || index >= MaterialCount()) return nullptr;
    return RootProperty().GetSourceObject(MaterialFilter(), index);
}

int32_t FbxNode::FindMaterialByName(const char* name) const {
    if (name == nullptr) return -1;
    const int32_t count = MaterialCount();
    for (int32_t i = 0; i < count; ++i) {
        if (std::strcmp(MaterialAt(i)->GetName(), name) == 0) return i;
    }
    return -1;
}

// --- Character links and child names ---

int32_t FbxNode::AddCharacterLink(FbxObject* character, int32_t kind, int32_t nodeId, int32_t propertyIndex) {
    return mCharacterLinks.Append({character, kind, nodeId, propertyIndex});
}

int32_t FbxNode::FindCharacterLink(FbxObject* character, int32_t kind, int32_t nodeId,
                                   int32_t propertyIndex) const {
    if (!character) return -1;
    const CharacterLink wanted{character, kind, nodeId, propertyIndex};
    for (int32_t i = 0; i < mCharacterLinks.Count(); ++i) {
        if (mCharacterLinks[i] == wanted) return i;
    }
    return -1;
}

int32_t FbxNode::RemoveCharacterLink(FbxObject* character, int32_t kind, int32_t nodeId,
                                     int32_t propertyIndex) {
    const int32_t index = FindCharacterLink(character, kind, nodeId, propertyIndex);
    if (index >= 0) mCharacterLinks.RemoveAt(index);
    return index;
}

void FbxNode::AddChildName(const char* name) {
    mChildNames.Append(FbxMakeOwned<FbxCharString>(name ? name : ""));
}

namespace {
constexpr FbxVec4 kNoTargetRotation;
}  // namespace

const FbxVec4& FbxNode::PostTargetRotation() const {
    return mTargetRotations ? mTargetRotations->post : kNoTargetRotation;
}

void FbxNode::SetPostTargetRotation(const FbxVec4& rotation) {
    if (!mTargetRotations) mTargetRotations = FbxMakeOwned<TargetRotations>();
    mTargetRotations->post = rotation;
}

const FbxVec4& FbxNode::UpTargetRotation() const {
    return mTargetRotations ? mTargetRotations->up : kNoTargetRotation;
}

void FbxNode::SetUpTargetRotation(const FbxVec4& rotation) {
    if (!mTargetRotations) mTargetRotations = FbxMakeOwned<TargetRotations>();
    mTargetRotations->up = rotation;
}

const char* FbxNode::GetChildName(int32_t index) const {
    if (index < 0 || index >= mChildNames.Count()) return nullptr;
    return mChildNames[index]->Text();
}

}  // namespace vuvuvu
