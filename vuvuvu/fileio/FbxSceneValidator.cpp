/*
 * Tests a scene for the faults selected by flag bits and reports them to an error status, a
 * message list or both. Validate looks for cycles in the node hierarchy first and then goes
 * through the scene's objects by class. The inner checks answer true when they found a fault,
 * whereas Validate and CheckGeometry answer true when nothing was found, so results are inverted
 * between the two levels. mMessage is shared working text: a check fills it just before it
 * reports, and the next message overwrites it.
 */
#include "vuvuvu/fileio/FbxSceneValidator.h"

#include <cassert>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/internal/FbxPointerNumbering.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxNodeLinks.h"

namespace vuvuvu {

namespace {

// Validate runs the object tests only with one of these bits, and the
// geometry, shape and selection-node tests only with one of the second set.
constexpr uint32_t kObjectTests = 0x7FFFE;
// Bits 3 to 18, while kObjectTests covers bits 1 to 18: bits 1 and 2 start CheckObjects without
// its geometry pass.
constexpr uint32_t kGeometryTests = 0x7FFF8;
// Either of these bits also brings in the global settings check, which has no bit of its own.
constexpr uint32_t kAnimationTests = FbxSceneValidator::eEmptyAnimLayers | FbxSceneValidator::eAnimCurveKeys;

// The highest valid codes of the global settings under test.
constexpr uint32_t kHighestTimeMode = 18;
constexpr uint32_t kHighestTimeProtocol = 2;
constexpr uint32_t kHighestSnapOnFrameMode = 3;

// A node goes from eNotVisited to eOnPath when entered and to eFinished once its children are
// done. Meeting a node on the path means a cycle; meeting a finished one means only that it has
// been reached by a second way.
enum NodeState : uint8_t {
    eFinished = 0,
    eNotVisited = 1,
    eOnPath = 2,
};

}  // namespace

FbxSceneValidator::FbxSceneValidator(FbxScene* document, FbxErrorState* status,
                                     FbxDynArray<FbxCharString*>* messages)
    : mDocument(document), mStatus(status), mMessages(messages) {}

bool FbxSceneValidator::Validate(uint32_t flags, bool repair) {
    mRepair = repair;
    bool ok = true;
    if ((flags & eCycles) && CheckCycles()) ok = false;
    // The object tests run even after a cycle: they walk lists, not the hierarchy.
    if ((flags & kObjectTests) && CheckObjects(flags)) ok = false;
    // ok only ever changes to false, so a cycle found first is not hidden by object tests that
    // pass.
    return ok;
}

bool FbxSceneValidator::CheckGeometry(FbxGeometry* geometry, uint32_t flags) {
    if (!geometry) return false;
    // A null geometry fails, but an existing one passes untested when no geometry bit is set.
    if ((flags & kGeometryTests) == 0) return true;
    const FbxCharString name = geometry->GetNameString();
    bool found = false;
    // The checks run one after another without stopping at the first fault, so a single call can
    // report faults of several kinds.
    if (CheckMesh(flags, *geometry, name)) found = true;
    if (CheckNurbsFamily(flags, *geometry, name)) found = true;
    if (CheckLine(flags, *geometry, name)) found = true;
    return !found;
}

// Tells how many elements a layer should hold under a mapping mode. A mesh cube with 8 control
// points and 6 four-sided polygons gives 8 by control point, 24 by polygon vertex and 6 by
// polygon. Geometry that is not a mesh counts as one element in the polygon and edge modes; a null
// geometry or an invalid mode gives 0.
int32_t FbxSceneValidator::ExpectedElementCount(const FbxGeometryBase* geometry,
                                                FbxLayerMappingMode mappingMode) {
    if (!geometry || !IsValidMappingMode(mappingMode)) return 0;
    const auto* mesh = dynamic_cast<const FbxMesh*>(geometry);
    switch (mappingMode) {
        case FbxLayerMappingMode::eByControlPoint:
            return geometry->ControlPointCount();
        case FbxLayerMappingMode::eByPolygonVertex:
            return mesh ? mesh->PolygonVertexCount() : 1;
        case FbxLayerMappingMode::eByPolygon:
            return mesh ? mesh->CountPolygons() : 1;
        case FbxLayerMappingMode::eByEdge:
            return mesh ? mesh->EdgeCount() : 1;
        default:
            return 1;
    }
}

// --- Reporting ---

void FbxSceneValidator::Report() {
    ReportToStatus();
    ReportToList();
}

void FbxSceneValidator::ReportToStatus() {
    // The text is passed as an argument to "%s", so a percent sign in an object's name is not
    // taken as a format.
    if (mStatus) mStatus->SetCodeAndMessage(eFbxMalformedScene, "%s", mMessage.Text());
}

void FbxSceneValidator::ReportToList() {
    if (!mMessages) return;
    FbxOwned<FbxCharString> copy(FbxCharString::NewCopy(mMessage));
    // The list stores plain pointers. Ownership is given up only after Append has returned, so if
    // it throws, copy still frees the text; afterwards the holder of the list must free it.
    mMessages->Append(copy.get());
    copy.release();
}

// --- The node hierarchy ---

bool FbxSceneValidator::CheckCycles() {
    // Without a document or a root node there is nothing to walk, which counts as no cycle.
    if (!mDocument || !mDocument->GetRootNode()) return false;
    const FbxSourcesOfClass nodes(FbxNode::ClassId);
    const int32_t nodeCount = nodes.Count(*mDocument);
    // A new pointer gets the next free number, which equals states.Count() as long as both grow
    // together. The number can therefore serve as the node's index in states; each place that
    // numbers a node must also append its state.
    FbxPointerNumbering numbers(nodeCount);
    FbxDynArray<uint8_t> states;
    states.Reserve(nodeCount);
    for (int32_t i = 0; i < nodeCount; ++i) {
        // A node listed twice keeps its first number.
        if (numbers.NumberOf(nodes.At(*mDocument, i)) == states.Count()) states.Append(eNotVisited);
    }

    // Depth first through a stack of its own, so no hierarchy is too deep for it.
    struct Frame {
        const FbxNode* node;
        int32_t number;
        int32_t nextChild;
        int32_t childCount;
    };
    const FbxNodeLinks links;
    FbxDynArray<Frame> path;
    // False when the node is already on the path: the link to it closes a cycle.
    auto enter = [&](const FbxNode* node) {
        const int32_t number = numbers.NumberOf(node);
        // A node the document does not list is numbered when the walk meets it.
        if (number == states.Count()) states.Append(eNotVisited);
        assert(number >= 0 && number < states.Count());
        if (states[number] == eOnPath) return false;
        // A finished node is neither entered again nor treated as a fault, so a subtree reached
        // twice is walked once.
        if (states[number] == eNotVisited) {
            states[number] = eOnPath;
            path.Append(Frame{node, number, 0, links.ChildCount(node)});
        }
        return true;
    };
    bool cycle = !enter(mDocument->GetRootNode());
    // If A has the child B and B has the child A, then A and B are pushed, A is met again while
    // still eOnPath, and enter answers false, which ends the loop.
    while (!cycle && path.Count() > 0) {
        Frame& top = path[path.Count() - 1];
        if (top.nextChild < top.childCount) {
            // Entering may move the path, so the frame is not used after it.
            const FbxNode* child = links.Child(top.node, top.nextChild++);
            if (child && !enter(child)) cycle = true;
        } else {
            // The state must leave eOnPath as the frame goes; otherwise a later link to this node
            // would look like a cycle.
            states[top.number] = eFinished;
            path.RemoveAt(path.Count() - 1);
        }
    }
    if (!cycle) return false;
    mMessage = "Cycle(s) detected in the scene graph";
    // A cycle goes to the status only; the message list gets no entry.
    ReportToStatus();
    return true;
}

// --- The objects of the scene ---

FbxCharString FbxSceneValidator::DisplayName(const FbxGeometry& geometry) {
    // Prefers the geometry's own name. Without one it takes the name of its first node and, if
    // several share it, adds how many: a geometry used by 3 nodes, the first named Box, becomes
    // "Box (3) references".
    const char* own = geometry.GetName();
    if (own && own[0] != '\0') return FbxCharString(own);
    const FbxNode* node = geometry.GetNode(0);
    FbxCharString name(node ? node->GetName() : "");
    const int32_t users = geometry.GetNodeCount();
    if (users > 1) {
        name += " (";
        name.AppendInt(users);
        name += ") references";
    }
    return name;
}

bool FbxSceneValidator::CheckObjects(uint32_t flags) {
    if (!mDocument) return false;
    bool found = false;
    if ((flags & kAnimationTests) && CheckAnimation(flags)) found = true;
    if (flags & kGeometryTests) {
        const FbxSourcesOfClass geometries(FbxGeometry::ClassId);
        const int32_t geometryCount = geometries.Count(*mDocument);
        for (int32_t i = 0; i < geometryCount; ++i) {
            auto* geometry = dynamic_cast<FbxGeometry*>(geometries.At(*mDocument, i));
            // Covers both a null entry and an object that is no FbxGeometry, since the cast gives
            // null for either.
            if (!geometry) continue;
            const FbxCharString name = DisplayName(*geometry);
            if (CheckMesh(flags, *geometry, name)) found = true;
            if (CheckNurbsFamily(flags, *geometry, name)) found = true;
            if (CheckLine(flags, *geometry, name)) found = true;
        }
        // This test and the next stand inside the kGeometryTests condition, so their bits have to
        // be part of that mask to take effect.
        if ((flags & eShapes) && CheckShapes()) found = true;
        if ((flags & eSelectionNodes) && CheckSelectionNodes()) found = true;
    }
    if ((flags & kAnimationTests) && CheckGlobalSettings()) found = true;
    return found;
}

// --- Animation ---

bool FbxSceneValidator::CheckAnimation(uint32_t flags) {
    bool found = false;
    if ((flags & eEmptyAnimLayers) && CheckEmptyAnimLayers()) found = true;
    if ((flags & eAnimCurveKeys) && CheckAnimCurves()) found = true;
    return found;
}

bool FbxSceneValidator::CheckEmptyAnimLayers() {
    const FbxSourcesOfClass stacks(FbxAnimStack::ClassId);
    const FbxSourcesOfClass layers(FbxAnimLayer::ClassId);
    bool found = false;
    const int32_t stackCount = stacks.Count(*mDocument);
    for (int32_t i = 0; i < stackCount; ++i) {
        const FbxObject* stack = stacks.At(*mDocument, i);
        // Layers are counted among the sources of this stack, not of the document, so j is the
        // layer's place within the stack and i the stack's place in the scene.
        const int32_t layerCount = layers.Count(*stack);
        // A stack's only layer may well be empty.
        if (layerCount < 2) continue;
        for (int32_t j = 0; j < layerCount; ++j) {
            // A layer with no source objects at all counts as empty. For the second layer of the
            // first stack, named Take, the text reads "Empty AnimLayer 1 on AnimStack(0) [Take]".
            if (layers.At(*stack, j)->GetSourceObjectCount() > 0) continue;
            mMessage = "Empty AnimLayer ";
            mMessage.AppendInt(j);
            mMessage += " on AnimStack(";
            mMessage.AppendInt(i);
            mMessage += ") [";
            mMessage += stack->GetName();
            mMessage += "]";
            // Listed only: the check returns true, but the error status is not set by it.
            ReportToList();
            found = true;
        }
    }
    return found;
}

// The first matching bit decides if several are set. 0 means that none of the known bits is set,
// which CheckAnimCurves reports as a problem.
int32_t FbxSceneValidator::InterpolationCode(int32_t flags) {
    if (flags & eKFInterpolationConstant) return 1;
    if (flags & eKFInterpolationLinear) return 2;
    if (flags & eKFInterpolationCubic) return 3;
    return 0;
}

// Works like InterpolationCode: a mode with both the auto and the break bit answers 1, because
// auto is tested first.
int32_t FbxSceneValidator::TangentModeCode(int32_t flags) {
    if (flags & eKFTangentAuto) return 1;
    if (flags & eKFTangentTcb) return 2;
    if (flags & eKFTangentUser) return 3;
    if (flags & eKFTangentBreak) return 4;
    return 0;
}

bool FbxSceneValidator::CheckAnimCurves() {
    constexpr int32_t kCubic = 3;
    const FbxSourcesOfClass curves(FbxAnimCurve::ClassId);
    // One flag for the whole pass: once a curve failed, zero durations of the
    // curves after it are not reported.
    bool failed = false;
    const int32_t curveCount = curves.Count(*mDocument);
    for (int32_t i = 0; i < curveCount; ++i) {
        const auto* curve = dynamic_cast<const FbxAnimCurve*>(curves.At(*mDocument, i));
        if (!curve) continue;
        const int32_t keyCount = curve->KeyCount();
        const char* problem = nullptr;
        // Starting from the first key's own time makes the first comparison equal, so it cannot
        // fail.
        int64_t previous = keyCount > 0 ? curve->KeyTime(0).Ticks() : 0;
        // Ends at the curve's first problem, so a curve gives at most one message.
        for (int32_t j = 0; j < keyCount && !problem; ++j) {
            const int64_t time = curve->KeyTime(j).Ticks();
            // The tangent mode is tested further down for cubic keys only; constant and linear
            // ones pass without it.
            const int32_t interpolation = InterpolationCode(curve->KeyInterpolation(j));
            // Equal times are allowed: keys at 0, 5, 5 pass, while 0, 5, 3 fails at the third key.
            if (time < previous) {
                problem = "Time value of key is not incremental";
            } else if (interpolation == 0) {
                problem = "Unknown Interpolation flag";
            } else if (interpolation == kCubic && TangentModeCode(curve->KeyTangentMode(j, false)) == 0) {
                problem = "Unknown TangentMode flag";
            }
            previous = time;
        }
        // The order test has passed by now, so equal first and last times mean that all keys share
        // one time, such as 10 and 10. A single key is exempt, as its duration is zero by nature.
        if (!problem && !failed && keyCount > 1 &&
            curve->KeyTime(keyCount - 1).Ticks() - curve->KeyTime(0).Ticks() == 0) {
            problem = "Duration is zero";
        }
        if (!problem) continue;
        mMessage = "[Animation Curve (";
        mMessage.AppendInt(i);
        mMessage += ")]: ";
        mMessage += problem;
        Report();
        failed = true;
    }
    return failed;
}

// --- Global settings ---

bool FbxSceneValidator::CheckGlobalSettings() {
    const FbxGlobalSettings* settings = mDocument->GetGlobalSettings();
    if (!settings) return false;
    bool found = false;
    // Codes compare as unsigned, so a negative one is out of range too.
    auto check = [&](int32_t value, uint32_t highest, const char* what) {
        // A value of -1 turns into 4294967295, which is above any of the limits. The message still
        // prints the signed value, as in "Invalid TimeMode value(-1)".
        if (static_cast<uint32_t>(value) <= highest) return;
        mMessage = "[GlobalSettings]: ";
        mMessage += what;
        mMessage += "(";
        mMessage.AppendInt(value);
        mMessage += ")";
        Report();
        found = true;
    };
    // Each setting is tested on its own, so one call can report up to three of them.
    check(settings->GetTimeMode(), kHighestTimeMode, "Invalid TimeMode value");
    check(settings->GetTimeProtocol(), kHighestTimeProtocol, "Invalid TimeProtocol value");
    check(settings->GetSnapOnFrameMode(), kHighestSnapOnFrameMode, "Invalid SnapOnFrameMode value");
    return found;
}

}  // namespace vuvuvu
