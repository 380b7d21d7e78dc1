/*
 * Registers a small class table and checks how classes are then found, inherited, instanced,
 * walked and removed. Rows from several sets are taken in the order of their places; each fills a
 * handle, enters the registry by name and, when it has a type name, claims a pair of type and
 * subtype in a separate type tree. The first class to claim a name or pair keeps it. Handles and
 * allocator records are globals shared by the tests, so a registry must be unregistered before the
 * next one fills them.
 */
#include "vuvuvu/objects/FbxClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vuvuvu/base/logs/FbxLogMessage.h"
#include "vuvuvu/objects/FbxCollection.h"

namespace vuvuvu {
namespace {

// Test data in the shape of the built-in table: rows at their real places, handed
// in by several subsystems in an order unlike the places, with the curve
// allocator step after place 33.
struct Handles {
    // The object model's own rows are always in the table.
    FbxClassHandle& object = FbxObject::ClassId;
    FbxClassHandle& collection = FbxCollection::ClassId;
    // These start out null. Registration fills them through the addresses held in the rows, and
    // unregistering makes them null again.
    FbxClassHandle document, scene, pose, characterPose, ioBase, importer;
    FbxClassHandle curveBase, curve, kfCurve, node, genericNode, deformer, subDeformer, skin, cluster;
    FbxClassHandle material, lambert, phong, nodeAttribute, null, skeleton;
    FbxClassHandle layerContainer, geometryBase, geometry, mesh, proceduralGeometry;
};
// The row arrays below store addresses of its members, so it has to be one object that lives as
// long as they do.
Handles h;

// Keeps the arguments of the latest call, so a test can see that Instantiate passed them on
// unchanged.
struct AllocatorCall {
    int calls = 0;
    FbxObjectManager* manager = nullptr;
    std::string name;
    const FbxObject* source = nullptr;
};
AllocatorCall gCurveAllocator;
// Only its address is used, as a non-null pointer that can be recognised again. No object lies
// behind it, so the pointers made from it may be compared and passed on but not followed.
int gObjectSentinel;

FbxObject* AllocateCurve(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    ++gCurveAllocator.calls;
    gCurveAllocator.manager = manager;
    gCurveAllocator.name = name;
    gCurveAllocator.source = source;
    return reinterpret_cast<FbxObject*>(&gObjectSentinel);
}

FbxObject* AllocateAny(FbxObjectManager*, const char*, const FbxObject*) {
    return reinterpret_cast<FbxObject*>(&gObjectSentinel);
}

// What the step after place 33 saw of the registry when it ran.
struct StepView {
    bool sawCurve = false;
    bool sawNode = false;
};
StepView gCurveStepView;

// Gives the curve class the keyed curve's allocator, then makes both handles name the curve's
// record. The allocator has to be read first, since h.kfCurve no longer leads to the keyed record
// after the assignment. Both prefix calls therefore reach the same record, and the keyed record
// gets "AnimCurve::" only by inheritance.
void InstallCurveAllocator(FbxClassRegistry& registry, FbxClassTypeTree&) {
    gCurveStepView.sawCurve = !registry.FindClassByName("FbxAnimCurveKFCurve").IsNull();
    gCurveStepView.sawNode = !registry.FindClassByName("FbxNode").IsNull();
    registry.OverrideClassAllocator(h.curve, h.kfCurve.Allocator());
    h.kfCurve = h.curve;
    h.curve.SetNamePrefix("AnimCurve::");
    h.kfCurve.SetNamePrefix("AnimCurve::");
}

constexpr FbxClassAllocator A = AllocateAny;

// The columns are place, handle, class name, parent handle, allocator, type name, subtype and name
// prefix. A null type name keeps a class out of the type tree, and a null prefix is looked up in
// the ancestors, whereas "" is a prefix of its own. A parent listed in these arrays has a lower
// place than its children, so its handle is filled before a child needs it.
const FbxClassRow kSceneRows[] = {
    {16, &h.document, "FbxDocument", &h.collection, A, "Document", nullptr, "Document::"},
    {17, &h.scene, "FbxScene", &h.document, A, "Scene", nullptr, "Scene::"},
    {40, &h.node, "FbxNode", &h.object, A, "Model", nullptr, "Model::"},
    {41, &h.genericNode, "FbxGenericNode", &h.object, A, "GenericNode", "GenericNode", ""},
    {47, &h.nodeAttribute, "FbxNodeAttribute", &h.object, A, "NodeAttribute", "NodeAttribute",
     "NodeAttribute::"},
    {63, &h.null, "FbxNull", &h.nodeAttribute, A, "NodeAttribute", "Null", nullptr},
    {69, &h.skeleton, "FbxSkeleton", &h.nodeAttribute, A, nullptr, nullptr, nullptr},
};
// FbxCluster has the type name "Deformer" but descends from FbxSubDeformer, so its type and its
// inherited prefix come from different classes. FbxProceduralGeometry, FbxSurfaceLambert and
// FbxSurfacePhong repeat pairs already claimed at places 72 and 46.
const FbxClassRow kGeometryRows[] = {
    {42, &h.deformer, "FbxDeformer", &h.object, A, "Deformer", nullptr, "Deformer::"},
    {43, &h.subDeformer, "FbxSubDeformer", &h.object, A, "SubDeformer", nullptr, "SubDeformer::"},
    {46, &h.material, "FbxSurfaceMaterial", &h.object, A, "Material", nullptr, "Material::"},
    {48, &h.skin, "FbxSkin", &h.deformer, A, "Deformer", "Skin", nullptr},
    {51, &h.cluster, "FbxCluster", &h.subDeformer, A, "Deformer", "Cluster", nullptr},
    {71, &h.layerContainer, "FbxLayerContainer", &h.nodeAttribute, A, nullptr, nullptr, nullptr},
    {72, &h.geometryBase, "FbxGeometryBase", &h.layerContainer, A, "Geometry", nullptr, "Geometry::"},
    {74, &h.geometry, "FbxGeometry", &h.geometryBase, A, nullptr, nullptr, nullptr},
    {75, &h.mesh, "FbxMesh", &h.geometry, A, "Geometry", "Mesh", nullptr},
    {83, &h.proceduralGeometry, "FbxProceduralGeometry", &h.geometry, A, "Geometry", nullptr, nullptr},
    {93, &h.lambert, "FbxSurfaceLambert", &h.material, A, "Material", nullptr, nullptr},
    {94, &h.phong, "FbxSurfacePhong", &h.lambert, A, "Material", nullptr, nullptr},
};
// The first two rows have no allocator. The curve gets one from the step that runs after place 33,
// while the base class stays without. The curve and the keyed curve carry the same pair, which
// goes to place 32.
const FbxClassRow kAnimationRows[] = {
    {31, &h.curveBase, "FbxAnimCurveBase", &h.object, nullptr, nullptr, nullptr, nullptr},
    {32, &h.curve, "FbxAnimCurve", &h.curveBase, nullptr, "AnimationCurve", nullptr, nullptr},
    {33, &h.kfCurve, "FbxAnimCurveKFCurve", &h.curve, AllocateCurve, "AnimationCurve", nullptr, nullptr},
};
const FbxClassTableStep kAnimationSteps[] = {{33, InstallCurveAllocator, nullptr}};
const FbxClassRow kRiggingRows[] = {
    {5, &h.pose, "FbxPose", &h.object, A, "Pose", nullptr, "Pose::"},
    {7, &h.characterPose, "FbxCharacterPose", &h.object, A, "Pose", "CharacterPose", "Pose::"},
};
const FbxClassRow kFileRows[] = {
    {11, &h.ioBase, "FbxIOBase", &h.object, A, nullptr, nullptr, nullptr},
    {36, &h.importer, "FbxImporter", &h.ioBase, A, nullptr, nullptr, nullptr},
};

const FbxClassRowSet kSets[] = {
    {"rigging", kRiggingRows, {}},
    {"fileio", kFileRows, {}},
    {"animation", kAnimationRows, kAnimationSteps},
    {"geometry", kGeometryRows, {}},
    {"scenegraph", kSceneRows, {}},
};

class FbxClassRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const FbxClassRowSet& set : kSets) mTable.AddRowSet(set);
        // Cleared before registering, not after: RegisterClasses runs the curve step, which writes
        // gCurveStepView, and a later reset would wipe what it saw.
        gCurveAllocator = {};
        gCurveStepView = {};
        mRegistry.RegisterClasses(mTypes, mTable);
    }
    // Nulls the shared handles, so the next test starts from unfilled ones.
    void TearDown() override { mRegistry.UnregisterClasses(); }

    FbxClassTable mTable;
    FbxClassRegistry mRegistry;
    FbxClassTypeTree mTypes;
};

