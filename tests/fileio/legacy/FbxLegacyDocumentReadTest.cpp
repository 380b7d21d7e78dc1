// The FBX 6 document read on generated files: its order of steps, its failures, the
// Objects dispatch (created, reused, pending and generic rows), the connections of
// every kind, the references and the FBX 5 Objects and Connections sections.

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

// Reads small generated files through the FBX 6 and FBX 5 readers and compares the resulting
// documents with known names, links and numbers. Most tests go through ReadScene, which opens a
// fixture on the V6() reader and reads it into mScene or a given document. They then look objects
// up by bare name among the document's members, or by full name in the reader's own map. Reader,
// status, settings and scene are shared by the fixture class, so a test that reads twice resets
// mV6 first and clears the status where a later check depends on it. The FBX 5 test calls the
// section readers one by one instead, in the order they depend on each other.
constexpr char kRelaxedOption[] = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";
constexpr char kPasswordOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Password";

// The members of a document with exactly this name.
std::vector<FbxObject*> LegacyMembersNamed(const FbxDocument& document, const char* name) {
    std::vector<FbxObject*> found;
    // Only objects connected straight to the document are scanned, so an object held by a nested
    // document is not found here.
    for (int32_t i = 0; i < document.GetSourceObjectCount(); ++i) {
        FbxObject* member = document.GetSourceObject(i);
        // The comparison is with the bare name, so "Cube" matches where the reader's map would
        // want "Model::Cube". Several objects may share a bare name, and all of them are returned,
        // in source order.
        if (std::strcmp(member->GetName(), name) == 0) found.push_back(member);
    }
    return found;
}

// Gives the first match or null, so it serves for checking absence too. When a name is shared it
// hides the duplicates; use LegacyMembersNamed to count them.
FbxObject* LegacyMemberNamed(const FbxDocument& document, const char* name) {
    const std::vector<FbxObject*> found = LegacyMembersNamed(document, name);
    return found.empty() ? nullptr : found.front();
}

// The fixtures' speeds are positive (1.5 and 2.5), so -1.0 can only mean that the object has no
// "Speed" property. The object itself must not be null, as it is dereferenced at once.
double LegacySpeed(const FbxObject* object) {
    const FbxPropertyRef speed = object->RootProperty().FindChildByName("Speed", FbxNameMatch::eExact);
    return speed.IsValid() ? speed.GetDouble() : -1.0;
}

class FbxLegacyDocumentReadTest : public FbxLegacySceneReaderTest {
protected:
    // A null document stands for mScene. A failed open is recorded as a test failure but does not
    // stop the read, and the returned value is that of Read alone.
    bool ReadScene(const std::string& fixture, FbxDocument* document = nullptr) {
        EXPECT_TRUE(V6().FileOpen(FixturePath(fixture).c_str())) << fixture;
        return V6().Read(document ? document : mScene);
    }

    // Copies the step names into strings so that vectors compare by content and not by pointer. It
    // needs a reader that already exists, since mV6 is dereferenced unchecked.
    std::vector<std::string> Trace() const {
        std::vector<std::string> steps;
        for (const char* step : mV6->GetPassTrace()) steps.emplace_back(step);
        return steps;
    }

    // The cast is unchecked, so the name must belong to a node; a name that is not found comes
    // back as null. For a shared name such as "Cube" this is the first member only.
    FbxNode* Node(const char* name) const { return static_cast<FbxNode*>(LegacyMemberNamed(*mScene, name)); }
};

TEST_F(FbxLegacyDocumentReadTest, StepsRunInTheirFixedOrder) {
    for (const char* fixture : {"doc6_6100.fbx", "doc6_ascii_6100.fbx"}) {
        // The second fixture gets a new reader, but the same mScene, so the text file is read over
        // the scene the binary file filled.
        mV6.reset();
        ASSERT_TRUE(ReadScene(fixture)) << fixture << ": " << Status().MessageText();
        // The whole list is compared, so a step that is added, dropped, repeated or moved fails
        // the test. A new step in the reader has to be entered here at its exact place.
        const std::vector<std::string> expected = {"DocumentName",
                                                   "References",
                                                   "Definitions",
                                                   "Objects",
                                                   "Connections",
                                                   "Validate",
                                                   "DefaultAttributes",
                                                   "ProducerCameras",
                                                   "MaterialLayerIndices",
                                                   "TextureLayerIndices",
                                                   "SkeletonInheritTypes",
                                                   "LegacyAnimation",
                                                   "TrimNurbsSurfaces",
                                                   "NodeAttributeSources",
                                                   "LegacyDeformers",
                                                   "TextureLayers",
                                                   "LayeredTextureAlphas",
                                                   "NameCodec",
                                                   "LightAngles",
                                                   "Characters",
                                                   "ConstraintLinks",
                                                   "ProducerCameraPositions",
                                                   "StripDocumentNamePrefix"};
        EXPECT_EQ(Trace(), expected) << fixture;
        EXPECT_STREQ(mScene->GetName(), "Family");
    }
}

