#pragma once
// A node of a scene's transform hierarchy. It places the attributes attached to it
// (skeleton, mesh, camera, light ...) and the materials connected to it. Every
// relation is a connection on the node's root property: children, attributes and
// materials are its sources, the parent is its first destination node. Nothing is
// owned through a connection.
//
// The hierarchy stays a tree of finite depth: a connection that would make a node
// its own ancestor is refused, whichever way it is asked for, and every walk over
// the hierarchy keeps its own stack, so very deep chains are walked safely.

#include <cstdint>
#include <optional>
#include <type_traits>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxNodePivotSets.h"
#include "vuvuvu/scenegraph/FbxNodePropertyHandle.h"

namespace vuvuvu {

class FbxCamera;
class FbxCameraSwitcher;
class FbxErrorState;
class FbxLight;
class FbxMarker;
class FbxNodeAttribute;
class FbxNodeEvaluator;
class FbxNodeLinks;
class FbxNodeReferrer;
class FbxNull;
class FbxOpticalReference;
class FbxPointerSet;
class FbxSkeleton;
struct FbxNodePivotConversion;
struct FbxNodeEvaluatedTransform;

class FbxNode : public FbxObject, public FbxNodePropertyHandles {
public:
    enum CullingMode : int32_t {
        eCullingOff = 0,
        eCullingOnCCW = 1,
        eCullingOnCW = 2,
    };
    // From a model record's "Shading" letter: "W" 1, "F" 2, "Y" 3, "T" 4, "U" 5.
    enum ShadingMode : int32_t {
        eHardShading = 0,
        eWireFrame = 1,
        eFlatShading = 2,
        eLightShading = 3,
        eTextureShading = 4,
        eFullShading = 5,
    };
    // A place in a character (or its control set) that refers to this node.
    struct CharacterLink {
        FbxObject* character;  // not owned
        int32_t kind;          // 0 the character's own link, 1 to 3 its control set's tables
        int32_t nodeId;
        int32_t propertyIndex;
        bool operator==(const CharacterLink& other) const = default;
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxNode* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxNode* CreateInContainer(FbxObject* container, const char* name);

    FbxNode(FbxObjectManager* manager, const char* name);
    ~FbxNode() override;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: target rotations, visibility, shading, both pivot sets, the
    // transform data, culling, then names and property values. Pivot-set orders,
    // flags and states, child names, character links and connections stay.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;
    // The default attribute's, or "Null" without one.
    FbxCharString GetTypeNameText() const override;
    void ListTypeFlags(FbxTextList& flags) const override;
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;
    // As the source, a changed parent or scene; as the destination, a child that
    // would close a loop.
    static constexpr FbxHeardConnectionEvents<FbxNode> kHeardConnectionEvents{
        static_cast<uint8_t>(FbxObject::kHeardConnectionEvents.asSource |
                             FbxEventBit(FbxConnectionEventType::eConnected) |
                             FbxEventBit(FbxConnectionEventType::eDisconnected)),
        static_cast<uint8_t>(FbxObject::kHeardConnectionEvents.asDestination |
                             FbxEventBit(FbxConnectionEventType::eAskConnect))};
    // A value set makes every evaluator that holds a state of the node compute it again.
    bool OnPropertyEvent(FbxPropertyEventType type, const FbxPropertyRef& property) override;
    static constexpr FbxHeardEvents<FbxNode> kHeardPropertyEvents{static_cast<uint8_t>(
        FbxObject::kHeardPropertyEvents.types | FbxEventBit(FbxPropertyEventType::eValueSet))};
    // A node in a hierarchy holds its root's connections and, once placed, its
    // translation, rotation and scaling.
    static constexpr int32_t kEntryRoom = 4;