TEST(FbxClassHandle, NullHandleIsValidEverywhere) {
    const FbxClassHandle null;
    EXPECT_STREQ(null.Name(), "");
    EXPECT_STREQ(null.FileTypeName(true), "");
    EXPECT_STREQ(null.Subtype(), "");
    EXPECT_STREQ(null.NamePrefix(), "");
    EXPECT_TRUE(null.Parent().IsNull());
    // Being null on both sides is not a match: although a class inherits from itself, the null
    // handle does not.
    EXPECT_FALSE(null.Inherits(null));
    EXPECT_EQ(null.Instantiate(nullptr, "x", nullptr), nullptr);
    EXPECT_EQ(null.AddInstance(), 0);
    EXPECT_EQ(null.ReleaseInstance(), 0);
    EXPECT_FALSE(null.SetAllocator(AllocateAny));
    EXPECT_FALSE(null.SetTypeName("Model"));
    EXPECT_FALSE(null.SetSubtype("Mesh"));
    // This call returns nothing, so reading the prefix back is the only sign that it had no
    // effect.
    null.SetNamePrefix("Model::");
    EXPECT_STREQ(null.NamePrefix(), "");
}

TEST_F(FbxClassRegistryTest, LookupByTypeAndSubtypeIsExact) {
    struct Case {
        const char* typeName;
        const char* subtype;
        const char* expected;  // null: no class
    };
    // A null subtype is the same as an empty one. An empty subtype is still matched exactly and is
    // no wildcard: FbxNodeAttribute registered with the subtype "NodeAttribute", so asking for
    // that type with "" finds nothing. Letter case counts in both parts.
    const Case cases[] = {
        {"Geometry", "Mesh", "FbxMesh"},
        {"Geometry", "", "FbxGeometryBase"},
        {"Geometry", nullptr, "FbxGeometryBase"},
        {"Material", "", "FbxSurfaceMaterial"},
        {"AnimationCurve", "", "FbxAnimCurve"},
        {"NodeAttribute", "Null", "FbxNull"},
        {"NodeAttribute", "NodeAttribute", "FbxNodeAttribute"},
        {"Pose", "", "FbxPose"},
        {"Pose", "CharacterPose", "FbxCharacterPose"},
        {"Deformer", "Skin", "FbxSkin"},
        {"Model", "", "FbxNode"},
        {"geometry", "Mesh", nullptr},
        {"Geometry", "mesh", nullptr},
        {"NodeAttribute", "", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typeName) + "/" + (c.subtype ? c.subtype : "(null)"));
        const FbxClassHandle found = mTypes.FindClassByTypeAndSubtype(c.typeName, c.subtype);
        if (c.expected) {
            EXPECT_STREQ(found.Name(), c.expected);
            // The type tree and the registry must lead to the same record, not just to records of
            // equal name.
            EXPECT_EQ(found, mRegistry.FindClassByName(c.expected));
        } else {
            EXPECT_TRUE(found.IsNull());
        }
    }
    EXPECT_TRUE(mRegistry.FindClassByName("fbxmesh").IsNull());
    EXPECT_TRUE(mRegistry.FindClassByName(nullptr).IsNull());
}