TEST_F(FbxLegacyDocumentReadTest, ObjectsFollowTheirDispatchRows) {
    ASSERT_TRUE(ReadScene("doc6_6100.fbx")) << Status().MessageText();
    // Models: every record makes a node, the first of a full name keeps the map entry.
    EXPECT_EQ(LegacyMembersNamed(*mScene, "Cube").size(), 2u);
    for (const char* name : {"Child", "Camera Switcher", "Inst", "Lower", "Early"})
        EXPECT_NE(Node(name), nullptr) << name;
    // Looked up through the reader's map because two members are called "Cube"; only the one that
    // holds the map entry has to carry the speed 1.5 that the references below pick up.
    const FbxNode* cube = static_cast<FbxNode*>(V6().FindObjectByFullName("Model::Cube"));
    ASSERT_NE(cube, nullptr);
    EXPECT_DOUBLE_EQ(LegacySpeed(cube), 1.5);
    // Internal references, also one whose kind is "external" in lower case, reuse the
    // object read before; one naming a type Definitions lists later finds nothing.
    EXPECT_DOUBLE_EQ(LegacySpeed(Node("Inst")), 1.5);
    EXPECT_DOUBLE_EQ(LegacySpeed(Node("Lower")), 1.5);
    // "Early" does exist as a node, as checked above; -1.0 says it was made without the "Speed"
    // that a resolved reference would have brought.
    EXPECT_DOUBLE_EQ(LegacySpeed(Node("Early")), -1.0);
    // Types without rows, and untyped subtypes of "Geometry" and "Deformer", are
    // created by class.
    EXPECT_EQ(LegacyMemberNamed(*mScene, "U"), nullptr);
    // The geometry, deformer and material rows read their bodies.
    EXPECT_TRUE(V6().FindObjectByFullName("Geometry::CubeMesh")->IsA(FbxMesh::ClassId));
    EXPECT_TRUE(V6().FindObjectByFullName("Deformer::Skin")->IsA(FbxSkin::ClassId));
    EXPECT_TRUE(V6().FindObjectByFullName("Material::Wood")->IsA(FbxSurfacePhong::ClassId));
    FbxObject* curve = LegacyMemberNamed(*mScene, "Curve");
    ASSERT_NE(curve, nullptr);
    // IsA also accepts derived classes, so this asks only that the generic row made some kind of
    // geometry. The speed of 2.5 then shows that its properties were read as well.
    EXPECT_TRUE(curve->IsA(FbxGeometry::ClassId));
    EXPECT_DOUBLE_EQ(LegacySpeed(curve), 2.5);
    FbxObject* blend = LegacyMemberNamed(*mScene, "Blend");
    ASSERT_NE(blend, nullptr);
    EXPECT_TRUE(blend->IsA(FbxDeformer::ClassId));
    FbxObject* widget = LegacyMemberNamed(*mScene, "W");
    ASSERT_NE(widget, nullptr);
    EXPECT_DOUBLE_EQ(LegacySpeed(widget), 2.5);
    // Stacks and layers are made in the document; "OD" puts the layer in its stack.
    auto* stack = static_cast<FbxAnimStack*>(V6().FindObjectByFullName("AnimStack::Take 001"));
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->IsA(FbxAnimStack::ClassId));
    // Counting needs both halves to have worked: the layer was created in the document, and its
    // connection to the stack was made. A layer left loose in the document would give 0.
    EXPECT_EQ(FbxAnimStack::CountLayers(stack), 1);
    // "Model::Scene" names the scene's root.
    EXPECT_EQ(V6().FindObjectByFullName("Model::Scene"), mScene->GetRootNode());
}