    // --- Evaluation (FbxNodeEvaluation.cpp) ---
    using PivotSet = FbxNodePivotSets::Set;
    // The scene's evaluator; for a node in no scene, the manager's default
    // evaluator, made on first use. Null when neither exists.
    FbxNodeEvaluator* Evaluator() const;
    // The evaluated state at the time, computed when the evaluator's cached one is
    // stale or force is set; answered by value, so later queries leave it alone.
    // Empty without an evaluator, with code 1 "No evaluator for the node" in the
    // status when one is given: a node nobody evaluates has no transform to answer.
    std::optional<FbxAffineMatrix> EvaluateTransformAt(FbxTimeValue time,
                                                       PivotSet pivotSet = FbxNodePivotSets::SourceSet,
                                                       bool applyTarget = false, bool force = false,
                                                       FbxErrorState* status = nullptr);
    std::optional<FbxAffineMatrix> EvaluateLocalTransformAt(FbxTimeValue time,
                                                            PivotSet pivotSet = FbxNodePivotSets::SourceSet,
                                                            bool applyTarget = false, bool force = false,
                                                            FbxErrorState* status = nullptr);
    std::optional<FbxVec4> EvaluateLocalTranslationAt(FbxTimeValue time,
                                                      PivotSet pivotSet = FbxNodePivotSets::SourceSet,
                                                      bool applyTarget = false, bool force = false,
                                                      FbxErrorState* status = nullptr);
    std::optional<FbxVec4> EvaluateLocalRotationAt(FbxTimeValue time,
                                                   PivotSet pivotSet = FbxNodePivotSets::SourceSet,
                                                   bool applyTarget = false, bool force = false,
                                                   FbxErrorState* status = nullptr);
    std::optional<FbxVec4> EvaluateLocalScalingAt(FbxTimeValue time,
                                                  PivotSet pivotSet = FbxNodePivotSets::SourceSet,
                                                  bool applyTarget = false, bool force = false,
                                                  FbxErrorState* status = nullptr);
    // An evaluator that caches a state of this node links itself here, so that
    // the node's teardown can make it drop that state; it unlinks when it drops
    // the state itself.
    void LinkEvaluator(FbxNodeEvaluator* evaluator);
    void UnlinkEvaluator(FbxNodeEvaluator* evaluator);
    // Likewise an object that holds this node outside the connections; the
    // teardown has it drop the node. Linking twice keeps one link.
    void LinkReferrer(FbxNodeReferrer* referrer);
    void UnlinkReferrer(FbxNodeReferrer* referrer);
    // Where an evaluator last found the node's record: a hint it checks against
    // its own table, so a stale one or another evaluator's costs one compare.
    const int32_t& EvaluationRecordHint() const { return mEvaluationRecordHint; }
    void SetEvaluationRecordHint(int32_t hint) const { mEvaluationRecordHint = hint; }

    // --- Hierarchy ---
    // False for null and for a child that is this node or one of its ancestors.
    // A child with a parent leaves it first.
    bool AddChild(FbxNode* child);
    // Disconnects the child and returns it; null does nothing.
    FbxNode* DetachChild(FbxNode* child);
    // With recursive, the children of children count too.
    int32_t GetChildCount(bool recursive = false) const;
    FbxNode* ChildAt(int32_t index) const;
    FbxNode* GetParent() const;
    // Depth first in child order, the node itself never compared; names compare
    // exactly, namespace prefix included. To find many nodes by name, build an
    // FbxNodeNameIndex once instead.
    FbxNode* FindChildByName(const char* name, bool recursive = true, bool initialName = false) const;

    // --- Attributes, in connection order; status records are cleared on entry ---
    int32_t GetNodeAttributeCount() const;
    FbxNodeAttribute* GetNodeAttributeByIndex(int32_t index) const;
    // Searched from the last; -1 with code 3 for null, code 1 when not attached.
    int32_t GetNodeAttributeIndex(const FbxNodeAttribute* attribute, FbxErrorState* status = nullptr) const;
    // The attribute at "DefaultAttributeIndex"; null when there is none.
    FbxNodeAttribute* GetNodeAttribute() const;
    // The default attribute when it is a geometry (its type code one of the
    // geometry kinds and its class derived from "FbxGeometry"); null otherwise.
    FbxNodeAttribute* GetGeometry() const;
    // The default attribute when its type code is the kind's and its class
    // derives from the kind's class; null otherwise. A stereo camera answers its
    // own code, so GetCamera does not find it.
    FbxNull* NullAttribute() const;
    FbxMarker* MarkerAttribute() const;
    FbxSkeleton* GetSkeleton() const;
    FbxCamera* GetCamera() const;
    FbxCameraSwitcher* GetCameraSwitcher() const;
    FbxLight* GetLight() const;
    FbxOpticalReference* OpticalReferenceAttribute() const;
    // The geometry kinds: GetGeometry when it has the kind's type code, else the
    // first attribute with that code, in index order; the answer only when its
    // class derives from the kind's (FbxMesh, FbxNurbsCurve, FbxNurbsSurface,
    // FbxSubDiv), null otherwise. Those classes live above this layer, so the
    // answer comes as its base, to be cast there.
    FbxNodeAttribute* MeshAttribute() const;
    FbxNodeAttribute* NurbsCurveAttribute() const;
    FbxNodeAttribute* NurbsSurfaceAttribute() const;
    FbxNodeAttribute* SubDivAttribute() const;
    int32_t GetDefaultAttributeIndex() const;
    // False with code 4 outside the attributes.
    bool SetDefaultAttributeIndex(int32_t index, FbxErrorState* status = nullptr);
    // False for null and for an attribute already attached here. The first
    // attribute becomes the default.
    bool AttachNodeAttribute(FbxNodeAttribute* attribute, FbxErrorState* status = nullptr);
    // Makes the attribute the node's only one and its default. The former default
    // is detached and returned; the other former attributes are detached and
    // destroyed unless another node still uses them. An attribute already attached
    // just becomes the default (null is returned).
    FbxNodeAttribute* SetNodeAttribute(FbxNodeAttribute* attribute);
    // Detached, never destroyed; null when not attached.
    FbxNodeAttribute* DetachNodeAttribute(FbxNodeAttribute* attribute);
    FbxNodeAttribute* DetachNodeAttributeAt(int32_t index, FbxErrorState* status = nullptr);

