// Every message the scene validator writes, with its exact text, each from a
// small scene holding just that fault, validated without repair.

#include <functional>
#include <string>
#include <vector>

#include "FbxSceneValidatorTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/geometry/FbxLine.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"

namespace vuvuvu {
namespace {

// Runs the scene validator over small scenes built around a fault and compares its whole message
// list with the exact text expected. Most tests hand a table of cases to ExpectMessages, which
// replaces the scene, clears the list, runs the case's builder and validates with the case's
// flags, without repair. Builders reach the scene through the shared mScene and mManager, so they
// must run after the scene is replaced and before the validator is. The cycle and empty-layer test
// takes these steps by hand because it also checks the return value and the status record.
class SceneValidatorMessagesTest : public SceneValidatorTest {
protected:
    struct Case {
        const char* what;
        uint32_t flags;
        // Deferred, because mScene changes for each case: objects made while the table is being
        // filled in would land in an earlier scene.
        std::function<void()> build;
        // The complete list in order. The comparison is for equality, so an extra message fails
        // the case, and an empty list demands silence.
        std::vector<std::string> expected;
    };

    // Each case in a scene of its own; the list receives every report.
    void ExpectMessages(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // A fresh scene restarts the numbering that messages carry, such as "Animation Curve
            // (0)". The earlier scene is not destroyed here, mScene just stops pointing at it.
            mScene = FbxScene::Create(mManager, c.what);
            ClearMessages();
            c.build();
            // The returned verdict is dropped, since these cases compare text only.
            MakeValidator().Validate(c.flags, false);
            EXPECT_EQ(Messages(), c.expected);
        }
    }

    // Orders 2 and two points per direction, open, with knots 0 0 1 1 each way.
    template <typename T>
    T* SoundSurface(T* surface) {
        // Two points of order 2 give four knots per direction. The orders and dimensions must be
        // set before the knots are written, as they decide how many there are.
        surface->SetOrders(2, 2);
        surface->SetDimensions(2, FbxNurbsParameters::eOpen, 2, FbxNurbsParameters::eOpen);
        for (double* knots : {surface->KnotsU(), surface->KnotsV()}) {
            // Only the last two knots are written; the leading 0 0 is what the surface already
            // holds after SetDimensions.
            knots[2] = 1.0;
            knots[3] = 1.0;
        }
        // Handing back the same pointer lets the call nest inside OnNode.
        return surface;
    }

