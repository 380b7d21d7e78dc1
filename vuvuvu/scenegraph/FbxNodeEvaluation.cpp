// A node's evaluation queries: which evaluator answers for it, the answers by
// value, and the links through which evaluators that cache its state hear of
// its changes and of its end.

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

// Marks cached evaluator states stale before the base class handles the event. Event types other
// than eValueSet leave those states alone, and the base class result is returned in either case.
bool FbxNode::OnPropertyEvent(FbxPropertyEventType type, const FbxPropertyRef& property) {
    // Tested here, with the walk out of line: most nodes have no evaluator holding
    // a state, and every value set asks.
    if (type == FbxPropertyEventType::eValueSet && !mEvaluatorLinks.IsEmpty()) ForgetEvaluatedStates();
    return FbxObject::OnPropertyEvent(type, property);
}

// Tells each linked evaluator that its state for this node is stale. The links stay in place, so
// the next value change reaches the same evaluators again.
[[gnu::noinline]] void FbxNode::ForgetEvaluatedStates() {
    for (FbxNodeEvaluator* evaluator : mEvaluatorLinks) evaluator->ForgetNode(*this);
}

// Finds the evaluator in two cached steps: the node's scene, then the evaluator interface of the
// object found there. The result is null when there is no such object or it doesn't implement the
// interface.
FbxNodeEvaluator* FbxNode::Evaluator() const {
    // The flag is separate from the pointer so that a null scene is remembered too; testing the
    // pointer alone would repeat the lookup on every query of a node outside a scene.
    if (!mSceneKnown) {
        mSceneOfNode = FbxScene::AsScene(GetScene());
        mSceneKnown = true;
    }
    FbxObject* object = nullptr;
    // The manager's default serves only nodes without a scene. A scene whose evaluator is null
    // gives null here and does not fall back to the default.
    if (const FbxScene* scene = static_cast<const FbxScene*>(mSceneOfNode)) {
        object = scene->GetAnimationEvaluator();
    } else if (FbxObjectManager* manager = GetManager()) {
        object = manager->GetDefaultEvaluator();
    }
    // The scene may have been handed another evaluator since the last query, or
    // a new one of another class may sit where a destroyed one was.
    const FbxClassHandle objectClass = object ? object->GetClassHandle() : FbxClassHandle();
    // The dynamic_cast runs only when the object or its class differs from the last query, which
    // keeps repeated queries cheap. Both keys and the cast result must be updated together, or a
    // later query could return an interface belonging to another object.
    if (object != mEvaluatorObject || objectClass != mEvaluatorClass) {
        mEvaluatorObject = object;
        mEvaluatorClass = objectClass;
        mEvaluatorOfObject = FbxNodeEvaluator::Of(object);
    }
    return mEvaluatorOfObject;
}

namespace {

// One part of the node's evaluated state, copied out; empty without an evaluator.
template <typename Value>
std::optional<Value> EvaluatedPart(FbxNode& node, FbxTimeValue time, FbxNode::PivotSet pivotSet,
                                   bool applyTarget, bool force, FbxErrorState* status,
                                   Value FbxNodeEvaluatedTransform::*part,
                                   FbxNodeEvaluatedParts parts = FbxNodeEvaluatedParts::eGlobal) {
    // Cleared first, so an error left by an earlier call can't be taken for a failure of this one.
    // A null status is allowed; the empty optional still reports the failure.
    if (status) status->Clear();
    FbxNodeEvaluator* evaluator = node.Evaluator();
    if (!evaluator) {
        if (status) status->SetCodeAndMessage(eFbxUnknownError, "%s", "No evaluator for the node");
        return std::nullopt;
    }
    // The member pointer picks one part of the evaluator's cached result, and returning it by
    // value copies it before another query can overwrite the cache.
    return evaluator->NodeTransformAt(node, time, pivotSet, applyTarget, force, parts).*part;
}

}  // namespace