    // --- Materials: sources of the class "FbxSurfaceMaterial" ---
    // The material count minus one, also when the connection failed.
    int32_t AddMaterial(FbxObject* material);
    void DetachAllMaterials();
    int32_t MaterialCount() const;
    FbxObject* MaterialAt(int32_t index) const;
    // -1 when no material has the name exactly.
    int32_t FindMaterialByName(const char* name) const;

    // --- Character links ---
    int32_t AddCharacterLink(FbxObject* character, int32_t kind, int32_t nodeId, int32_t propertyIndex);
    // -1 when none, or for a null character.
    int32_t FindCharacterLink(FbxObject* character, int32_t kind, int32_t nodeId,
                              int32_t propertyIndex) const;
    // The former index, -1 when none; later links move down.
    int32_t RemoveCharacterLink(FbxObject* character, int32_t kind, int32_t nodeId, int32_t propertyIndex);
    int32_t GetCharacterLinkCount() const { return mCharacterLinks.Count(); }
    const CharacterLink& GetCharacterLink(int32_t index) const { return mCharacterLinks[index]; }

    // --- Children named by an older file's "Children" record, until resolved ---
    void AddChildName(const char* name);
    // Null outside the names.
    const char* GetChildName(int32_t index) const;
    int32_t GetChildNameCount() const { return mChildNames.Count(); }

    // --- Other state ---
    int32_t ShadingMode() const { return mShadingMode; }
    void SetShadingMode(int32_t mode) { mShadingMode = mode; }
    int32_t GetCullingMode() const { return mCullingMode; }
    void SetCullingMode(int32_t mode) { mCullingMode = mode; }
    bool IsLegacyModelVersion() const { return mLegacyModelVersion; }
    void SetLegacyModelVersion(bool legacy) { mLegacyModelVersion = legacy; }
    // (0, 0, 0, 0) until set.
    const FbxVec4& PostTargetRotation() const;
    void SetPostTargetRotation(const FbxVec4& rotation);
    const FbxVec4& UpTargetRotation() const;
    void SetUpTargetRotation(const FbxVec4& rotation);

    // --- Transform data and pivot sets ---
    // Handing out the data for writing makes every evaluated state of the node and
    // of the nodes below it stale; a reference kept and written after a later
    // evaluation goes unseen, so ask again for each change.
    FbxNodeTransformData& TransformData() {
        ForgetEvaluatedStates();
        return mPivots.TransformData();
    }
    const FbxNodeTransformData& TransformData() const { return mPivots.TransformData(); }
    FbxTransformLimits& TranslationLimits() { return TransformData().TranslationLimits(); }
    FbxTransformLimits& RotationLimits() { return TransformData().RotationLimits(); }
    FbxTransformLimits& ScalingLimits() { return TransformData().ScalingLimits(); }
    const FbxNodePivotSets& PivotSets() const { return mPivots; }