    // Connects the curve to the current scene, so the number in a message follows the order in
    // which a case creates its curves. Every key value is 0, which leaves times and interpolation
    // as the only things that differ.
    FbxAnimCurve* CurveWithKeys(const std::vector<int64_t>& ticks,
                                int32_t interpolation = eKFInterpolationLinear) {
        FbxAnimCurve* curve = FbxAnimCurve::CreateConnectedTo(mScene, "curve");
        curve->ReserveKeys(static_cast<int32_t>(ticks.size()));
        for (size_t i = 0; i < ticks.size(); ++i) {
            // Keys go in by position and are not sorted, so {0, 20, 10} really stores a key
            // earlier than the one before it.
            curve->SetKey(static_cast<int32_t>(i), FbxTimeValue(ticks[i]), 0.0f, interpolation);
        }
        return curve;
    }
};

TEST_F(SceneValidatorMessagesTest, LayerElementsNameTheirKindLabelAndCounts) {
    // The label goes inside the brackets and the name into the sentence, and they can differ:
    // "VertexColor" against "vertex color". The two texture kinds share both strings.
    struct Kind {
        int32_t kind;
        const char* label;
        const char* name;
    };
    // Every kind but materials takes a short direct array by control point.
    const Kind kinds[] = {
        {FbxLayerKind::eNormal, "Normal", "normals"},
        {FbxLayerKind::eVertexColor, "VertexColor", "vertex color"},
        {FbxLayerKind::eDiffuseTexture, "UV", "uv"},
        {FbxLayerKind::eDiffuseTexture + 1, "UV", "uv"},
        {FbxLayerKind::eTangent, "Tangent", "tangent"},
        {FbxLayerKind::eBinormal, "Binormal", "binormal"},
        {FbxLayerKind::eVisibility, "Visibility", "visibility"},
        {FbxLayerKind::eSmoothing, "Smoothing", "smoothing"},
        {FbxLayerKind::eVertexCrease, "VertexCrease", "vertexcrease"},
        {FbxLayerKind::eEdgeCrease, "EdgeCrease", "edgecrease"},
        {FbxLayerKind::eHole, "Hole", "hole"},
    };
    std::vector<Case> cases;
    for (const Kind& kind : kinds) {
        // The closure keeps its own copy of the kind, because it runs only later, inside
        // ExpectMessages.
        cases.push_back(
            {kind.label,
             V::eLayerElements,
             [this, kind] {
                 FbxMesh* mesh = MeshOnNode("m", 6);
                 // Mapping by control point needs one element for each of the 6 points, so 5 is
                 // one short and both numbers appear in the message.
                 AddElement(*mesh, kind.kind, Mode::eByControlPoint, Ref::eDirect, 5);
             },
             {std::string("Mesh(m) [LayerElement") + kind.label + "(0)]: Reference mode is eDirect but " +
              kind.name + " number of elements in the DirectArray (5) is less than expected (6)."}});
    }
    ExpectMessages(cases);
}

TEST_F(SceneValidatorMessagesTest, LayerElementModesAndIndices) {
    ExpectMessages({
        {"unknown mapping",
         V::eLayerElements,
         [this] {
             // One element for 3 points would be too few under a known mapping, yet only the mode
             // is expected: an unknown mapping ends the checks of that element.
             AddElement(*MeshOnNode("m", 3), FbxLayerKind::eNormal, static_cast<Mode>(7), Ref::eDirect, 1);
         },
         {"Mesh(m) [LayerElementNormal(0)]: Invalid mapping mode(7)"}},
        {"unknown reference",
         V::eLayerElements,
         [this] {
             // Index 9 lies far past the 3 direct elements, but the unknown reference mode is
             // reported alone, before any index is looked at.
             AddElement(*MeshOnNode("m", 3), FbxLayerKind::eNormal, Mode::eByControlPoint,
                        static_cast<Ref>(3), 3, {9});
         },
         {"Mesh(m) [LayerElementNormal(0)]: Invalid reference mode(3)"}},
        {"negative reference",
         V::eLayerElements,
         [this] {
             AddElement(*MeshOnNode("m", 3), FbxLayerKind::eNormal, Mode::eByControlPoint,
                        static_cast<Ref>(-1));
         },
         {"Mesh(m) [LayerElementNormal(0)]: Invalid reference mode(-1)"}},
        {"indexed smoothing",
         V::eLayerElements,
         [this] {
             // Index 0 into one element is in range, so the reference mode is the only fault.
             AddElement(*MeshOnNode("m", 3), FbxLayerKind::eSmoothing, Mode::eByPolygon, Ref::eIndexToDirect,
                        1, {0});
         },
         {"Mesh(m) [LayerElementSmoothing(0)]: Reference mode is not eDirect."}},
        {"direct material",
         V::eLayerElements,
         [this] {
             // The reverse of smoothing: materials must be indexed, so eDirect is what gets
             // reported.
             AddElement(*MeshOnNode("m", 3, 1), FbxLayerKind::eMaterial, Mode::eAllSame, Ref::eDirect);
         },
         {"Mesh(m) [LayerElementMaterial(0)]: Reference mode is not eIndexToDirect."}},
        {"index past the direct items",
         V::eLayerElements,
         [this] {
             // Two direct elements allow indexes 0 and 1. The 2 in the middle is out of range,
             // though there is an index for each of the three corners.
             AddElement(*MeshOnNode("m", 3), FbxLayerKind::eNormal, Mode::eByPolygonVertex,
                        Ref::eIndexToDirect, 2, {0, 2, 1});
         },
         {"Mesh(m) [LayerElementNormal(0)]: Bad value in index array"}},
        {"second polygon group",
         V::eLayerElements,
         [this] {
             FbxMesh* mesh = MeshOnNode("m", 3);
             // This first group is valid and must stay silent, so that the message can come only
             // from layer 1.
             AddElement(*mesh, FbxLayerKind::ePolygonGroup, Mode::eByPolygon, Ref::eIndex, 0, {0});
             mesh->AppendLayer();
             FbxLayerChannel* second = mesh->LayerAt(1)->CreateChannel(FbxLayerKind::ePolygonGroup);
             second->SetMappingMode(Mode::eByPolygon);
             second->SetReferenceMode(Ref::eIndex);
             // The mesh has one polygon, so group 0 passes and 1 does not. The number in the
             // message, (1), is the layer's.
             const int32_t pastThePolygons = 1;
             second->GetIndexArray().Add(&pastThePolygons);
         },
         {"Mesh(m) [LayerElementPolygonGroup(1)]: Bad value in index array"}},
        {"corner past the points",
         V::ePolygonVertices,
         [this] { MeshOnNode("m", 2); },
         {"Mesh(m) [PolygonVertices]: Bad value in index array"}},
    });
}

// The cluster cases ask for eSkins and eClusters together. The last one holds a bad index under
// eClusters alone and expects nothing, because clusters are reached only when skins are tested.
TEST_F(SceneValidatorMessagesTest, SkinsAndClusters) {
    ExpectMessages({
        {"skinning mode",
         V::eSkins,
         [this] {
             FbxSkin* skin = nullptr;
             SkinnedCluster(*MeshOnNode("m", 3), {0}, &skin);
             // The expected text ends with a colon and a space and has nothing after them.
             skin->SetSkinningMode(4);
         },
         {"Mesh(m) [Skin(0) Unknown Type (4)]: "}},
        {"link mode",
         V::eSkins | V::eClusters,
         [this] { SkinnedCluster(*MeshOnNode("m", 3), {0})->SetLinkModeCode(3); },
         {"Mesh(m) [Skin(0) Cluster(0)]: Invalid LinkMode (3)"}},
        {"link object",
         V::eSkins | V::eClusters,
         [this] {
             FbxMesh* mesh = MeshOnNode("m", 3);
             FbxSkin* skin = FbxSkin::CreateInContainer(mScene, "skin");
             mesh->AttachDeformer(skin);
             FbxCluster* cluster = FbxCluster::CreateInContainer(mScene, "cluster");
             skin->AttachSourceObject(cluster);
             // The cluster does have a source object, but a material is not a node, which is what
             // makes the link invalid.
             cluster->AttachSourceObject(FbxSurfaceMaterial::CreateInContainer(mScene, "not a node"));
         },
         {"Mesh(m) [Skin(0) Cluster(0)]: Invalid Link object"}},
        {"associate model",
         V::eSkins | V::eClusters,
         [this] {
             FbxCluster* cluster = SkinnedCluster(*MeshOnNode("m", 3), {0});
             // eNormalize is the 0 in the message. An associated node is a fault only in
             // combination with the link mode, so the case sets both.
             cluster->SetLinkModeCode(FbxCluster::eNormalize);
             cluster->SetAssociatedNode(NodeUnderRoot("associate"));
         },
         {"Mesh(m) [Skin(0) Cluster(0)]: AssociatedModel not expected for the current LinkMode (0)"}},
        {"negative index",
         V::eSkins | V::eClusters,
         [this] {
             SkinnedCluster(*MeshOnNode("m", 3), {0, -1});
         },
         {"Mesh(m) [Skin(0) Cluster(0)]: Bad value in index array"}},
        {"clusters unasked", V::eClusters, [this] { SkinnedCluster(*MeshOnNode("m", 3), {-1}); }, {}},
    });
}

// Several cases pass eSkins although no skin is involved: the surface, curve and line checks
// answer to that flag too. NURBS and patch faults add a closing "contains unexpected data values"
// line, while line faults do not.
TEST_F(SceneValidatorMessagesTest, NurbsFamilyAndLines) {
    ExpectMessages({
        {"surface mode",
         V::eSkins,
         [this] { OnNode(SoundSurface(FbxNurbs::Create(mManager, "")), "n")->SetDisplayMode(5); },
         {"Nurbs(n) Invalid surface mode(5)", "Nurbs(n)  contains unexpected data values"}},
        {"surface types",
         V::eSkins,
         [this] {
             FbxNurbsSurface* surface = OnNode(FbxNurbsSurface::Create(mManager, ""), "s");
             surface->SetOrders(2, 2);
             // The types 3 and -1 fall on either side of the valid range. Each direction gets its
             // own message, and one summary line follows both.
             surface->SetDimensions(2, 3, 2, -1);
         },
         {"NurbsSurface(s) Invalid NURBS U type (3)", "NurbsSurface(s) Invalid NURBS V type (-1)",
          "NurbsSurface(s)  contains unexpected data values"}},
        {"curve type",
         V::eSkins,
         [this] {
             FbxNurbsCurve* curve = OnNode(FbxNurbsCurve::Create(mManager, ""), "c");
             curve->SetOrder(2);
             // The second 3 is the invalid form. The double space before "type" in the expected
             // text is part of the match.
             curve->SetPointCountAndForm(3, 3);
         },
         {"NurbsCurve(c) Invalid NURBS  type (3)", "NurbsCurve(c)  contains unexpected data values"}},
        {"patch layers",
         V::eLayerElements,
         [this] {
             FbxPatch* patch = OnNode(FbxPatch::Create(mManager, ""), "p");
             // Two by two points make the 4 elements expected, against the 3 supplied.
             patch->SetDimensions(2, FbxPatch::eLinear, 2, FbxPatch::eLinear);
             AddElement(*patch, FbxLayerKind::eNormal, Mode::eByControlPoint, Ref::eDirect, 3);
         },
         {"Patch(p) [LayerElementNormal(0)]: Reference mode is eDirect but normals number of elements in the "
          "DirectArray (3) is less than expected (4).",
          "Patch(p)  contains unexpected data values"}},
        {"sound surface",
         V::eSkins,
         [this] { OnNode(SoundSurface(FbxNurbsSurface::Create(mManager, "")), "s"); },
         {}},
        {"line point",
         V::eSkins,
         [this] {
             FbxLine* line = OnNode(FbxLine::Create(mManager, ""), "l");
             line->ResetControlPoints(2);
             line->ResizePointIndices(2);
             line->SetPointIndexAt(1, 1, true);
             // Index 1 is stored while there are two points. Shrinking to one afterwards leaves it
             // past the end.
             line->ResetControlPoints(1);
         },
         {"Line(l) [PointIndex]: Bad value in index array"}},
        {"line end",
         V::eSkins,
         [this] {
             FbxLine* line = OnNode(FbxLine::Create(mManager, ""), "l");
             line->ResetControlPoints(1);
             line->ResizePointIndices(2);
             line->AddEndPoint(1);
             // An end point names a slot of the index list, not a control point. Cutting the list
             // to one slot leaves end point 1 without its slot.
             line->ResizePointIndices(1);
         },
         {"Line(l) [EndPointIndex]: Bad value in index array"}},
    });
}

TEST_F(SceneValidatorMessagesTest, ShapesAnimationAndGlobalSettings) {
    ExpectMessages({
        {"shape",
         V::eShapes,
         [this] {
             // Three control points allow indexes 0 to 2, so 3 is the first one past them.
             ShapeOf(MeshOnNode("m", 3), {0, 3});
         },
         {"Shape(target) [EndPointIndex]: Bad value in index array"}},
        {"key order",
         V::eAnimCurveKeys,
         [this] {
             CurveWithKeys({0, 20, 10});
         },
         {"[Animation Curve (0)]: Time value of key is not incremental"}},
        {"interpolation",
         V::eAnimCurveKeys,
         [this] {
             CurveWithKeys({0, 10})->SetKeyInterpolation(1, 0);
         },
         {"[Animation Curve (0)]: Unknown Interpolation flag"}},
        {"tangent mode",
         V::eAnimCurveKeys,
         [this] {
             CurveWithKeys({0, 10}, eKFInterpolationCubic)->SetKeyTangentMode(0, eKFTangentClamp);
         },
         {"[Animation Curve (0)]: Unknown TangentMode flag"}},
        {"zero duration",
         V::eAnimCurveKeys,
         [this] {
             CurveWithKeys({5});
             // Both keys now sit at time 0, which is reported as zero duration and not as a key
             // order fault. The single-key curve before it also spans no time but passes, hence
             // the number 1.
             CurveWithKeys({0, 10})->SetKeyTime(1, FbxTimeValue(0));
         },
         {"[Animation Curve (1)]: Duration is zero"}},
        {"empty layer",
         V::eEmptyAnimLayers,
         [this] {
             FbxAnimStack* stack = FbxAnimStack::CreateInContainer(mScene, "take");
             FbxAnimLayer::CreateInContainer(stack, "base")
                 ->AttachSourceObject(FbxObject::Create(mManager, "x"));
             // Layer 0 holds an object and is passed over, but it still counts, so the empty one
             // is number 1.
             FbxAnimLayer::CreateInContainer(stack, "empty");
         },
         {"Empty AnimLayer 1 on AnimStack(0) [take]"}},
        {"global settings",
         V::eAnimCurveKeys,
         [this] {
             FbxGlobalSettings* settings = mScene->GetGlobalSettings();
             // Three settings are wrong at once, and each gets its own message in a fixed order:
             // time mode, protocol, snap.
             settings->SetTimeMode(19);
             settings->SetTimeProtocol(3);
             settings->SetSnapOnFrameMode(-1);
         },
         {"[GlobalSettings]: Invalid TimeMode value(19)", "[GlobalSettings]: Invalid TimeProtocol value(3)",
          "[GlobalSettings]: Invalid SnapOnFrameMode value(-1)"}},
    });
}

// The cycle test writes to the status record only, the empty-layer test to the
// message list only.
TEST_F(SceneValidatorMessagesTest, CycleAndEmptyLayerReportToOneSideOnly) {
    FbxNode* parent = NodeUnderRoot("parent");
    FbxNode* child = FbxNode::CreateInContainer(mScene, "child");
    parent->AddChild(child);
    // Closes the loop from child back to parent. Without this link there is no cycle to find, so a
    // failure stops the test here.
    ASSERT_TRUE(LinkPastTheGuard(child, parent));
    EXPECT_FALSE(MakeValidator().Validate(V::eCycles, false));
    EXPECT_EQ(mStatus.Code(), eFbxMalformedScene);
    EXPECT_STREQ(mStatus.MessageText(), "Cycle(s) detected in the scene graph");
    EXPECT_TRUE(Messages().empty());

    ClearMessages();
    // The cycle is still in the old scene, so the second half needs a new one.
    mScene = FbxScene::Create(mManager, "layers");
    FbxAnimStack* stack = FbxAnimStack::CreateInContainer(mScene, "take");
    FbxAnimLayer::CreateInContainer(stack, "a");
    FbxAnimLayer::CreateInContainer(stack, "b");
    // Validation fails here even though the status stays at success, so the return value has to be
    // checked as well as the status.
    EXPECT_FALSE(MakeValidator().Validate(V::eEmptyAnimLayers, false));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Empty AnimLayer 0 on AnimStack(0) [take]",
                                                    "Empty AnimLayer 1 on AnimStack(0) [take]"}));
    // The first half left eFbxMalformedScene in this record, so success here also shows that it
    // was reset between the two runs.
    EXPECT_EQ(mStatus.Code(), eFbxSuccess);
}