TEST_F(FbxClassRegistryTest, FirstClassKeepsItsPairAndLaterOnesAreFoundByNameOnly) {
    // Taken before these registered: by place, not by the order the sets came in.
    EXPECT_EQ(mTypes.FindClassByTypeAndSubtype("AnimationCurve", ""), h.curve);
    EXPECT_EQ(mTypes.FindClassByTypeAndSubtype("Geometry", ""), h.geometryBase);
    EXPECT_EQ(mTypes.FindClassByTypeAndSubtype("Material", ""), h.material);
    for (const char* name : {"FbxAnimCurveKFCurve", "FbxProceduralGeometry", "FbxSurfaceLambert",
                             "FbxSurfacePhong", "FbxSkeleton", "FbxGeometry", "FbxImporter"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(mRegistry.FindClassByName(name).IsNull());
    }
    // Only classes with a type name enter the type tree, each pair once.
    EXPECT_EQ(mTypes.Count(), 18);
    // The 26 rows plus the object model's FbxObject and FbxCollection.
    EXPECT_EQ(mRegistry.ClassCount(), 28);

    // A file naming a pair no class carries gets a class of its own at run time.
    const FbxClassHandle runtime =
        mRegistry.AddClassRecord(mTypes, "Strange", h.object, nullptr, "Geometry", "Strange");
    EXPECT_EQ(mTypes.FindClassByTypeAndSubtype("Geometry", "Strange"), runtime);
    EXPECT_STREQ(runtime.FileTypeName(true), "Geometry");
}

TEST_F(FbxClassRegistryTest, DuplicateNameIsReachableOnlyByItsHandleAndStillOwned) {
    // Read before the addition, because the duplicate raises the number of records but not the
    // number of classes that can be found by name.
    const int32_t records = mRegistry.RecordCount();
    const FbxClassHandle second =
        mRegistry.AddClassRecord(mTypes, "FbxMesh", h.geometry, AllocateAny, "Geometry", "Mesh");
    ASSERT_FALSE(second.IsNull());
    EXPECT_NE(second, h.mesh);
    EXPECT_EQ(mRegistry.FindClassByName("FbxMesh"), h.mesh);
    EXPECT_EQ(mTypes.FindClassByTypeAndSubtype("Geometry", "Mesh"), h.mesh);
    // The walk goes by name order, where this record has no place, so there is no class to follow
    // it. It does not continue from the other FbxMesh.
    EXPECT_TRUE(mRegistry.NextClass(second).IsNull());
    EXPECT_EQ(mRegistry.ClassCount(), 28);
    EXPECT_EQ(mRegistry.RecordCount(), records + 1);
    // The record works through its handle; TearDown frees it (the leak checker
    // would see it otherwise).
    EXPECT_TRUE(second.Inherits(h.geometryBase));
    EXPECT_STREQ(second.NamePrefix(), "Geometry::");
}

TEST_F(FbxClassRegistryTest, TypeNamesAndPrefixesFallBackToAncestors) {
    struct Case {
        FbxClassHandle handle;
        const char* ownType;
        const char* inheritedType;
        const char* prefix;
    };
    // FbxImporter has no type name and neither has FbxIOBase, so the search climbs to FbxObject
    // and answers "Object". FbxCluster answers its own "Deformer" but takes its prefix from its
    // parent, giving "SubDeformer::". FbxGenericNode keeps its own empty prefix.
    const Case cases[] = {
        {h.skeleton, "", "NodeAttribute", "NodeAttribute::"},
        {h.geometry, "", "Geometry", "Geometry::"},
        {h.importer, "", "Object", ""},
        {h.mesh, "Geometry", "Geometry", "Geometry::"},
        {h.skin, "Deformer", "Deformer", "Deformer::"},
        {h.cluster, "Deformer", "Deformer", "SubDeformer::"},
        {h.genericNode, "GenericNode", "GenericNode", ""},
        {h.phong, "Material", "Material", "Material::"},
        {h.scene, "Scene", "Scene", "Scene::"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle.Name());
        EXPECT_STREQ(c.handle.FileTypeName(false), c.ownType);
        EXPECT_STREQ(c.handle.FileTypeName(true), c.inheritedType);
        EXPECT_STREQ(c.handle.NamePrefix(), c.prefix);
    }
    EXPECT_STREQ(h.mesh.Subtype(), "Mesh");
    EXPECT_STREQ(h.geometry.Subtype(), "");  // never inherited
}

TEST_F(FbxClassRegistryTest, InheritsFollowsParents) {
    EXPECT_TRUE(h.scene.Inherits(h.collection));
    EXPECT_TRUE(h.scene.Inherits(h.scene));
    EXPECT_TRUE(h.mesh.Inherits(h.object));
    EXPECT_FALSE(h.collection.Inherits(h.scene));
    // Both go back to FbxObject, but a shared ancestor does not make one inherit from the other;
    // only the chain of parents counts.
    EXPECT_FALSE(h.skin.Inherits(h.subDeformer));
    EXPECT_FALSE(h.scene.Inherits(FbxClassHandle()));
    EXPECT_FALSE(FbxClassHandle().Inherits(h.scene));
    EXPECT_EQ(h.phong.Parent(), h.lambert);
    EXPECT_TRUE(h.object.Parent().IsNull());
}

TEST_F(FbxClassRegistryTest, CurveIsInstancedThroughTheKeyedCurveAllocator) {
    // The step ran right after place 33: the curve classes were there, the node not yet.
    EXPECT_TRUE(gCurveStepView.sawCurve);
    EXPECT_FALSE(gCurveStepView.sawNode);

    EXPECT_EQ(h.kfCurve, h.curve);
    const FbxClassHandle kfRecord = mRegistry.FindClassByName("FbxAnimCurveKFCurve");
    // The handle was redirected to the curve by the step, so the keyed curve's own record can now
    // be reached only by looking up its name.
    EXPECT_NE(kfRecord, h.curve);
    EXPECT_STREQ(kfRecord.NamePrefix(), "AnimCurve::");  // through its parent

    // These are addresses of unrelated globals, used as markers. That works only because the
    // allocator stores them without following them.
    auto* manager = reinterpret_cast<FbxObjectManager*>(&gObjectSentinel);
    const auto* source = reinterpret_cast<const FbxObject*>(&gCurveAllocator);
    EXPECT_EQ(h.curve.Instantiate(manager, "curve", source), reinterpret_cast<FbxObject*>(&gObjectSentinel));
    EXPECT_EQ(gCurveAllocator.calls, 1);
    EXPECT_EQ(gCurveAllocator.manager, manager);
    EXPECT_EQ(gCurveAllocator.name, "curve");
    EXPECT_EQ(gCurveAllocator.source, source);

    // Without an allocator a class gives null. The unchanged call count shows that it did not
    // borrow the one of its subclass.
    EXPECT_EQ(h.curveBase.Instantiate(manager, "base", nullptr), nullptr);
    EXPECT_EQ(gCurveAllocator.calls, 1);
}

TEST_F(FbxClassRegistryTest, NextClassWalksInByteOrder) {
    // The object model's two classes come from the table's own set and not from kSets, so they are
    // listed by hand.
    std::vector<std::string> expected = {"FbxObject", "FbxCollection"};
    for (const FbxClassRowSet& set : kSets) {
        for (const FbxClassRow& row : set.rows) expected.emplace_back(row.className);
    }
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    std::vector<std::string> walked;
    // A null handle starts the walk and also ends it, so the loop needs no separate first step.
    for (FbxClassHandle c = mRegistry.NextClass(FbxClassHandle()); !c.IsNull(); c = mRegistry.NextClass(c))
        walked.emplace_back(c.Name());
    EXPECT_EQ(walked, expected);
    ASSERT_GE(walked.size(), 4u);
    // Upper-case letters sort before lower-case ones.
    EXPECT_EQ(walked[0], "FbxAnimCurve");
    EXPECT_EQ(walked[1], "FbxAnimCurveBase");
    EXPECT_EQ(walked[2], "FbxAnimCurveKFCurve");
    EXPECT_EQ(walked[3], "FbxCharacterPose");
}

TEST_F(FbxClassRegistryTest, InstanceCountAndTemplate) {
    // Adding and releasing both answer the count after the change, and the count belongs to one
    // class: the mesh stays at 0.
    EXPECT_EQ(h.node.AddInstance(), 1);
    EXPECT_EQ(h.node.AddInstance(), 2);
    EXPECT_EQ(h.node.ReleaseInstance(), 1);
    EXPECT_EQ(h.node.InstanceCount(), 1);
    EXPECT_EQ(h.mesh.InstanceCount(), 0);
    // Counting an instance by hand does not build a template, so the table is still null with one
    // instance counted.
    EXPECT_EQ(h.node.TemplateTable(), nullptr);
}

// The template is the class's own from its first instance to its last: a table
// set from outside (an object's) would be read after its owner freed it, or freed
// a second time with the class's last instance.
template <class Handle>
concept ClassHandleTakesAnyTemplate = requires(const Handle& handle, FbxPropertyTable* table) {
    // The handle type is a template parameter so that a missing member makes the concept false.
    // With a fixed type the expression would be a compile error instead.
    handle.SetTemplateTable(table);
};
// Adding such a setter breaks the build here, before any test runs.
static_assert(!ClassHandleTakesAnyTemplate<FbxClassHandle>);

TEST_F(FbxClassRegistryTest, RenamingAClassKeepsTheTypeTreeSound) {
    EXPECT_TRUE(h.mesh.SetTypeName("Zzz"));
    EXPECT_TRUE(h.mesh.SetSubtype("Aaa"));
    EXPECT_STREQ(h.mesh.FileTypeName(false), "Zzz");
    // The class is still found under the pair it registered with, while the handle already answers
    // the new names. Were the tree to compare by the current names, an entry renamed in place
    // would be out of order and lookups of its neighbours could go astray, so two of those are
    // checked as well.
    EXPECT_EQ(mTypes.FindClassByTypeAndSubtype("Geometry", "Mesh"), h.mesh);
    EXPECT_EQ(mTypes.FindClassByTypeAndSubtype("Model", ""), h.node);
    EXPECT_EQ(mTypes.FindClassByTypeAndSubtype("Pose", "CharacterPose"), h.characterPose);
    EXPECT_TRUE(mTypes.FindClassByTypeAndSubtype("Zzz", "Aaa").IsNull());
}

TEST(FbxClassRegistry, UnregisterUndoesStepsAndNullsTheHandles) {
    FbxClassTable table;
    for (const FbxClassRowSet& set : kSets) table.AddRowSet(set);
    table.AddRowSet(kSets[0]);          // once is enough
    EXPECT_EQ(table.RowSetCount(), 6);  // the object model's own set and the five

    // The message is released through Destroy, so the pointer carries a deleter of its own instead
    // of using delete.
    std::unique_ptr<FbxLogMsg, void (*)(FbxLogMsg*)> message(FbxLogMsg::CreateError("t", "i"),
                                                             [](FbxLogMsg* m) { m->Destroy(); });
    message->SetText("FbxLogMsg", "FbxLogMsg:Journal");
    // The same message reads "LOG" without its classes registered, "JOURNAL" with them and "LOG"
    // again after unregistering. The category is thus worked out when asked for, not fixed by
    // SetText.
    EXPECT_STREQ(message->CategoryName().Text(), "LOG");

    // The second round fills the same handles from the same table again, so anything the first
    // left behind in them or in the steps would show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        FbxClassRegistry registry;
        FbxClassTypeTree types;
        registry.RegisterClasses(types, table);
        EXPECT_EQ(registry.ClassCount(), 28);
        EXPECT_STREQ(h.mesh.Name(), "FbxMesh");
        EXPECT_STREQ(message->CategoryName().Text(), "JOURNAL");

        registry.UnregisterClasses();
        EXPECT_EQ(registry.ClassCount(), 0);
        EXPECT_EQ(registry.RecordCount(), 0);
        EXPECT_TRUE(registry.NextClass(FbxClassHandle()).IsNull());
        EXPECT_TRUE(h.mesh.IsNull());
        // The step had made this handle a second name for the curve's record. It must be nulled as
        // well, or it would still point to a record that is gone.
        EXPECT_TRUE(h.kfCurve.IsNull());
        EXPECT_STREQ(message->CategoryName().Text(), "LOG");
    }
}

TEST(FbxClassRegistry, ProcessWideTableHoldsTheObjectModelsOwnSet) {
    EXPECT_EQ(&FbxClassTable::Get(), &FbxClassTable::Get());
    EXPECT_EQ(&FbxClassRegistry::Get(), &FbxClassRegistry::Get());
    ASSERT_GE(FbxClassTable::Get().RowSetCount(), 1);
    // The object model's set comes first even in the shared table, to which other tests or
    // subsystems may add, so only a minimum count is checked above.
    EXPECT_STREQ(FbxClassTable::Get().RowSetAt(0).subsystem, "objects");
}

}  // namespace
}  // namespace vuvuvu