    FbxVec4 PivotRotationOffset(PivotSet set) const {
        return mPivots.Vector(set, FbxNodePivotSet::RotationOffset);
    }
    FbxVec4 PivotRotationPivot(PivotSet set) const {
        return mPivots.Vector(set, FbxNodePivotSet::RotationPivot);
    }
    FbxVec4 PivotPreRotation(PivotSet set) const { return mPivots.Vector(set, FbxNodePivotSet::PreRotation); }
    FbxVec4 PivotPostRotation(PivotSet set) const {
        return mPivots.Vector(set, FbxNodePivotSet::PostRotation);
    }
    FbxVec4 PivotScalingOffset(PivotSet set) const {
        return mPivots.Vector(set, FbxNodePivotSet::ScalingOffset);
    }
    FbxVec4 PivotScalingPivot(PivotSet set) const {
        return mPivots.Vector(set, FbxNodePivotSet::ScalingPivot);
    }
    FbxVec4 PivotGeometricTranslation(PivotSet set) const {
        return mPivots.Vector(set, FbxNodePivotSet::GeometricTranslation);
    }
    FbxVec4 PivotGeometricRotation(PivotSet set) const {
        return mPivots.Vector(set, FbxNodePivotSet::GeometricRotation);
    }
    FbxVec4 PivotGeometricScaling(PivotSet set) const {
        return mPivots.Vector(set, FbxNodePivotSet::GeometricScaling);
    }
    int32_t PivotRotationOrder(PivotSet set) const { return mPivots.RotationOrder(set); }
    int32_t PivotQuaternionInterpolation(PivotSet set) const { return mPivots.QuaternionInterpolation(set); }
    bool PivotRotationSpaceForLimitOnly(PivotSet set) const { return mPivots.RotationSpaceForLimitOnly(set); }

    void SetPivotRotationOffset(PivotSet set, const FbxVec4& v) {
        SetPivotVector(set, FbxNodePivotSet::RotationOffset, v);
    }
    void SetPivotRotationPivot(PivotSet set, const FbxVec4& v) {
        SetPivotVector(set, FbxNodePivotSet::RotationPivot, v);
    }
    void SetPivotPreRotation(PivotSet set, const FbxVec4& v) {
        SetPivotVector(set, FbxNodePivotSet::PreRotation, v);
    }
    void SetPivotPostRotation(PivotSet set, const FbxVec4& v) {
        SetPivotVector(set, FbxNodePivotSet::PostRotation, v);
    }
    void SetPivotScalingOffset(PivotSet set, const FbxVec4& v) {
        SetPivotVector(set, FbxNodePivotSet::ScalingOffset, v);
    }
    void SetPivotScalingPivot(PivotSet set, const FbxVec4& v) {
        SetPivotVector(set, FbxNodePivotSet::ScalingPivot, v);
    }
    void SetPivotGeometricTranslation(PivotSet set, const FbxVec4& v) {
        SetPivotVector(set, FbxNodePivotSet::GeometricTranslation, v);
    }
    void SetPivotGeometricRotation(PivotSet set, const FbxVec4& v) {
        SetPivotVector(set, FbxNodePivotSet::GeometricRotation, v);
    }
    void SetPivotGeometricScaling(PivotSet set, const FbxVec4& v) {
        SetPivotVector(set, FbxNodePivotSet::GeometricScaling, v);
    }
    void SetPivotRotationOrder(PivotSet set, int32_t order) {
        mPivots.SetRotationOrder(set, order);
        ForgetEvaluatedStates();
    }
    // For the source set, "QuaternionInterpolate" takes the mode first.
    void SetPivotQuaternionInterpolation(PivotSet set, int32_t mode);
    void SetPivotRotationSpaceForLimitOnly(PivotSet set, bool limitOnly) {
        mPivots.SetRotationSpaceForLimitOnly(set, limitOnly);
        ForgetEvaluatedStates();
    }
    void StorePivotState(PivotSet set, FbxNodePivotSets::State state) { mPivots.StorePivotState(set, state); }
    // The node and every node below it.
    void StorePivotStateRecursive(PivotSet set, FbxNodePivotSets::State state);
    FbxNodePivotSets::State PivotState(PivotSet set) const { return mPivots.PivotState(set); }
    void LoadPivotSetIntoTransformData(PivotSet set) {
        mPivots.LoadIntoTransformData(set);
        ForgetEvaluatedStates();
    }
    void ClearPivotSets() {
        mPivots.Clear();
        ForgetEvaluatedStates();
    }

    // After a model record is read: the pivot and rotation properties fill the
    // source set (unless they all hold their defaults), and the limit properties
    // the transform data's limit records (unless these already agree).
    void SyncTransformDataFromProperties();
    // The reverse: the properties from the source set and the limit records.
    void SyncPropertiesFromTransformData();

