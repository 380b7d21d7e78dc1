/*
 * Runs the scene validator over small hand-built scenes and compares its return value, its message
 * list, the status and the state of the objects afterwards. The fixture supplies the manager, the
 * scene and the builders; a validator from MakeValidator is bound to the scene, status and message
 * list of that moment, so a test that replaces mScene has to make its validator afterwards.
 * Messages pile up across runs until ClearMessages empties both the list and the status, which is
 * why it stands between two runs whose findings are compared separately. The tests go from flag
 * selection through repair, index bounds, expected counts and cycles to the cluster and material
 * index checks.
 */
#include "vuvuvu/fileio/FbxSceneValidator.h"

#include <string>
#include <vector>

#include "FbxSceneValidatorTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"

namespace vuvuvu {
namespace {

// --- Which tests a flag word selects ---

class SceneValidatorGatingTest : public SceneValidatorTest {
protected:
    // The comparison covers at most the text's own length, so a text shorter than the start simply
    // compares unequal. An empty start would match every text.
    static bool AnyStartsWith(const std::vector<std::string>& texts, const std::string& start) {
        for (const std::string& text : texts) {
            if (text.compare(0, start.size(), start) == 0) return true;
        }
        return false;
    }

    // One fault for every test, each telling itself apart by its message.
    void BuildOneFaultOfEachKind() {
        // The parent already hangs under the root, so making the root its child closes a loop of
        // two nodes.
        FbxNode* parent = NodeUnderRoot("parent");
        LinkPastTheGuard(parent, mScene->GetRootNode());
        FbxAnimStack* stack = FbxAnimStack::CreateInContainer(mScene, "take");
        FbxAnimLayer::CreateInContainer(stack, "a");
        FbxAnimLayer::CreateInContainer(stack, "b");
        FbxAnimCurve* curve = FbxAnimCurve::CreateConnectedTo(mScene, "curve");
        // The key times run backwards, 10 and then 0, which is the fault the curve test has to
        // report.
        curve->ReserveKeys(2);
        curve->SetKey(0, FbxTimeValue(10), 0.0f, eKFInterpolationLinear);
        curve->SetKey(1, FbxTimeValue(0), 0.0f, eKFInterpolationLinear);
        mScene->GetGlobalSettings()->SetTimeMode(40);
        // With two control points the valid indices are 0 and 1, but MeshOnNode always builds a
        // triangle over 0, 1 and 2, so its last corner is out of range. The same count of two
        // makes the single normal below too few and puts the shape's index 5 out of range.
        FbxMesh* mesh = MeshOnNode("m", 2);
        AddElement(*mesh, FbxLayerKind::eNormal, Mode::eByControlPoint, Ref::eDirect, 1);
        FbxSkin* skin = nullptr;
        // Index 0 is within the mesh's two points, so the cluster's fault is the link mode code
        // and not its index array. The skin gets its own fault on the next line, which lets the
        // two tests be told apart.
        SkinnedCluster(*mesh, {0}, &skin)->SetLinkModeCode(7);
        skin->SetSkinningMode(9);
        ShapeOf(mesh, {5});
    }
    // The tests that reported, by the start of their messages.
    std::vector<std::string> Reporting(uint32_t flags) {
        // Each call starts from a new scene and cleared messages, so a row of the table can't see
        // the faults or findings of the row before it.
        mScene = FbxScene::Create(mManager, "scene");
        ClearMessages();
        BuildOneFaultOfEachKind();
        MakeValidator().Validate(flags, false);
        const std::vector<std::string> messages = Messages();
        std::vector<std::string> reporting;
        // The cycle finding is looked up in the status, not in the message list. The history is
        // searched because other tests of the same run may record their own errors after it; it is
        // there because SetUp turns history keeping on.
        if (AnyStartsWith(StatusHistory(), "Cycle")) reporting.push_back("cycles");
        // The order of this table, with cycles put first above, fixes the order of the returned
        // names. The expected lists must follow it, since whole vectors are compared.
        const std::pair<const char*, const char*> tests[] = {
            {"emptylayers", "Empty AnimLayer"},       {"curves", "[Animation Curve"},
            {"settings", "[GlobalSettings]"},         {"corners", "Mesh(m) [PolygonVertices]"},
            {"elements", "Mesh(m) [LayerElement"},    {"skins", "Mesh(m) [Skin(0) Unknown"},
            {"clusters", "Mesh(m) [Skin(0) Cluster"}, {"shapes", "Shape("},
        };
        for (const auto& [name, start] : tests) {
            if (AnyStartsWith(messages, start)) reporting.push_back(name);
        }
        return reporting;
    }
};

TEST_F(SceneValidatorGatingTest, FlagWordSelectsTheTests) {
    using Names = std::vector<std::string>;
    // Some selections aren't one flag to one test. The settings are reported along with either
    // animation test, 0x10 and 0x8000 each select the layer elements by themselves, and eClusters
    // yields nothing unless eSkins is set too. eSelectionNodes adds no finding for this scene.
    const struct {
        uint32_t flags;
        Names reporting;
    } cases[] = {
        {0x0, {}},
        {V::eCycles, {"cycles"}},
        {V::eEmptyAnimLayers, {"emptylayers", "settings"}},
        {V::eAnimCurveKeys, {"curves", "settings"}},
        {V::ePolygonVertices, {"corners"}},
        {0x10, {"elements"}},
        {0x8000, {"elements"}},
        {V::eSkins, {"skins"}},
        {V::eClusters, {}},
        {V::eSkins | V::eClusters, {"skins", "clusters"}},
        {V::eShapes, {"shapes"}},
        {V::eSelectionNodes, {}},
        {V::eCycles | V::eSelectionNodes, {"cycles"}},
        {V::eReaderObjectChecks, {"skins", "clusters", "shapes"}},
        {0xFFFFFFFF,
         {"cycles", "emptylayers", "curves", "settings", "corners", "elements", "skins", "clusters",
          "shapes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(Reporting(c.flags), c.reporting);
    }
}

TEST_F(SceneValidatorGatingTest, CheckGeometryRunsTheGeometryTestsUnderItsOwnName) {
    FbxSceneValidator validator = MakeValidator();
    // A null geometry answers false but adds no message; the check for an empty list below covers
    // this call as well.
    EXPECT_FALSE(validator.CheckGeometry(nullptr, V::ePolygonVertices));
    FbxMesh* mesh = MeshOnNode("node", 2);
    mesh->SetName("");
    // The mesh has the bad third corner already, yet it passes here: cycles, empty layers and
    // curve keys belong to the scene, so these flags start no test of the geometry.
    EXPECT_TRUE(validator.CheckGeometry(mesh, V::eCycles | V::eEmptyAnimLayers | V::eAnimCurveKeys));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(validator.CheckGeometry(mesh, V::ePolygonVertices));
    // The geometry's own name, empty here: the node does not lend it.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Mesh() [PolygonVertices]: Bad value in index array"});
}

// --- Repair against report-only ---

TEST_F(SceneValidatorTest, LayerElementIsEmptiedOnlyInRepairMode) {
    const char* problem =
        "Mesh(m) [LayerElementNormal(0)]: Reference mode is eDirect but normals number of elements in the "
        "DirectArray (5) is less than expected (6).";
    // Six control points mapped by control point call for six direct items. The five given are one
    // short, which yields the (5) and (6) in the text above.
    FbxMesh* mesh = MeshOnNode("m", 6);
    FbxLayerChannel* normals =
        AddElement(*mesh, FbxLayerKind::eNormal, Mode::eByControlPoint, Ref::eDirect, 5);
    FbxSceneValidator validator = MakeValidator();

    // A report-only run answers false and leaves the five items in place; the status carries the
    // same text as the message list.
    EXPECT_FALSE(validator.Validate(V::eLayerElements, false));
    EXPECT_FALSE(validator.IsRepairOn());
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 5);
    EXPECT_EQ(Messages(), std::vector<std::string>{problem});
    EXPECT_EQ(mStatus.Code(), eFbxMalformedScene);
    EXPECT_STREQ(mStatus.MessageText(), problem);

    ClearMessages();
    // In repair mode the same fault is still reported, now with the note about emptying, but the
    // answer is true because the element has been put right.
    EXPECT_TRUE(validator.Validate(V::eLayerElements, true));
    EXPECT_TRUE(validator.IsRepairOn());
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 0);
    // Emptying clears the arrays and keeps the channel on its layer, so pointers to the element
    // stay valid.
    EXPECT_EQ(mesh->NormalChannelAt(0), normals);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{std::string(problem) +
                                       " LayerElement has been emptied because of unexpected bad data."});