// A geometry is named after its node, with the count of nodes using it when
// more than one does, unless it has a name of its own.
TEST_F(SceneValidatorMessagesTest, GeometryDisplayNames) {
    ExpectMessages({
        {"shared",
         V::ePolygonVertices,
         [this] { NodeUnderRoot("second")->SetNodeAttribute(MeshOnNode("first", 2)); },
         {"Mesh(first (2) references) [PolygonVertices]: Bad value in index array"}},
        {"own name",
         V::ePolygonVertices,
         [this] {
             FbxMesh* mesh = MeshOnNode("node", 2);
             NodeUnderRoot("other")->SetNodeAttribute(mesh);
             // Two nodes use this mesh, yet its own name replaces both the node name and the
             // reference count.
             mesh->SetName("body");
         },
         {"Mesh(body) [PolygonVertices]: Bad value in index array"}},
        {"no node",
         V::ePolygonVertices,
         [this] {
             // Built by hand to leave the mesh without a node or a name, which gives the empty
             // brackets. It has no control points either, so even corner 0 is out of range.
             FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, "");
             mesh->StartPolygon();
             mesh->AppendPolygonVertex(0);
         },
         {"Mesh() [PolygonVertices]: Bad value in index array"}},
    });
}

}  // namespace
}  // namespace vuvuvu