TEST_F(FbxLegacyDocumentReadTest, ConnectionsOfEveryKind) {
    ASSERT_TRUE(ReadScene("doc6_ascii_6100.fbx")) << Status().MessageText();
    auto* cube = static_cast<FbxNode*>(V6().FindObjectByFullName("Model::Cube"));
    FbxNode* child = Node("Child");
    FbxObject* widget = LegacyMemberNamed(*mScene, "W");
    // Everything below dereferences these three, so the test stops here if one is missing.
    ASSERT_TRUE(cube && child && widget);
    // "OO" to "Model::Scene" reaches the root; a repeated record links once; a
    // three-character kind and an unknown name link nothing.
    EXPECT_EQ(cube->GetParent(), mScene->GetRootNode());
    EXPECT_EQ(child->GetParent(), cube);
    // Two records connect the child to the cube; a second link would make this count 2.
    EXPECT_EQ(cube->GetChildCount(), 1);
    // A node whose connection is not made stays without a parent; the read does not hang it under
    // the root.
    EXPECT_EQ(Node("Inst")->GetParent(), nullptr);
    // "Speed" belongs to the widget, not to a node. The checks below ask which properties have
    // taken it as their source.
    const FbxPropertyRef speed = widget->RootProperty().FindChildByName("Speed", FbxNameMatch::eExact);
    // "PO": the model's root takes the widget's property; a missing property links nothing.
    EXPECT_TRUE(cube->RootProperty().HasSourceProperty(speed));
    // The child's "Lcl Rotation" does take this property further down, so the false here also
    // shows that a link on a child property does not count as one on the root property.
    EXPECT_FALSE(child->RootProperty().HasSourceProperty(speed));
    // "OP": the property takes the object; a missing property links nothing.
    EXPECT_TRUE(cube->RootProperty()
                    .FindByPath("Lcl Translation", "|", FbxNameMatch::eExact)
                    .HasSourceObject(widget));
    // The widget must sit on "Lcl Translation" alone; a link that fell back to the root property
    // would be caught here.
    EXPECT_FALSE(cube->RootProperty().HasSourceObject(widget));
    // "PP" and "EP": property to property, the document to a property.
    EXPECT_TRUE(
        child->RootProperty().FindByPath("Lcl Rotation", "|", FbxNameMatch::eExact).HasSourceProperty(speed));
    EXPECT_TRUE(
        child->RootProperty().FindByPath("Visibility", "|", FbxNameMatch::eExact).HasSourceObject(mScene));
}

TEST_F(FbxLegacyDocumentReadTest, ReferencesBecomeEventsAndEntries) {
    // The read returns true although the status holds an error. Success has to be judged by the
    // returned value, since unresolved references are only reported.
    ASSERT_TRUE(ReadScene("doc6_6100.fbx"));
    // Nothing loaded provides "Lib::Sub": reported, the read goes on.
    EXPECT_EQ(Status().Code(), eFbxUnknownError);
    EXPECT_STREQ(Status().MessageText(), "Unresolved external references");
    // Asserted, not expected, because the next line takes element 0.
    ASSERT_EQ(V6().GetReferencedDocuments().Count(), 1);
    const FbxEventReferencedDocument& event = *V6().GetReferencedDocuments()[0];
    // The event keeps the document's own name apart from the path of its parents: "C" here, and
    // "A::B" below.
    EXPECT_STREQ(event.documentName.Text(), "C");
    EXPECT_STREQ(event.parentPath.Text(), "A::B");
    EXPECT_STREQ(event.objectType.Text(), "Model");
    EXPECT_STREQ(event.filePathUrl.Text(), "lib/family.fbx");
}

TEST_F(FbxLegacyDocumentReadTest, ExternalEntriesBindToALoadedDocument) {
    FbxDocument* library = FbxDocument::Create(mManager, "Lib");
    FbxDocument* sub = FbxDocument::Create(mManager, "Sub");
    // Nesting the documents is what makes the path "Lib::Sub" resolvable: the outer one is created
    // on the manager under the name "Lib", and "Sub" is its member holding the node "Far".
    library->AttachSourceObject(sub);
    sub->AttachSourceObject(FbxNode::Create(mManager, "Far"));
    // Clears what the setup may have left, so the success checked below is that of the read. The
    // same fixture reports unresolved references when these documents are absent.
    Status().Clear();
    ASSERT_TRUE(ReadScene("doc6_6100.fbx"));
    EXPECT_EQ(Status().Code(), eFbxSuccess) << Status().MessageText();
}