    // Emptied, the element passes.
    ClearMessages();
    EXPECT_TRUE(validator.Validate(V::eLayerElements, false));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SceneValidatorTest, BrokenSkinIsDestroyedOnlyInRepairModeAndAloneOfItsGeometry) {
    FbxMesh* mesh = MeshOnNode("m", 3);
    FbxSkin* broken = nullptr;
    FbxSkin* sound = nullptr;
    // The mesh has points 0 to 2, so index 3 is the first one out of range. The second skin lists
    // just valid points and must survive the repair.
    SkinnedCluster(*mesh, {0, 3}, &broken);
    SkinnedCluster(*mesh, {0, 1, 2}, &sound);
    FbxSceneValidator validator = MakeValidator();

    EXPECT_FALSE(validator.Validate(V::eReaderObjectChecks, false));
    EXPECT_EQ(mesh->DeformerCountOfType(FbxDeformer::eSkin), 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Mesh(m) [Skin(0) Cluster(0)]: Bad value in index array"});

    ClearMessages();
    // This run destroys the first skin, so its pointer must not be used from here on. The message
    // is the same as in the report-only run, without the note that an emptied layer element gets.
    validator.Validate(V::eReaderObjectChecks, true);
    // The count is asserted so that the test stops before asking for a skin that isn't there. The
    // surviving skin has moved up from index 1 to index 0.
    ASSERT_EQ(mesh->DeformerCountOfType(FbxDeformer::eSkin), 1);
    EXPECT_EQ(mesh->DeformerOfType(0, FbxDeformer::eSkin), sound);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Mesh(m) [Skin(0) Cluster(0)]: Bad value in index array"});

    ClearMessages();
    EXPECT_TRUE(validator.Validate(V::eReaderObjectChecks, true));
    EXPECT_TRUE(Messages().empty());
}

// The base has three points, so index 3 is out of range. Both rounds expect the shape to lose its
// point indices and control points together, including the round with repair off.
TEST_F(SceneValidatorTest, ShapeIsEmptiedWhateverTheMode) {
    for (const bool repair : {false, true}) {
        SCOPED_TRACE(repair);
        FbxShape* shape = ShapeOf(MeshOnNode("m", 3), {0, 3});
        MakeValidator().Validate(V::eShapes, repair);
        EXPECT_EQ(shape->PointIndexCount(), 0);
        EXPECT_EQ(shape->ControlPointCount(), 0);
        EXPECT_EQ(Messages(),
                  std::vector<std::string>{"Shape(target) [EndPointIndex]: Bad value in index array"});
        ClearMessages();
        // The second round needs a scene without the first round's mesh and shape, or the two
        // rounds would mix.
        mScene = FbxScene::Create(mManager, "next");
    }
}

TEST_F(SceneValidatorTest, ShapesWithinTheirBaseStayAndOrphansGoOnceTheyNameAPoint) {
    // Indices 0 and 2 both lie below the base's three points, so this shape keeps its two entries.
    FbxShape* within = ShapeOf(MeshOnNode("m", 3), {0, 2});
    FbxShape* orphanEmpty = ShapeOf(nullptr, {});
    FbxShape* orphan = ShapeOf(nullptr, {0});
    MakeValidator().Validate(V::eShapes, true);
    EXPECT_EQ(within->PointIndexCount(), 2);
    EXPECT_EQ(within->ControlPointCount(), 2);
    EXPECT_EQ(orphanEmpty->PointIndexCount(), 0);
    EXPECT_EQ(orphan->PointIndexCount(), 0);
    // The one message comes from the orphan that names point 0: without a base there are no points
    // for it to refer to. The orphan without indices names nothing and so passes silently.
    EXPECT_EQ(Messages().size(), 1u);
}

// Shapes' layer elements are tested whatever the flag word, as soon as shapes are.
TEST_F(SceneValidatorTest, ShapeLayerElementsRunWithTheShapes) {
    FbxShape* shape = ShapeOf(MeshOnNode("m", 3), {0, 1});
    // The shape has two control points, one per index, so a single normal is one short. Its point
    // indices are valid, which leaves the element as the one finding although eLayerElements isn't
    // set.
    AddElement(*shape, FbxLayerKind::eNormal, Mode::eByControlPoint, Ref::eDirect, 1);
    MakeValidator().Validate(V::eShapes, true);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "Shape(target) [LayerElementNormal(0)]: Reference mode is eDirect but normals number "
                  "of elements in the DirectArray (1) is less than expected (2). LayerElement has been "
                  "emptied because of unexpected bad data."});
}