    // --- Pivot conversion (FbxNodePivotConversion.cpp) ---
    // Bakes the pivots, offsets, pre- and post-rotations, rotation orders and
    // geometric transforms of this node and every node below into their local
    // translation, rotation and scaling, curves of every stack included
    // (resampled at the frame rate where they must be), so that every global
    // transform stays: pivots first moved into offsets (unless kept), the
    // destination set zeroed, the animation converted from the source set to it,
    // then the source set zeroed too; the limits are cleared on request.
    void ZeroPivotSetAndConvertAnimation(double frameRate, bool keepPivots, bool resetLimits);
    // Rotation pivots and scaling offsets of the node and the nodes below (each
    // with a parent) moved into their rotation offsets; each node's frame moves
    // with its pivot, and its children, geometry and bind matrices follow.
    static void MovePivotsToOffsets(FbxNode* node, const FbxVec4& offset);
    // The set's pivots, offsets and geometric transform back to defaults (pre-
    // and post-rotation too unless they serve the rotation limits only), and the
    // geometry's pivot to identity, for the node and every node below.
    void ZeroPivotSetRecursive(PivotSet set);
    // ConvertPivotAnimation on the node and on every node below; a shared
    // geometry moves once.
    void ConvertPivotAnimationRecursive(FbxObject* stack, PivotSet source, PivotSet destination,
                                        double frameRate);
    // Every limit switched off with neutral bounds, for the node and every node below.
    void ClearLimitsRecursive();

    // --- Animation (FbxNodeAnimation.cpp) ---
    // The key span of the curve nodes on the stack's layer (a null stack: the
    // scene's first) driving the properties of this node, its default attribute
    // and every node below. False, the span empty, when no curve has keys or
    // there is no such stack or layer.
    bool KeySpanOfLayer(FbxTimeSpan& span, FbxObject* stack, int32_t layerIndex) const;

    // --- Typed access to properties ---
    int32_t GetInheritType() const;
    // Also stores the type in the transform data; the property set's result.
    bool SetInheritType(int32_t inheritType);
    // A "Visibility" that is not 0 (a NaN included) is visible.
    bool IsVisible() const;
    bool SetVisible(bool visible);
    // The rotation limits' active bit and "RotationActive" together.
    bool ActivateRotationSettings(bool active);
    bool StoreRotationActive(bool active);
    FbxNode* GetLookAtTarget() const;
    FbxNode* GetUpVectorTarget() const;
    bool SetLookAtTarget(FbxObject* target);
    bool SetUpVectorTarget(FbxObject* target);

    // The handle of a declared property, by its place in the order of declaration
    // (the handle members, from FbxNodePropertyHandles, make theirs here); invalid
    // before the node has declared its properties or once its table is gone.
    FbxPropertyRef DeclaredProperty(int32_t index) const {
        FbxPropertyTable* table = GetPropertyTable();
        return table && mDeclaredIds ? FbxPropertyRef(table, mDeclaredIds.IdAt(index)) : FbxPropertyRef();
    }
    // The table those handles name; null while they are invalid.
    FbxPropertyTable* DeclaredTable() const { return mDeclaredIds ? GetPropertyTable() : nullptr; }

    // The evaluator's step that copies "InheritType" into the transform data: the
    // value is the node's own already, so nothing evaluated goes stale.
    void MirrorInheritType(int32_t inheritType) {
        // A node whose transform data holds only defaults keeps none made for this.
        const FbxNodePivotSets& pivots = mPivots;
        if (pivots.TransformData().InheritType() != inheritType)
            mPivots.TransformData().SetInheritType(inheritType);
    }

private:
    // Steps of ConvertPivotAnimationRecursive, which holds the set of geometries
    // already moved. The node's curves on the stack (every stack of its scene for
    // null, and then its static values too) converted to give under the
    // destination set what they give under the source set; its geometry moved by
    // the change of geometric transform. The limits the converted values no
    // longer need are switched off.
    void ConvertPivotAnimation(FbxObject* stack, PivotSet source, PivotSet destination, double frameRate,
                               FbxPointerSet& processedGeometry);
    FbxNodePivotConversion ConfigurePivotConversion(PivotSet source, PivotSet destination,
                                                    double frameRate) const;