TEST_F(FbxLegacyDocumentReadTest, AFileWithoutDocumentLeavesTheNameEmpty) {
    // A name is set first so that the empty one afterwards proves the read replaced it, and not
    // merely that it was never set.
    mScene->SetName("Before");
    ASSERT_TRUE(ReadScene("nodoc6_6100.fbx"));
    EXPECT_STREQ(mScene->GetName(), "");
}

TEST_F(FbxLegacyDocumentReadTest, AParentingCycleFailsStrictReadsOnly) {
    ASSERT_FALSE(ReadScene("cycle6_6100.fbx"));
    EXPECT_EQ(Status().Code(), eFbxMalformedScene);
    EXPECT_STREQ(Status().MessageText(), "Cycle(s) detected in the scene graph");

    // The settings change comes after the old reader is dropped and before the next one is used,
    // so the second read starts with the relaxed option on.
    mV6.reset();
    Status().Clear();
    mSettings->SetBoolOption(kRelaxedOption, true);
    ASSERT_TRUE(ReadScene("cycle6_6100.fbx")) << Status().MessageText();
    FbxNode* a = Node("A");
    FbxNode* b = Node("B");
    ASSERT_TRUE(a && b);
    // The cycle of A and B is opened at one link: A stays under B, and B goes to the root, giving
    // the chain root, B, A.
    EXPECT_EQ(a->GetParent(), b);
    EXPECT_EQ(b->GetParent(), mScene->GetRootNode());
}

// Each failure empties the scene, posts no post-import and leaves the thread's
// numeric locale as it was.
TEST_F(FbxLegacyDocumentReadTest, FailuresEmptyTheSceneWithTheirStatus) {
    struct Case {
        const char* fixture;  // null: no file opened
        const char* password;
        bool relaxed;
        // Kept apart from the code because they can disagree: the relaxed read of the damaged file
        // returns true and still leaves eFbxInvalidFile in the status.
        bool ok;
        int32_t code;
        // Null means that the text is not compared, only the code.
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "", false, false, eFbxUnknownError, "File not opened"},
        {"password6_6100.fbx", "wrong", false, false, eFbxInvalidPassword, "Wrong password"},
        {"password6_6100.fbx", "right password", false, true, eFbxSuccess, ""},
        {"damaged6_6100.fbx", "", false, false, eFbxInvalidFile, nullptr},
        {"damaged6_6100.fbx", "", true, true, eFbxInvalidFile, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture ? c.fixture : "no file");
        mV6.reset();
        Status().Clear();
        mSettings->SetBoolOption(kRelaxedOption, c.relaxed);
        // Set in every row, also to the empty string, so that a password from the row before does
        // not carry over.
        mSettings->SetStringOption(kPasswordOption, c.password);
        // Planted under the root before each read, so that the last check can tell an emptied
        // scene from an untouched one. It must be gone after the successful rows too.
        FbxNode* leftOver = FbxNode::Create(mManager, "LeftOver");
        mScene->GetRootNode()->AddChild(leftOver);
        // With a null argument uselocale changes nothing and returns the thread's current locale,
        // so the handles before and after the read can be compared directly.
        const locale_t before = uselocale(static_cast<locale_t>(nullptr));
        bool ok = false;
        if (c.fixture) {
            ok = ReadScene(c.fixture);
        } else {
            // Reads without any FileOpen, which must end in a status and a false result.
            ok = V6().Read(mScene);
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), before);
        EXPECT_EQ(Status().Code(), c.code) << Status().MessageText();
        if (c.message) {
            EXPECT_STREQ(Status().MessageText(), c.message);
        }
        EXPECT_EQ(LegacyMemberNamed(*mScene, "LeftOver"), nullptr);
    }
}

TEST_F(FbxLegacyDocumentReadTest, ACorruptedFirstSectionFailsTheRead) {
    // The result of opening is left unchecked: the test asks only that Read fails and sets a code,
    // wherever the damage is first noticed.
    V6().FileOpen(FixturePath("truncated6_6100.fbx").c_str());
    EXPECT_FALSE(V6().Read(mScene));
    EXPECT_NE(Status().Code(), eFbxSuccess);
}