// --- Index bounds of layer elements ---

TEST_F(SceneValidatorTest, IndexBoundsFollowReferenceAndMappingModes) {
    // Each row is tried on a mesh of 4 points and one triangle, which gives 3 corners, 1 polygon
    // and no edges. By polygon vertex under eIndex, 2 is therefore the last valid index and 3 is
    // refused. A bound of zero, from no direct items or no edges, switches the upper check off, so
    // even 1000 passes.
    const struct {
        const char* what;
        Mode mapping;
        Ref reference;
        int32_t directItems;
        int32_t index;
        bool accepted;
    } cases[] = {
        // Index to direct: -1 under every mapping, up to the direct items.
        {"to direct, -1 by control point", Mode::eByControlPoint, Ref::eIndexToDirect, 2, -1, true},
        {"to direct, -1 all same", Mode::eAllSame, Ref::eIndexToDirect, 2, -1, true},
        {"to direct, -2", Mode::eByPolygonVertex, Ref::eIndexToDirect, 2, -2, false},
        {"to direct, last item", Mode::eByPolygonVertex, Ref::eIndexToDirect, 2, 1, true},
        {"to direct, item count", Mode::eByPolygonVertex, Ref::eIndexToDirect, 2, 2, false},
        {"to direct, no items bound nothing", Mode::eByPolygonVertex, Ref::eIndexToDirect, 0, 1000, true},
        // Index: -1 only where an item can be missing, up to the expected count.
        {"index, -1 by polygon vertex", Mode::eByPolygonVertex, Ref::eIndex, 0, -1, true},
        {"index, -1 by polygon", Mode::eByPolygon, Ref::eIndex, 0, -1, true},
        {"index, -1 by edge", Mode::eByEdge, Ref::eIndex, 0, -1, true},
        {"index, -1 by control point", Mode::eByControlPoint, Ref::eIndex, 0, -1, false},
        {"index, -1 all same", Mode::eAllSame, Ref::eIndex, 0, -1, false},
        {"index, last corner", Mode::eByPolygonVertex, Ref::eIndex, 0, 2, true},
        {"index, corner count", Mode::eByPolygonVertex, Ref::eIndex, 0, 3, false},
        {"index, no edges bound nothing", Mode::eByEdge, Ref::eIndex, 0, 1000, true},
        {"mapping none is never looked at", Mode::eNone, Ref::eIndex, 0, -5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mScene = FbxScene::Create(mManager, c.what);
        ClearMessages();
        // The leading 0 is valid in every row, so the second index alone decides the outcome. Two
        // indices are fewer than the triangle's corners or the mesh's points, and accepted rows
        // show that this length is not itself reported.
        AddElement(*MeshOnNode("m", 4), FbxLayerKind::eNormal, c.mapping, c.reference, c.directItems,
                   {0, c.index});
        EXPECT_EQ(MakeValidator().Validate(V::eLayerElements, false), c.accepted);
    }
}

TEST_F(SceneValidatorTest, DirectArraysMayBeEmptyOrLongButNotShort) {
    // Six points expect six items: 0 counts as absent data, 6 fits exactly and 7 leaves one
    // unused. The refused case, 5 items, is in LayerElementIsEmptiedOnlyInRepairMode.
    for (const int32_t items : {0, 6, 7}) {
        FbxMesh* mesh = MeshOnNode("m", 6);
        AddElement(*mesh, FbxLayerKind::eVertexColor, Mode::eByControlPoint, Ref::eDirect, items);
        EXPECT_TRUE(MakeValidator().Validate(V::eLayerElements, false)) << items;
        mScene = FbxScene::Create(mManager, "next");
    }
}

// --- Expected element counts ---

TEST_F(SceneValidatorTest, ExpectedElementCountForEveryMappingAndKind) {
    // 5 points, a triangle and a quad (7 corners), 4 edges.
    FbxMesh* mesh = MeshOnNode("m", 5);
    mesh->StartPolygon();
    for (const int32_t point : {0, 2, 3, 4}) mesh->AppendPolygonVertex(point);
    mesh->ResizeEdges(4);
    FbxMesh* bare = FbxMesh::Create(mManager, "bare");
    bare->ResetControlPoints(3);
    FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, "surface");
    surface->SetOrders(2, 2);
    // Three by three open control points give the 9 that the surface row expects by control point.
    surface->SetDimensions(3, FbxNurbsParameters::eOpen, 3, FbxNurbsParameters::eOpen);
    FbxShape* shape = FbxShape::Create(mManager, "shape");
    shape->ResetControlPoints(2);

    // For the mesh, modes 1 to 4 count points, corners, polygons and edges, while modes 0 and 5
    // give 1. A mesh without polygons gives 0 for corners, polygons and edges, but a surface or
    // shape gives 1 there. Modes outside 0 to 5 and a null geometry give 0.
    const struct {
        const char* what;
        const FbxGeometryBase* geometry;
        int32_t counts[8];  // modes 0 to 5, then 6 and -1
    } cases[] = {
        {"mesh", mesh, {1, 5, 7, 2, 4, 1, 0, 0}},
        {"mesh without polygons", bare, {1, 3, 0, 0, 0, 1, 0, 0}},
        {"nurbs surface", surface, {1, 9, 1, 1, 1, 1, 0, 0}},
        {"shape", shape, {1, 2, 1, 1, 1, 1, 0, 0}},
        {"null", nullptr, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    const int32_t modes[8] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (const auto& c : cases) {
        for (int32_t m = 0; m < 8; ++m) {
            EXPECT_EQ(V::ExpectedElementCount(c.geometry, static_cast<Mode>(modes[m])), c.counts[m])
                << c.what << ", mode " << modes[m];
        }
    }
}

// --- Cycles ---

TEST_F(SceneValidatorTest, SharedChildIsNoCycleButALinkToAnAncestorIs) {
    FbxNode* a = NodeUnderRoot("a");
    FbxNode* b = NodeUnderRoot("b");
    FbxNode* shared = FbxNode::CreateInContainer(mScene, "shared");
    a->AddChild(shared);
    // The child now hangs under both a and b, so a walk from the root reaches it twice. Meeting a
    // node again is no cycle in itself; it has to be met on the path that leads down to it.
    ASSERT_TRUE(b->RootProperty().ConnectSourceObject(shared, 0));
    EXPECT_TRUE(MakeValidator().Validate(V::eCycles, false));
    EXPECT_EQ(mStatus.Code(), eFbxSuccess);

    // This closes a, shared, a, so the same graph now has to fail.
    ASSERT_TRUE(LinkPastTheGuard(shared, a));
    EXPECT_FALSE(MakeValidator().Validate(V::eCycles, false));
    EXPECT_STREQ(mStatus.MessageText(), "Cycle(s) detected in the scene graph");
}

TEST_F(SceneValidatorTest, NodesTheDocumentDoesNotListAreNumberedWhenMet) {
    FbxNode* stray = NodeUnderRoot("stray");
    FbxNode* strayChild = FbxNode::CreateInContainer(mScene, "strayChild");
    stray->AddChild(strayChild);
    // Still in the hierarchy, no longer on the scene's node list.
    mScene->DetachMember(stray);
    mScene->DetachMember(strayChild);
    // Just the root is left on the scene's list, while the child still has its parent. Both are
    // asserted, since otherwise the run below wouldn't reach unlisted nodes through the hierarchy.
    ASSERT_EQ(FbxCountSourcesOfClass(*mScene, FbxNode::ClassId), 1);
    ASSERT_EQ(strayChild->GetParent(), stray);
    EXPECT_TRUE(MakeValidator().Validate(V::eCycles, false));

    // The loop runs entirely between the two unlisted nodes, so finding it shows that they are
    // tracked like listed ones.
    ASSERT_TRUE(LinkPastTheGuard(strayChild, stray));
    EXPECT_FALSE(MakeValidator().Validate(V::eCycles, false));
}

// Nodes cost too much under the sanitizers for a chain deep enough to
// overflow a recursive walk here; the validator's benchmark walks one of
// 100,000 levels.
TEST_F(SceneValidatorTest, DeepChainIsWalkedToItsEnd) {
    constexpr int32_t kDepth = 10000;
    FbxNode* parent = mScene->GetRootNode();
    for (int32_t i = 0; i < kDepth; ++i) {
        FbxNode* node = FbxNode::CreateInContainer(mScene, "");
        parent->AddChild(node);
        parent = node;
    }
    EXPECT_TRUE(MakeValidator().Validate(V::eCycles, false));
    // The deepest node links back to the root, making a loop through all 10,001 nodes. It shows up
    // only at the last level, so a walk that stopped early would miss it.
    ASSERT_TRUE(LinkPastTheGuard(parent, mScene->GetRootNode()));
    EXPECT_FALSE(MakeValidator().Validate(V::eCycles, false));
}

TEST_F(SceneValidatorTest, NoDocumentFindsNothing) {
    // With a null document there is nothing to test: all flags with repair on, and the material
    // check, answer true and leave the status and the list untouched.
    FbxSceneValidator validator(nullptr, &mStatus, &mMessages);
    EXPECT_TRUE(validator.Validate(0xFFFFFFFF, true));
    EXPECT_TRUE(validator.CheckMaterialIndices());
    EXPECT_EQ(mStatus.Code(), eFbxSuccess);
    EXPECT_TRUE(Messages().empty());
}

// --- The two index checks no other step of a read bounds ---

TEST_F(SceneValidatorTest, ClusterIndicesStayBelowTheControlPointCount) {
    const struct {
        int32_t index;
        bool accepted;
    } cases[] = {{0, true}, {2, true}, {3, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        mScene = FbxScene::Create(mManager, "scene");
        ClearMessages();
        FbxMesh* mesh = MeshOnNode("m", 3);
        SkinnedCluster(*mesh, {0, c.index});
        // Unlike an emptied layer element, a broken skin makes even a repair run answer false. The
        // refused rows lose their one skin, so the count drops to 0.
        EXPECT_EQ(MakeValidator().Validate(V::eReaderObjectChecks, true), c.accepted);
        EXPECT_EQ(mesh->DeformerCountOfType(FbxDeformer::eSkin), c.accepted ? 1 : 0);
    }
}

TEST_F(SceneValidatorTest, MaterialIndicesStayWithinTheNodesMaterials) {
    // Valid indices run from -1 up to one less than the node's material count. With two materials,
    // 1 passes and 2 fails; with none, -1 is the one value left.
    const struct {
        const char* what;
        int32_t materials;
        std::vector<int32_t> indices;
        bool accepted;
    } cases[] = {
        {"last material", 2, {0, 1, -1}, true}, {"index equal to the count", 2, {0, 2}, false},
        {"below -1", 2, {-2}, false},           {"no materials, -1", 0, {-1, -1}, true},
        {"no materials, 0", 0, {-1, 0}, false}, {"already emptied", 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mScene = FbxScene::Create(mManager, c.what);
        ClearMessages();
        FbxMesh* mesh = MeshOnNode("m", 3, c.materials);
        // The direct array stays empty, so it sets no bound of its own, and the limit comes from
        // the materials on the node.
        FbxLayerChannel* element =
            AddElement(*mesh, FbxLayerKind::eMaterial, Mode::eByPolygon, Ref::eIndexToDirect, 0, c.indices);
        FbxSceneValidator validator = MakeValidator();
        // This check takes no repair switch: it empties a bad element whenever it finds one and
        // still answers false.
        EXPECT_EQ(validator.CheckMaterialIndices(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(Messages().empty());
            EXPECT_EQ(element->GetIndexArray().GetCount(), static_cast<int32_t>(c.indices.size()));
            continue;
        }
        EXPECT_EQ(Messages(),
                  std::vector<std::string>{"Mesh(m) [LayerElementMaterial(0)]: Bad value in index array "
                                           "LayerElement has been emptied because of unexpected bad "
                                           "data."});
        EXPECT_EQ(mStatus.Code(), eFbxMalformedScene);
        EXPECT_EQ(element->GetIndexArray().GetCount(), 0);
        // The emptied element is still the mesh's material channel, as with a repaired normal
        // element.
        EXPECT_EQ(mesh->MaterialChannelAt(0), element);
        // Once emptied, nothing is left to report.
        ClearMessages();
        EXPECT_TRUE(validator.CheckMaterialIndices());
    }
}

TEST_F(SceneValidatorTest, MaterialIndicesOfAGeometryWithoutNodeAreLeftAlone) {
    // The mesh is in the scene but hangs on no node, so there is no material count to hold index 5
    // against, and the element keeps it.
    FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, "loose");
    FbxLayerChannel* element =
        AddElement(*mesh, FbxLayerKind::eMaterial, Mode::eAllSame, Ref::eIndexToDirect, 0, {5});
    EXPECT_TRUE(MakeValidator().CheckMaterialIndices());
    EXPECT_EQ(element->GetIndexArray().GetCount(), 1);
}

// The readers' own pair of calls passes a sound scene untouched.
TEST_F(SceneValidatorTest, SoundSceneLeavesNoMessage) {
    // Every index below sits within its bound: material 1 of two, normals 0 and 1 of two plus a
    // permitted -1, and cluster and shape points up to 3 of four. The shape's order, 3 before 0,
    // doesn't matter.
    FbxMesh* mesh = MeshOnNode("m", 4, 2);
    AddElement(*mesh, FbxLayerKind::eMaterial, Mode::eByPolygon, Ref::eIndexToDirect, 0, {1});
    AddElement(*mesh, FbxLayerKind::eNormal, Mode::eByPolygonVertex, Ref::eIndexToDirect, 2, {0, 1, -1});
    SkinnedCluster(*mesh, {0, 1, 2, 3});
    ShapeOf(mesh, {3, 0});
    FbxSceneValidator validator = MakeValidator();
    // The four calls share one validator with no clearing in between, so the checks at the end
    // cover the findings of all of them.
    EXPECT_TRUE(validator.Validate(0xFFFFFFFF, false));
    EXPECT_TRUE(validator.Validate(V::eCycles, false));
    EXPECT_TRUE(validator.Validate(V::eReaderObjectChecks, true));
    EXPECT_TRUE(validator.CheckMaterialIndices());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(mStatus.Code(), eFbxSuccess);
}

}  // namespace
}  // namespace vuvuvu