    FbxNodeAttribute* GeometryAttributeOfKind(int32_t type, FbxClassHandle kindClass) const;
    // GetParent through the caller's node filter.
    FbxNode* ParentThrough(const FbxNodeLinks& links) const;
    void SetPivotVector(PivotSet set, FbxNodePivotSet::Vector which, const FbxVec4& value) {
        mPivots.SetVector(set, which, value);
        ForgetEvaluatedStates();
    }
    // Every evaluator holding a state of the node computes it, and the states
    // below it, again at the next query.
    void ForgetEvaluatedStates();
    // A connection of the node's own (as the source) was made or undone.
    void OwnLinksChanged(const FbxPropertyConnectionEvent& event);
    // "QuaternionInterpolate" to the "Lcl Rotation" curve node on the first
    // layer of each of the scene's stacks.
    void SyncQuaternionInterpolationToCurveNodes(int32_t mode);
    void ConvertPivotGeometry(PivotSet source, PivotSet destination, FbxPointerSet& processed);
    // The node's children in child order, or every node below it depth first.
    void CollectDescendants(FbxDynArray<FbxNode*>& out) const;
    void DestroyDescendantsBottomUp();
    // Ends the kept child names and tells the evaluators, characters and poses
    // that hold the node that it goes.
    void DropOutsideHolders();
    bool SetTarget(const FbxPropertyRef& property, FbxObject* target);
    FbxNode* TargetOf(const FbxPropertyRef& property) const;

    // The small members first, side by side: padding after each would cost every
    // node of a large scene.
    int32_t mCullingMode = eCullingOff;
    int32_t mShadingMode = eLightShading;
    bool mLegacyModelVersion = false;
    FbxNodePivotSets mPivots;
    // The ids of the declared properties, shared with every node that found the same.
    FbxDeclaredIdsHold mDeclaredIds;
    FbxDynArray<CharacterLink> mCharacterLinks;
    FbxDynArray<FbxNodeEvaluator*> mEvaluatorLinks;  // not owned
    FbxDynArray<FbxNodeReferrer*> mReferrers;        // not owned
    // Found on first need and forgotten when the node's own connections change:
    // every query would otherwise walk them again.
    mutable FbxObject* mSceneOfNode = nullptr;
    mutable FbxNode* mParentNode = nullptr;
    // The evaluator object last seen and its evaluator interface.
    mutable FbxObject* mEvaluatorObject = nullptr;
    mutable FbxClassHandle mEvaluatorClass;
    mutable FbxNodeEvaluator* mEvaluatorOfObject = nullptr;
    mutable int32_t mEvaluationRecordHint = -1;
    // Whether mSceneOfNode and mParentNode hold what they cache; beside the
    // hint, which every evaluation query reads as well.
    mutable bool mSceneKnown = false;
    mutable bool mParentKnown = false;
    FbxOwningArray<FbxCharString> mChildNames;
    // Made on the first write: few nodes have target rotations, and two vectors
    // held in every node would be a fifteenth of it.
    struct TargetRotations {
        FbxVec4 post;
        FbxVec4 up;
    };
    FbxOwned<TargetRotations> mTargetRotations;
};

template <int32_t Index>
FbxPropertyRef FbxNodePropertyHandle<Index>::Ref() const {
    return Node().DeclaredProperty(Index);
}

template <int32_t Index>
const FbxNode& FbxNodePropertyHandle<Index>::Node() const {
    // The handle is a member of the union that begins FbxNodePropertyHandles: the
    // same address, while the handle has no member of its own.
    static_assert(std::is_empty_v<FbxNodePropertyHandle> && std::is_standard_layout_v<FbxNodePropertyHandle>,
                  "a handle shares the union's address");
    const auto* handles = reinterpret_cast<const FbxNodePropertyHandles*>(this);
    return *static_cast<const FbxNode*>(handles);
}

template <int32_t Index>
bool FbxNodePropertyHandle<Index>::GetValueTyped(void* buffer, FbxValueType type) const {
    FbxPropertyTable* table = Node().DeclaredTable();
    return table && Node().DeclaredProperty(Index).GetValueTypedIn(*table, buffer, type);
}

template <int32_t Index>
double FbxNodePropertyHandle<Index>::GetDouble() const {
    FbxPropertyTable* table = Node().DeclaredTable();
    return table ? Node().DeclaredProperty(Index).GetDoubleIn(*table) : 0.0;
}

}  // namespace vuvuvu