std::optional<FbxAffineMatrix> FbxNode::EvaluateTransformAt(FbxTimeValue time, PivotSet pivotSet,
                                                            bool applyTarget, bool force,
                                                            FbxErrorState* status) {
    // Relies on the default eGlobal, which spares the evaluator the inverse of the parent's global
    // matrix.
    return EvaluatedPart(*this, time, pivotSet, applyTarget, force, status,
                         &FbxNodeEvaluatedTransform::global);
}

std::optional<FbxAffineMatrix> FbxNode::EvaluateLocalTransformAt(FbxTimeValue time, PivotSet pivotSet,
                                                                 bool applyTarget, bool force,
                                                                 FbxErrorState* status) {
    // The local matrix needs eAll; with eGlobal this could return a local matrix left from an
    // earlier query.
    return EvaluatedPart(*this, time, pivotSet, applyTarget, force, status, &FbxNodeEvaluatedTransform::local,
                         FbxNodeEvaluatedParts::eAll);
}

std::optional<FbxVec4> FbxNode::EvaluateLocalTranslationAt(FbxTimeValue time, PivotSet pivotSet,
                                                           bool applyTarget, bool force,
                                                           FbxErrorState* status) {
    // Translation, like rotation and scaling below, is read with the default eGlobal, as only the
    // local matrix depends on eAll.
    return EvaluatedPart(*this, time, pivotSet, applyTarget, force, status,
                         &FbxNodeEvaluatedTransform::translation);
}

std::optional<FbxVec4> FbxNode::EvaluateLocalRotationAt(FbxTimeValue time, PivotSet pivotSet,
                                                        bool applyTarget, bool force, FbxErrorState* status) {
    return EvaluatedPart(*this, time, pivotSet, applyTarget, force, status,
                         &FbxNodeEvaluatedTransform::rotation);
}

std::optional<FbxVec4> FbxNode::EvaluateLocalScalingAt(FbxTimeValue time, PivotSet pivotSet, bool applyTarget,
                                                       bool force, FbxErrorState* status) {
    return EvaluatedPart(*this, time, pivotSet, applyTarget, force, status,
                         &FbxNodeEvaluatedTransform::scaling);
}

// Adds an evaluator to those told of value changes. Linking twice has no effect, so one
// UnlinkEvaluator call is enough to end the link, however often it was made.
void FbxNode::LinkEvaluator(FbxNodeEvaluator* evaluator) {
    for (FbxNodeEvaluator* linked : mEvaluatorLinks) {
        if (linked == evaluator) return;
    }
    mEvaluatorLinks.Append(evaluator);
}

void FbxNode::UnlinkEvaluator(FbxNodeEvaluator* evaluator) {
    for (int32_t i = 0; i < mEvaluatorLinks.Count(); ++i) {
        if (mEvaluatorLinks[i] == evaluator) {
            mEvaluatorLinks.RemoveAt(i);
            // Returning at once is right because links are unique, and it also ends the loop
            // before the shifted indices matter. An evaluator that isn't linked is ignored.
            return;
        }
    }
}

// Keeps referrers unique as LinkEvaluator does for evaluators, but also ignores null. The list
// holds plain pointers, so a referrer must unlink itself before it goes away if the node outlives
// it.
void FbxNode::LinkReferrer(FbxNodeReferrer* referrer) {
    if (!referrer) return;
    for (FbxNodeReferrer* linked : mReferrers) {
        if (linked == referrer) return;
    }
    mReferrers.Append(referrer);
}

// Removes the single entry for the referrer; an unknown or null one changes nothing.
void FbxNode::UnlinkReferrer(FbxNodeReferrer* referrer) {
    for (int32_t i = 0; i < mReferrers.Count(); ++i) {
        if (mReferrers[i] == referrer) {
            mReferrers.RemoveAt(i);
            return;
        }
    }
}

}  // namespace vuvuvu
