/*
 * Reads the Definitions and Objects sections of version 7 files and checks what objects come out.
 * Definitions gives a list of type names and a map of class templates; the Objects section is then
 * read by that list, and each object kept is registered under the id of its record. The tests look
 * objects up by these ids, such as 100 or 200, which are stored in the sample files. An error, a
 * stop flag or a switched-off option shows as an id that finds nothing. Loops over several files
 * renew the fixture after each, because the ids repeat.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Objects.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTemplateMap.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxProceduralTexture.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::fbx7_objects_test {

using testing::kSceneForms;

// Adds two helpers to the shared reader fixture. TypeNames copies the type list into strings, so
// that a whole order can be compared at once.
class FbxDefinitionsObjectsTest : public testing::FbxReaderV7Test {
protected:
    std::vector<std::string> TypeNames() const {
        std::vector<std::string> names;
        for (int32_t i = 0; i < mTypes.Count(); ++i) names.emplace_back(mTypes.At(i).Text());
        return names;
    }

    // The path steps down through nested properties: "d|X" is the child X of d. Names have to
    // match exactly.
    static double Number(const FbxObject& object, const char* path) {
        return object.RootProperty().FindByPath(path, "|", FbxNameMatch::eExact).GetDouble();
    }
};

// Definitions order, "Character" kept as "Constraint"; node attributes, nodes,
// materials and textures move to the front and constraints to the end.
TEST_F(FbxDefinitionsObjectsTest, TypesAreListedThenOrdered) {
    ASSERT_TRUE(OpenSection("scene7_7400.fbx"));
    // Only the definitions are read here, so the list can be seen before and after it is ordered.
    ASSERT_TRUE(mReader->ReadDefinitions(mScene, mTypes));
    const std::vector<std::string> listed = {"GlobalSettings",
                                             "AnimationStack",
                                             "AnimationLayer",
                                             "AnimationCurveNode",
                                             "AnimationCurve",
                                             "GenericNode",
                                             "Geometry",
                                             "Deformer",
                                             "Model",
                                             "Pose",
                                             "NodeAttribute",
                                             "Material",
                                             "ProceduralTexture",
                                             "Unlisted",
                                             "Constraint"};
    EXPECT_EQ(TypeNames(), listed);
    // Sorts in place and keeps the order inside each group: NodeAttribute goes from place 10 to 0,
    // Model from 8 to 1, Material from 11 to 2, ProceduralTexture from 12 to 3, and the rest
    // follow as listed.
    FbxFileReaderV7::OrderObjectTypes(mTypes);
    const std::vector<std::string> ordered = {
        "NodeAttribute",  "Model",          "Material",       "ProceduralTexture",
        "GlobalSettings", "AnimationStack", "AnimationLayer", "AnimationCurveNode",
        "AnimationCurve", "GenericNode",    "Geometry",       "Deformer",
        "Pose",           "Unlisted",       "Constraint"};
    EXPECT_EQ(TypeNames(), ordered);
    // Known classes get their template; the first of a class wins, unknown ones are skipped.
    EXPECT_EQ(mReader->GetTemplateMap().Count(), 1);
    FbxObject* nodeTemplate = mReader->GetTemplateMap().Find(FbxAnimCurveNode::ClassId);
    ASSERT_NE(nodeTemplate, nullptr);
    // A value set by the template. The scene test finds the same 9.0 on the curve nodes read from
    // the records.
    EXPECT_EQ(Number(*nodeTemplate, "TemplateOnly"), 9.0);
    // A template is a pattern for objects, not one of them, so the manager does not list it.
    EXPECT_FALSE(mManager->IsRegistered(nodeTemplate));
}

TEST_F(FbxDefinitionsObjectsTest, TheSceneReadsIntoTypedObjectsWithTemplatesInEveryForm) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        // The form is the tail of the file name; the same scene is stored in each form and must
        // give the same objects.
        ASSERT_TRUE(OpenSection(std::string("scene7") + form));
        EXPECT_TRUE(ReadObjects());
        EXPECT_EQ(Status().Code(), eFbxSuccess) << Status().MessageText();

        FbxObject* props = mReader->FindObjectById(100);
        ASSERT_NE(props, nullptr);
        EXPECT_TRUE(props->IsA(FbxGenericNode::ClassId));
        EXPECT_STREQ(props->GetName(), "Props");  // class prefix removed

        FbxObject* stack = mReader->FindObjectById(200);
        ASSERT_NE(stack, nullptr);
        EXPECT_TRUE(stack->IsA(FbxAnimStack::ClassId));
        EXPECT_TRUE(mReader->FindObjectById(201)->IsA(FbxAnimLayer::ClassId));
        FbxObject* node = mReader->FindObjectById(202);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->IsA(FbxAnimCurveNode::ClassId));
        EXPECT_EQ(Number(*node, "d|X"), 1.5);  // the record wins over the template
        EXPECT_EQ(Number(*node, "TemplateOnly"), 9.0);
        // A second node on the same template. It has the template's 9.0 as well, but its X is
        // 0.25, so the 1.5 of the first node was not written into the template they share.
        FbxObject* plainNode = mReader->FindObjectById(204);
        ASSERT_NE(plainNode, nullptr);
        EXPECT_EQ(Number(*plainNode, "d|X"), 0.25);
        EXPECT_EQ(Number(*plainNode, "TemplateOnly"), 9.0);
        // The cast comes before the class is known, so the pointer must not be used for curve
        // calls until the two asserts have passed.
        auto* curve = static_cast<FbxAnimCurve*>(mReader->FindObjectById(203));
        ASSERT_NE(curve, nullptr);
        ASSERT_TRUE(curve->IsA(FbxAnimCurve::ClassId));
        EXPECT_EQ(curve->KeyCount(), 4);  // keys read by the curve itself

        // "Geometry" of an unknown subtype: one run-time class for both records.
        FbxObject* fooA = mReader->FindObjectById(300);
        // The class name is made of type and subtype, "Geometry" and "Foo". The second record
        // finds the class made for the first instead of making another, and that class derives
        // from the geometry class, as the type asks.
        FbxObject* fooB = mReader->FindObjectById(301);
        ASSERT_NE(fooA, nullptr);
        ASSERT_NE(fooB, nullptr);
        EXPECT_STREQ(fooA->GetRuntimeClassHandle().Name(), "Geometry_Foo");
        EXPECT_EQ(fooA->GetRuntimeClassHandle(), fooB->GetRuntimeClassHandle());
        EXPECT_TRUE(fooA->IsA(FbxGeometry::ClassId));

        // Records 400, 401 and 402 become three different deformer classes: the subtype picks the
        // class, not the type alone.
        EXPECT_TRUE(mReader->FindObjectById(400)->IsA(FbxVertexCacheDeformer::ClassId));
        EXPECT_TRUE(mReader->FindObjectById(401)->IsA(FbxBlendShape::ClassId));
        EXPECT_TRUE(mReader->FindObjectById(504)->IsA(FbxProceduralTexture::ClassId));
        // A type without a class of its own is still read, under a class made at run time and
        // named by the same rule as "Geometry_Foo".
        EXPECT_STREQ(mReader->FindObjectById(505)->GetRuntimeClassHandle().Name(), "Unlisted_Kind");
        EXPECT_TRUE(mReader->FindObjectById(402)->IsA(FbxSkin::ClassId));
        EXPECT_TRUE(mReader->FindObjectById(503)->IsA(FbxSurfacePhong::ClassId));
        EXPECT_TRUE(mReader->FindObjectById(302)->IsA(FbxMesh::ClassId));
        EXPECT_TRUE(mReader->FindObjectById(500)->IsA(FbxNode::ClassId));
        EXPECT_TRUE(mReader->FindObjectById(502)->IsA(FbxNodeAttribute::ClassId));
        EXPECT_TRUE(mReader->FindObjectById(501)->IsA(FbxPose::ClassId));
        // The type list holds "Character" as "Constraint", yet the object still comes out as a
        // character.
        EXPECT_TRUE(mReader->FindObjectById(506)->IsA(FbxCharacter::ClassId));
        // A type Definitions omits is passed over.
        EXPECT_EQ(mReader->FindObjectById(507), nullptr);
        // Global settings inside Objects go to the scene's own, and are not registered.
        EXPECT_EQ(mReader->FindObjectById(508), nullptr);
        // Every kept object is a member of the document.
        EXPECT_TRUE(mScene->RootProperty().HasSourceObject(props));
        EXPECT_TRUE(mScene->RootProperty().HasSourceObject(curve));
        Renew();
    }
}

// Options switch kinds off: their records are not read.
TEST_F(FbxDefinitionsObjectsTest, SwitchedOffKindsAreSkipped) {
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Animation", false);
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Shape", false);
    ASSERT_TRUE(OpenSection("scene7_7500.fbx"));
    // Leaving out records by option is no error, so the section still succeeds.
    EXPECT_TRUE(ReadObjects());
    EXPECT_NE(mReader->FindObjectById(200), nullptr);  // a stack also serves audio
    // With animation off the layer, curve node and curve are missing, with shapes off the blend
    // shape.
    for (int64_t off : {201, 202, 203, 401}) EXPECT_EQ(mReader->FindObjectById(off), nullptr) << off;
}

// A nested document by "Doc", and an object standing for a referenced one.
TEST_F(FbxDefinitionsObjectsTest, DocAndReferenceToLinksAreFollowed) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(OpenSection(std::string("links7") + form));
        FbxDocument* nested = FbxDocument::Create(mManager, "nested");
        // The nested document has to be known under its id before the objects are read, as a
        // record's "Doc" link is followed while that record is read.
        mReader->RegisterObjectId(77, nested);
        FbxReferenceTable references;
        // An entry for an object in the same file: the name "ToSource" leads to id 11.
        references.AddEntry(false, "ToSource", "Source", "", "", 11);
        EXPECT_TRUE(ReadObjects(mScene, &references));

        // A repeated "ObjectType" adds nothing, its templates included.
        EXPECT_EQ(mTypes.Count(), 3);
        FbxObject* base = mReader->FindObjectById(10);
        ASSERT_NE(base, nullptr);
        // The first "ObjectType" gave the template with "First"; the repeated one, which carries
        // "Second", left no trace.
        EXPECT_EQ(Number(*base, "First"), 1.0);
        EXPECT_FALSE(base->RootProperty().FindByPath("Second", "|", FbxNameMatch::eExact).IsValid());

        FbxObject* inDocument = mReader->FindObjectById(13);
        ASSERT_NE(inDocument, nullptr);
        // An object with a "Doc" link belongs to that document alone, not to the scene as well.
        EXPECT_TRUE(nested->RootProperty().HasSourceObject(inDocument));
        EXPECT_FALSE(mScene->RootProperty().HasSourceObject(inDocument));

        FbxObject* source = mReader->FindObjectById(11);
        FbxObject* copy = mReader->FindObjectById(12);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, source);
        EXPECT_STREQ(copy->GetName(), "Copy");
        // The copy is an object of its own with its own name, but it remembers the one it was made
        // from.
        EXPECT_EQ(copy->GetTemplateSourceObject(), source);
        // "ReferenceTo" of the wrong class for a generic node is an instance all the same.
        FbxObject* again = mReader->FindObjectById(14);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(nested->RootProperty().HasSourceObject(again));
        Renew();
    }
}

// The object lookups of the Objects section, driven over a context the test builds: id 0
// stands for a scene's root, an internal reference for the object of its id, an
// external one for what it was bound to.
TEST_F(FbxDefinitionsObjectsTest, ObjectsAreFoundByIdAndByReference) {
    ASSERT_TRUE(OpenSection("links7_7400.fbx"));
    // The context holds references into the reader, so it can be built only once a file is open,
    // and it must not outlive the reader.
    const FbxV7SectionContext context{*mReader, *mReader->GetFieldFile(), Status(), mReader->IsStrict()};
    FbxDocument* plain = FbxDocument::Create(mManager, "plain");
    FbxObject* object = FbxGenericNode::Create(mManager, "object");
    // Not registered under an id, so it can be found only through the reference entry bound to it.
    FbxObject* bound = FbxGenericNode::Create(mManager, "bound");
    mReader->RegisterObjectId(5, object);

    EXPECT_EQ(FbxV7ObjectOfId(context, mScene, 0), mScene->GetRootNode());
    // A plain document has no root node, so id 0 finds nothing there, while other ids work as in a
    // scene.
    EXPECT_EQ(FbxV7ObjectOfId(context, plain, 0), nullptr);
    EXPECT_EQ(FbxV7ObjectOfId(context, plain, 5), object);

    FbxReferenceTable references;
    references.AddEntry(false, "Inside", "object", "", "", 5);
    // AddEntry returns the entry it made. With id -1 there is nothing to look up, so the object
    // has to come from the field set here.
    references.AddEntry(true, "Outside", "bound", "other", "other", -1).resolved = bound;
    EXPECT_EQ(FbxV7ReferencedObject(context, plain, &references, "Inside"), object);
    EXPECT_EQ(FbxV7ReferencedObject(context, plain, &references, "Outside"), bound);
    EXPECT_EQ(FbxV7ReferencedObject(context, plain, &references, "Missing"), nullptr);
    // No table is treated like a name that is not in it: the answer is null, not an error.
    EXPECT_EQ(FbxV7ReferencedObject(context, plain, nullptr, "Inside"), nullptr);
}

// A corrupted record stops the section after it, with the file's name.
TEST_F(FbxDefinitionsObjectsTest, ACorruptedRecordStopsTheSection) {
    for (const char* file : {"corrupt7_7400.fbx", "corrupt7_7500.fbx"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(OpenSection(file));
        EXPECT_FALSE(ReadObjects());
        EXPECT_TRUE(mReader->IsStopped());
        EXPECT_EQ(Status().Code(), eFbxInvalidFile);
        EXPECT_NE(std::string(Status().MessageText()).find("File is corrupted: '"), std::string::npos);
        // What was read before the damage stays registered; object 3 lies behind it and is never
        // reached.
        EXPECT_NE(mReader->FindObjectById(1), nullptr);
        EXPECT_EQ(mReader->FindObjectById(3), nullptr);
        // Once stopped, later sections read nothing either.
        EXPECT_FALSE(mReader->ReadObjectsSection(mScene, mTypes, nullptr));
        Renew();
    }
}

// An error from before an object survives a reader that clears the status.
TEST_F(FbxDefinitionsObjectsTest, AnEarlierErrorIsRestoredAfterTheObject) {
    ASSERT_TRUE(OpenSection("scene7_7400.fbx"));
    // The message is formatted on setting, so it reads "earlier 1".
    Status().SetCodeAndMessage(eFbxIndexOutOfRange, "earlier %d", 1);
    Status().SetKeepHistory(true);
    // An error from before does not make the section fail; its result speaks for its own records
    // only.
    EXPECT_TRUE(ReadObjects());
    EXPECT_EQ(Status().Code(), eFbxIndexOutOfRange);
    EXPECT_STREQ(Status().MessageText(), "earlier 1");
    EXPECT_NE(mReader->FindObjectById(100), nullptr);
}

// A progress callback that returns false asks the reader to stop, here on its first call.
bool StopAtOnce(void*, float, const char*) {
    return false;
}

TEST_F(FbxDefinitionsObjectsTest, AProgressCallbackAskingToStopEndsTheSection) {
    FbxProgressMeter meter;
    meter.SetTotal(10.0f);
    meter.SetCallback(StopAtOnce, nullptr);
    mReader->SetProgressHandler(&meter);
    // Progress has to be switched on, or the callback would not be asked and the section would run
    // to its end.
    mReader->SetProgressSuppressed(false);
    ASSERT_TRUE(OpenSection("scene7_7400.fbx"));
    EXPECT_FALSE(ReadObjects());
    EXPECT_TRUE(mReader->IsStopped());
    EXPECT_EQ(mReader->FindObjectById(100), nullptr);  // generic nodes come after the stack
}

TEST_F(FbxDefinitionsObjectsTest, GlobalSettingsInObjectsReachTheScene) {
    ASSERT_TRUE(OpenSection("settings_in_objects_7000.fbx"));
    EXPECT_TRUE(ReadObjects());
    // Read from the settings the scene already owns: the record filled those in and made no second
    // object.
    EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMode(), 11);
}

// A binary file stores "Class::Name" as the name and its class; the object takes the
// text after the first "::" of "Class::Name", wherever that "::" lies.
TEST_F(FbxDefinitionsObjectsTest, ObjectNamesLoseTheirClassPrefix) {
    struct Row {
        const char* stored;
        const char* name;
    };
    // The first "::" counts: "X::Y::N" loses "X::" and keeps "Y::N", and "A:::N" is cut after its
    // second colon, leaving ":N". A single colon, as in "A:B::N", does not separate. "C::" leaves
    // an empty name.
    const Row rows[] = {
        {"AnimCurveNode::T", "T"}, {"A:B::N", "N"}, {"X::Y::N", "Y::N"}, {"A:::N", ":N"},
        {"Plain", "Plain"},        {"::N", "N"},    {"C::", ""},
    };
    // Declared before the file object, which reports into it and so must be destroyed first.
    FbxErrorState status;
    // Version 7500 stores its record offsets in 64 bits, so the wide form goes with the version
    // number given below.
    FbxFieldFile file(FbxRecordWidth::eWide, status);
    file.SetVersion7Mode(true);
    const std::string path = testing::ScratchPath("fbx7_object_names.fbx");
    ASSERT_TRUE(file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7500, true, false,
                                        nullptr));
    file.BeginWriteField("Definitions");
    file.BeginWriteBlock();
    file.BeginWriteField("ObjectType");
    // Without this entry the type would be unknown to the reader, which passes over objects of
    // unlisted types, and none of the rows would be found.
    file.WriteStringValue("AnimationCurveNode");
    file.EndWriteField();
    file.EndWriteBlock();
    file.EndWriteField();
    file.BeginWriteField("Objects");
    file.BeginWriteBlock();
    for (size_t k = 0; k < std::size(rows); ++k) {
        file.BeginWriteField("AnimationCurveNode");
        // The ids run from 500 in row order, which lets the check below find the object of each
        // row again.
        file.WriteInt64Value(int64_t(500 + k));
        file.WriteStringValue(rows[k].stored);
        file.WriteStringValue("");
        file.BeginWriteBlock();
        file.EndWriteBlock();
        file.EndWriteField();
    }
    file.EndWriteBlock();
    file.EndWriteField();
    // The file has to be complete on disk before the reader opens it by its path.
    ASSERT_TRUE(file.Close()) << status.MessageText();

    // The file lies in the scratch folder, so it is opened step by step: open, load the options,
    // then go to the first section, from which ReadObjects starts.
    ASSERT_TRUE(mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain));
    mReader->LoadReadOptions();
    ASSERT_TRUE(mReader->GetFieldFile()->OpenFirstSection());
    EXPECT_TRUE(ReadObjects());
    for (size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].stored);
        const FbxObject* object = mReader->FindObjectById(int64_t(500 + k));
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetName(), rows[k].name);
    }
}

}  // namespace vuvuvu::fbx7_objects_test
