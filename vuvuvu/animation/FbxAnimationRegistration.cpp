/*
 * Ties the animation classes into the library through a single call, FbxRegisterAnimation. It
 * hands over two constant tables, one of classes with the hooks that go with them and one of
 * manager start-up and shut-down steps, then installs the property lookups and the pivot curve
 * converter. The tables only describe the work: the hooks and the key pool functions are passed as
 * callbacks for the registries to run. The class handles are shared with the rest of the library
 * by binding them in FbxUpper().
 */
#include "vuvuvu/animation/internal/FbxAnimationRegistration.h"

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveKey.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimEvalClassic.h"
#include "vuvuvu/animation/FbxAnimEvaluator.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/internal/FbxAnimPivotConversion.h"
#include "vuvuvu/animation/internal/FbxAnimPropertyLookups.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxManagerSteps.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"

namespace vuvuvu {
namespace {

// Creating an FbxAnimCurve makes the store-backed curve, and keys get their
// records from the library's handlers; both undone when the classes go.
void InstallCurveHooks(FbxClassRegistry& registry, FbxClassTypeTree&) {
    // The FbxAnimCurve row below has no allocator of its own; this override is what lets a request
    // for that class produce an object, an FbxAnimCurveKFCurve.
    registry.OverrideClassAllocator(FbxAnimCurve::ClassId, FbxAnimCurveKFCurve::Allocate);
    // The three hooks belong together: records made or copied by FbxAnimCurveKeyImplementation
    // must also be released by it, so replace them as a set.
    FbxAnimCurveKey::SetCreateHook(FbxAnimCurveKeyImplementation::CreateDefault);
    FbxAnimCurveKey::SetCopyHook(FbxAnimCurveKeyImplementation::Clone);
    FbxAnimCurveKey::SetReleaseHook(FbxAnimCurveKeyImplementation::Release);
}

void RemoveCurveHooks() {
    FbxAnimCurveKey::SetCreateHook(nullptr);
    FbxAnimCurveKey::SetCopyHook(nullptr);
    FbxAnimCurveKey::SetReleaseHook(nullptr);
}

// Each row's place in the library's class table; a parent's place comes first.
const FbxClassRow kRows[] = {
    {28, &FbxAnimStack::ClassId, "FbxAnimStack", &FbxCollection::ClassId, FbxAnimStack::Allocate,
     "AnimationStack", nullptr, "AnimStack::"},
    {29, &FbxAnimLayer::ClassId, "FbxAnimLayer", &FbxCollection::ClassId, FbxAnimLayer::Allocate,
     "AnimationLayer", nullptr, "AnimLayer::"},
    {30, &FbxAnimCurveNode::ClassId, "FbxAnimCurveNode", &FbxObject::ClassId, FbxAnimCurveNode::Allocate,
     "AnimationCurveNode", nullptr, "AnimCurveNode::"},
    {31, &FbxAnimCurveBase::ClassId, "FbxAnimCurveBase", &FbxObject::ClassId, nullptr, nullptr, nullptr,
     nullptr},
    {32, &FbxAnimCurve::ClassId, "FbxAnimCurve", &FbxAnimCurveBase::ClassId, nullptr, "AnimationCurve",
     nullptr, "AnimCurve::"},
    {33, &FbxAnimCurveKFCurve::ClassId, "FbxAnimCurveKFCurve", &FbxAnimCurve::ClassId,
     FbxAnimCurveKFCurve::Allocate, "AnimationCurve", nullptr, nullptr},
    {34, &FbxAnimEvaluator::ClassId, "FbxAnimEvaluator", &FbxObject::ClassId, nullptr, nullptr, nullptr,
     "AnimEvaluator::"},
    {35, &FbxAnimEvalClassic::ClassId, "FbxAnimEvalClassic", &FbxAnimEvaluator::ClassId,
     FbxAnimEvalClassic::Allocate, "AnimationEvaluator", nullptr, nullptr},
};
// Carries the number of the FbxAnimCurveKFCurve row, one after FbxAnimCurve, because the install
// hook uses the FbxAnimCurve handle and needs that class to be registered.
const FbxClassTableStep kClassSteps[] = {
    {33, InstallCurveHooks, RemoveCurveHooks},
};
const FbxClassRowSet kClasses = {"animation", kRows, kClassSteps};
// The first manager makes the curve key pools, the last releases them (after its
// objects, and with them every curve, are gone).
constexpr FbxManagerStep kStartUp[] = {
    {FbxStartUpPlace::kCurveKeyPools, "curve key pools", FbxManagerStepScope::eProcess,
     [](FbxObjectManager&) { KFCurve::InitKeyPools(); }},
};
// Like the start-up step, this ignores the manager it is given: the pools are reached through
// static functions of KFCurve and shared by all managers, hence the process scope.
constexpr FbxManagerStep kShutDown[] = {
    {FbxShutDownPlace::kCurveKeyPools, "curve key pools", FbxManagerStepScope::eProcess,
     [](FbxObjectManager&) { KFCurve::ReleaseKeyPools(); }},
};
constexpr FbxManagerStepSet kManagerSteps = {"animation", kStartUp, kShutDown};

}  // namespace

// The upper bindings name four classes that can be reached through FbxUpper() without including
// the animation headers.
void FbxRegisterAnimation() {
    FbxUpper().animStack.Bind(FbxAnimStack::ClassId);
    FbxUpper().animLayer.Bind(FbxAnimLayer::ClassId);
    FbxUpper().animCurveNode.Bind(FbxAnimCurveNode::ClassId);
    FbxUpper().animEvalClassic.Bind(FbxAnimEvalClassic::ClassId);
    // The row set and the step set are constants at namespace scope, as are the arrays they point
    // to, so they stay valid for the registries until the program ends.
    FbxClassTable::Get().AddRowSet(kClasses);
    FbxManagerSteps::Get().AddStepSet(kManagerSteps);
    FbxInstallAnimPropertyLookups();
    FbxInstallPivotCurveConverter();
}

}  // namespace vuvuvu