TEST_F(FbxLegacyDocumentReadTest, ADocumentThatIsNoSceneSkipsSceneOnlySteps) {
    FbxDocument* document = FbxDocument::Create(mManager, "Plain");
    ASSERT_TRUE(ReadScene("doc6_6100.fbx", document)) << Status().MessageText();
    const std::vector<std::string> steps = Trace();
    // Steps that apply to scenes alone must be absent from the trace altogether, not merely run
    // without effect.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), std::string("Validate")), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), std::string("ProducerCameras")), 0);
    // Deformer records create nothing outside scenes; models and generic objects do.
    EXPECT_EQ(LegacyMemberNamed(*document, "Blend"), nullptr);
    EXPECT_NE(LegacyMemberNamed(*document, "Cube"), nullptr);
    EXPECT_NE(LegacyMemberNamed(*document, "W"), nullptr);
    // The document was created as "Plain", so the name from the file replaces it in a plain
    // document just as it does in a scene.
    EXPECT_STREQ(document->GetName(), "Family");
}

TEST_F(FbxLegacyDocumentReadTest, TheImporterReadsAnFbx6File) {
    // The format is given as -1, not by number, so the importer has to settle on the FBX 6 reader
    // itself. This covers the way from the public interface down to the reader used directly
    // above.
    ASSERT_TRUE(mImporter->InitializeByName(FixturePath("doc6_6100.fbx").c_str(), -1, mSettings))
        << Status().MessageText();
    ASSERT_TRUE(mImporter->Import(mScene)) << Status().MessageText();
    EXPECT_NE(Node("Child"), nullptr);
    EXPECT_EQ(Node("Child")->GetParent(), Node("Cube"));
}

// ---------------------------------------------------------------- FBX 5

TEST_F(FbxLegacyDocumentReadTest, Fbx5ObjectsAndTheirThreeConnectionKinds) {
    for (const char* fixture : {"objects5_5800.fbx", "objects5_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        mV5.reset();
        // Each fixture gets its own scene, so the objects of the binary file cannot satisfy the
        // checks on the text file.
        FbxScene* scene = FbxScene::Create(mManager, "");
        ASSERT_TRUE(V5().FileOpen(FixturePath(fixture).c_str()));
        FbxFieldFile& file = *V5().GetFieldFile();
        ASSERT_TRUE(file.OpenFirstSection());
        FbxObjectTypeList types;
        // Fills the type list that ReadObjectsSection takes below, so it has to run first.
        V5().ReadDefinitions(scene, types);
        // Takes the block back to its start after the definitions, so that the objects are looked
        // for from the beginning.
        file.RewindReadBlock();
        V5().ReadObjectsSection(scene, types);
        // Takes neither the scene nor the types, so it depends on what the reader kept from the
        // objects section and must come after it.
        V5().ReadConnections();
        auto* hip = static_cast<FbxNode*>(LegacyMemberNamed(*scene, "Hip"));
        auto* knee = static_cast<FbxNode*>(LegacyMemberNamed(*scene, "Knee"));
        ASSERT_TRUE(hip && knee);
        // The two entries are the nodes "Hip" and "Knee"; the material "Skin" is in the scene but
        // not in this table.
        EXPECT_EQ(V5().GetNodeTable().Count(), 2);
        EXPECT_NE(scene->GetInfo(), nullptr);
        // The material row reads its body; unknown rows create nothing.
        EXPECT_TRUE(LegacyMemberNamed(*scene, "Skin")->IsA(FbxSurfacePhong::ClassId));
        EXPECT_EQ(LegacyMemberNamed(*scene, "Blend"), nullptr);
        // "OO" parents; "OD" is no FBX 5 kind; "OP" finds direct children only.
        EXPECT_EQ(knee->GetParent(), hip);
        // No step called here places loose nodes under the root, so the top node has no parent.
        EXPECT_EQ(hip->GetParent(), nullptr);
        EXPECT_TRUE(
            hip->RootProperty().FindChildByName("Visibility", FbxNameMatch::eExact).HasSourceObject(knee));
        EXPECT_FALSE(hip->RootProperty()
                         .FindByPath("Lcl Translation", "|", FbxNameMatch::eExact)
                         .HasSourceObject(knee));
    }
}

}  // namespace
}  // namespace vuvuvu::testing
