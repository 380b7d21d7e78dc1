/*
 * Exercises a document as owner of an information object, as container of members and other
 * documents, and as keeper of animation stacks and take records. Membership and nesting are
 * connections, so the tests check both the owner's member count and the member's destination
 * count. Take records depend on stacks: one is stored only when a stack of its name exists, so the
 * stack has to be created first. Copying a document brings the records and the information
 * together. The last test covers the take record on its own, without a manager.
 */
#include "vuvuvu/scenegraph/FbxDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxDocumentTestClasses.h"
#include "FbxSceneGraphTestSupport.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {
namespace {

using testing_support::TestAnimLayer;
using testing_support::TestAnimStack;
using testing_support::TestThumbnail;

class FbxDocumentTest : public SceneGraphTest {
protected:
    FbxDocument* Document(const char* name) { return FbxDocument::Create(mManager, name); }

    // Sets only the fields the tests compare. The description and the end of the time span tell
    // apart two records that share a name.
    static FbxTakeRecord Record(const char* name, const char* description, int64_t stop) {
        FbxTakeRecord record;
        record.name = name;
        record.description = description;
        record.localTimeSpan.stop = FbxTimeValue(stop);
        return record;
    }
    static std::vector<std::string> StackNames(const FbxDocument& document) {
        FbxDynArray<FbxCharString*> names;
        document.GetAnimStackNames(names);
        std::vector<std::string> out;
        for (const FbxCharString* name : names) out.emplace_back(name->Text());
        // The array holds pointers to strings that the caller must free. Their texts are copied
        // into out first, since the pointers are dead after this call.
        FbxTextList::FreeItemArray(names);
        return out;
    }
    static std::string PathName(const FbxDocument& document) {
        FbxCharString path;
        document.GetPathName(path);
        return path.Text();
    }
    static std::vector<std::string> Names(const FbxDynArray<FbxDocument*>& documents) {
        std::vector<std::string> out;
        for (const FbxDocument* document : documents) out.emplace_back(document->GetName());
        return out;
    }
};

TEST_F(FbxDocumentTest, OwnsAnInformationObjectTheManagerDoesNotList) {
    FbxDocument* document = Document("doc");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Document", nullptr), FbxDocument::ClassId);
    // Listed as a document beside the manager's three libraries.
    EXPECT_EQ(mManager->GetDocumentCount(), 4);
    // The three libraries take indexes 0 to 2, so the first document a test creates is found at
    // index 3.
    EXPECT_EQ(mManager->GetDocumentAt(3), document);
    FbxDocumentInfo* info = document->GetInfo();
    ASSERT_NE(info, nullptr);
    // The information object is reached through its document only. The manager's object count
    // stays at zero, so the document is not counted there either.
    EXPECT_FALSE(mManager->IsRegistered(info));
    EXPECT_EQ(mManager->GetObjectCount(), 0);
    EXPECT_TRUE(document->SourceObject().IsValid());
    EXPECT_STREQ(document->ActiveAnimStackName().GetStringValue().Text(), "");

    // A replacement is owned from then on; handing back the one it holds keeps it.
    FbxDocumentInfo* replacement = FbxDocumentInfo::Create(mManager, "replacement");
    document->SetInfo(replacement);
    EXPECT_EQ(document->GetInfo(), replacement);
    // Setting the pointer it already holds must not destroy the object. The name is read
    // afterwards to show that it is still alive.
    document->SetInfo(replacement);
    EXPECT_EQ(document->GetInfo(), replacement);
    EXPECT_STREQ(document->GetInfo()->GetName(), "replacement");

    // Removing every member ends the information object too.
    document->RemoveAllMembers();
    // GetInfo can therefore return null on a document that still exists, and callers must allow
    // for that after removing the members.
    EXPECT_EQ(document->GetInfo(), nullptr);
}

TEST_F(FbxDocumentTest, ADocumentMadeFromAnotherCopiesItsInformation) {
    FbxDocument* source = Document("source");
    source->GetInfo()->Texts().title = "title";
    FbxObject* thumbnail = mManager->CreateObjectOfClass(TestThumbnail::ClassId, "thumb");
    source->GetInfo()->SetSceneThumbnail(thumbnail);
    auto* made = static_cast<FbxDocument*>(
        mManager->CreateObjectOfClass(FbxDocument::ClassId, "made", nullptr, source));
    ASSERT_NE(made, nullptr);
    // The contents are copied into a separate object, so the two documents never share one
    // information object.
    ASSERT_NE(made->GetInfo(), source->GetInfo());
    EXPECT_STREQ(made->GetInfo()->Texts().title.Text(), "title");
    // Creation carries the thumbnail over, unlike CopyFrom on the information object. Both
    // information objects now refer to the same thumbnail.
    EXPECT_EQ(made->GetInfo()->GetSceneThumbnail(), thumbnail);
}

TEST_F(FbxDocumentTest, AMemberIsConnectedOnce) {
    FbxDocument* document = Document("doc");
    FbxObject* member = FbxObject::Create(mManager, "member");
    EXPECT_TRUE(document->AttachMember(member));
    // A second connection is refused from either side, by the document's AttachMember and by the
    // member's ConnectToDestination. Both counts stay at one.
    EXPECT_FALSE(document->AttachMember(member));
    EXPECT_FALSE(member->ConnectToDestination(document));
    EXPECT_EQ(document->GetMemberCount(), 1);
    EXPECT_EQ(member->GetDestinationObjectCount(), 1);
    EXPECT_EQ(FbxDocument::OwningDocumentOf(member), document);

    // Membership does not make an object the document's source object. That takes a connection of
    // its own to the SourceObject property.
    EXPECT_FALSE(document->IsSourceObjectConnected(member));
    ASSERT_TRUE(document->SourceObject().ConnectSourceObject(member, 0));
    EXPECT_TRUE(document->IsSourceObjectConnected(member));
}

TEST_F(FbxDocumentTest, DocumentsNestAndMoveBetweenOwners) {
    FbxDocument* outer = Document("outer");
    FbxDocument* inner = Document("inner");
    FbxDocument* other = Document("other");
    inner->SetNameSpacePrefix(FbxCharString("ns"));
    inner->SetName("ns:inner");

    // Joining through a connection is the same as setting the owner.
    ASSERT_TRUE(outer->AttachMember(inner));
    EXPECT_EQ(FbxDocument::OwningDocumentOf(inner), outer);
    EXPECT_EQ(inner->GetDestinationObjectCount(), 1);
    // Naming the current owner again succeeds and adds nothing, whereas AttachMember returns false
    // for an object that is already a member.
    EXPECT_TRUE(inner->SetOwnerDocument(outer));
    EXPECT_EQ(outer->GetMemberCount(), 1);
    // The path uses the name without its namespace prefix: "ns:inner" with the prefix "ns" appears
    // as "inner".
    EXPECT_EQ(PathName(*inner), "outer::inner");
    EXPECT_EQ(PathName(*outer), "outer");

    // No detaching is needed before a move. Setting the new owner also takes inner out of outer,
    // whose member count drops to zero.
    EXPECT_TRUE(inner->SetOwnerDocument(other));
    EXPECT_EQ(outer->GetMemberCount(), 0);
    EXPECT_EQ(FbxDocument::OwningDocumentOf(inner), other);
    EXPECT_EQ(inner->FindRootDocument(), other);
    // A null owner releases the document, and its path shrinks to its own name.
    EXPECT_TRUE(inner->SetOwnerDocument(nullptr));
    EXPECT_EQ(inner->GetDestinationObjectCount(), 0);
    EXPECT_EQ(PathName(*inner), "inner");
}

TEST_F(FbxDocumentTest, ADocumentNeverEndsUpInsideItself) {
    FbxDocument* top = Document("top");
    FbxDocument* middle = Document("middle");
    FbxDocument* bottom = Document("bottom");
    ASSERT_TRUE(middle->SetOwnerDocument(top));
    ASSERT_TRUE(bottom->SetOwnerDocument(middle));

    // The chain is top, middle, bottom. A document is refused as its own owner, and so is any
    // document below it, whichever of the three ways of joining is used.
    EXPECT_FALSE(top->SetOwnerDocument(top));
    EXPECT_FALSE(top->SetOwnerDocument(bottom));
    EXPECT_FALSE(middle->SetOwnerDocument(bottom));
    EXPECT_FALSE(top->AttachMember(top));
    EXPECT_FALSE(bottom->AttachMember(top));
    EXPECT_FALSE(top->ConnectToDestination(middle));
    // A refused call must leave no half-made connection: top still has no owner, middle has one,
    // and the path and root seen from bottom are unchanged.
    EXPECT_EQ(top->GetDestinationObjectCount(), 0);
    EXPECT_EQ(middle->GetDestinationObjectCount(), 1);
    EXPECT_EQ(PathName(*bottom), "top::middle::bottom");
    EXPECT_EQ(bottom->FindRootDocument(), top);
}

TEST_F(FbxDocumentTest, WalksEndWhenConnectionsMadeBelowTheDocumentsLoop) {
    FbxDocument* a = Document("a");
    FbxDocument* b = Document("b");
    ASSERT_TRUE(b->SetOwnerDocument(a));
    // The tables connect without asking the owners, so nothing refuses this.
    ASSERT_TRUE(FbxPropertyTable::Connect(*b->GetPropertyTable(), 0, *a->GetPropertyTable(), 0, 6));

    // Each upward walk stops before it meets a document twice. From a it reaches b and ends,
    // giving "b::a"; without that stop it would go round a and b forever.
    EXPECT_EQ(PathName(*a), "b::a");
    EXPECT_EQ(PathName(*b), "a::b");
    FbxDynArray<FbxDocument*> path;
    b->GetDocumentPath(path, true);
    EXPECT_EQ(Names(path), (std::vector<std::string>{"a", "b"}));
    // Only the fact that the walk ends with a document is checked, since neither document is
    // outermost in a loop.
    EXPECT_NE(a->FindRootDocument(), nullptr);
    FbxDynArray<FbxDocument*> referenced;
    // The walk down through member documents has to end as well. It finds nothing, because no
    // object here was made from another.
    EXPECT_EQ(a->GetReferencedDocuments(referenced), 0);
    EXPECT_FALSE(a->SetOwnerDocument(b));
}

TEST_F(FbxDocumentTest, DocumentPathGoesFromTheOutermostOwner) {
    FbxDocument* top = Document("top");
    FbxDocument* middle = Document("middle");
    FbxDocument* bottom = Document("bottom");
    middle->SetOwnerDocument(top);
    bottom->SetOwnerDocument(middle);
    FbxDynArray<FbxDocument*> path;
    bottom->GetDocumentPath(path, true);
    EXPECT_EQ(Names(path), (std::vector<std::string>{"top", "middle", "bottom"}));
    // Without reset the chain goes in front of what the list held.
    FbxDynArray<FbxDocument*> held;
    held.Append(bottom);
    // The list holds bottom and the path of middle is top, middle, so the result equals the full
    // path of bottom.
    middle->GetDocumentPath(held, false);
    EXPECT_EQ(Names(held), (std::vector<std::string>{"top", "middle", "bottom"}));
    top->GetDocumentPath(held, true);
    EXPECT_EQ(Names(held), (std::vector<std::string>{"top"}));
}

TEST_F(FbxDocumentTest, ReferencedDocumentsAndObjectsFollowTheMembersTemplates) {
    FbxDocument* library = Document("library");
    FbxDocument* materials = Document("materials");
    FbxObject* wood = FbxObject::Create(library, "wood");
    FbxObject* stone = FbxObject::Create(library, "stone");
    FbxObject* paint = FbxObject::Create(materials, "paint");

    FbxDocument* scene = Document("scene");
    // The last argument is the object the new one is made from, and this link is what the
    // reference search follows. The object "plain" is made without one and adds nothing.
    mManager->CreateObjectOfClass(FbxObject::ClassId, "table", scene, wood);
    // A member document is walked where it stands among the members.
    FbxDocument* part = FbxDocument::CreateInContainer(scene, "part");
    ASSERT_NE(part, nullptr);
    mManager->CreateObjectOfClass(FbxObject::ClassId, "chair", part, paint);
    mManager->CreateObjectOfClass(FbxObject::ClassId, "shelf", part, stone);
    mManager->CreateObjectOfClass(FbxObject::ClassId, "stool", scene, wood);
    FbxObject::Create(scene, "plain");

    FbxDynArray<FbxDocument*> documents;
    documents.Append(scene);  // emptied first
    // The walk meets table (library), chair (materials), shelf (library) and stool (library). Each
    // document is listed once, at its first use. Started from part, chair comes first, so the
    // order is reversed.
    EXPECT_EQ(scene->GetReferencedDocuments(documents), 2);
    EXPECT_EQ(Names(documents), (std::vector<std::string>{"library", "materials"}));
    EXPECT_EQ(part->GetReferencedDocuments(documents), 2);
    EXPECT_EQ(Names(documents), (std::vector<std::string>{"materials", "library"}));

    FbxDynArray<FbxObject*> objects;
    // The search reaches into part as well: wood comes from table and stone from shelf. The stool
    // uses wood again, which is not repeated, and paint is left out because it belongs to
    // materials.
    EXPECT_EQ(scene->GetReferencedObjects(library, objects), 2);
    ASSERT_EQ(objects.Count(), 2);
    EXPECT_EQ(objects[0], wood);
    EXPECT_EQ(objects[1], stone);
    // A null document matches nothing; it does not stand for all documents.
    EXPECT_EQ(scene->GetReferencedObjects(nullptr, objects), 0);
}

TEST_F(FbxDocumentTest, CreatesAStackWithItsFirstLayerOnce) {
    FbxDocument* document = Document("doc");
    FbxErrorState status;
    // Starts from an error code, so the success read below must have been written by
    // CreateAnimStack.
    status.SetCodeDefault(eFbxInvalidFile);
    ASSERT_TRUE(document->CreateAnimStack("Take 001", &status));
    EXPECT_EQ(status.Code(), eFbxSuccess);
    ASSERT_TRUE(document->CreateAnimStack("Take 002", nullptr));
    EXPECT_EQ(StackNames(*document), (std::vector<std::string>{"Take 001", "Take 002"}));
    EXPECT_TRUE(document->HasAnimStackNamed(FbxCharString("Take 002")));
    // Stack names are compared with regard to case.
    EXPECT_FALSE(document->HasAnimStackNamed(FbxCharString("take 002")));

    FbxObject* stack = document->GetSourceAnimStack(0);
    ASSERT_NE(stack, nullptr);
    // A new stack comes with exactly one source, its first layer. The layer is also a member of
    // the document, so it can be reached both ways.
    ASSERT_EQ(stack->GetSourceObjectCount(), 1);
    FbxObject* layer = stack->GetSourceObject(0);
    EXPECT_STREQ(layer->GetName(), "Layer0");
    EXPECT_EQ(layer->GetRuntimeClassHandle(), TestAnimLayer::ClassId);
    EXPECT_TRUE(document->HasMember(layer));

    // A duplicate name is refused without leaving anything behind: the existing stack keeps its
    // one layer, and there are still two stacks. The message ends with the refused name.
    EXPECT_FALSE(document->CreateAnimStack("Take 001", &status));
    EXPECT_EQ(status.Code(), eFbxUnknownError);
    EXPECT_STREQ(status.MessageText(), "An AnimStack with this name already exists: Take 001");
    EXPECT_EQ(stack->GetSourceObjectCount(), 1);
    EXPECT_EQ(StackNames(*document).size(), 2u);
}

TEST_F(FbxDocumentTest, TakeRecordsAreStoredOnlyForStacksAndOncePerName) {
    FbxDocument* document = Document("doc");
    // No stack has this name yet, so the record is refused and nothing is kept for later.
    EXPECT_FALSE(document->StoreTakeRecord(Record("Take 001", "first", 10)));
    EXPECT_EQ(document->GetTakeRecordCount(), 0);

    ASSERT_TRUE(document->CreateAnimStack("Take 001", nullptr));
    auto* stack = static_cast<TestAnimStack*>(document->GetSourceAnimStack(0));
    EXPECT_TRUE(document->StoreTakeRecord(Record("Take 001", "first", 10)));
    // A record of the same name is overwritten in its place: the count stays at one, while the
    // stop time goes from 10 to 20.
    EXPECT_TRUE(document->StoreTakeRecord(Record("Take 001", "second", 20)));
    ASSERT_EQ(document->GetTakeRecordCount(), 1);
    const FbxTakeRecord* stored = document->FindTakeRecord(FbxCharString("Take 001"));
    ASSERT_NE(stored, nullptr);
    // The lookup returns the stored record itself, not a copy.
    EXPECT_EQ(stored, document->GetTakeRecordAt(0));
    EXPECT_STREQ(stored->description.Text(), "second");
    EXPECT_EQ(stored->localTimeSpan.stop.Ticks(), 20);
    // Each successful store also reaches the stack, in order, so the text of the overwritten
    // record still shows here. The refused first call left no trace.
    EXPECT_EQ(stack->received, (std::vector<std::string>{"first", "second"}));

    EXPECT_EQ(document->FindTakeRecord(FbxCharString("take 001")), nullptr);
    EXPECT_FALSE(document->StoreTakeRecord(Record("Take 002", "none", 0)));
    EXPECT_EQ(document->GetTakeRecordCount(), 1);
}

TEST_F(FbxDocumentTest, CopyAppendsTheSourceRecordsAndCopiesTheInformation) {
    FbxDocument* source = Document("source");
    FbxDocument* target = Document("target");
    // Both documents need the stacks, because StoreTakeRecord refuses a record without one.
    for (FbxDocument* document : {source, target}) {
        ASSERT_TRUE(document->CreateAnimStack("A", nullptr));
        ASSERT_TRUE(document->CreateAnimStack("B", nullptr));
    }
    ASSERT_TRUE(target->StoreTakeRecord(Record("A", "target A", 1)));
    ASSERT_TRUE(source->StoreTakeRecord(Record("B", "source B", 2)));
    ASSERT_TRUE(source->StoreTakeRecord(Record("A", "source A", 3)));
    const FbxCharString active("B");
    source->ActiveAnimStackName().SetValueTyped(&active, FbxValueType::String, true);
    source->GetInfo()->Texts().subject = "subject";
    target->GetInfo()->Texts().comment = "stale";

    EXPECT_EQ(&target->CopyFrom(*source), target);
    // Copying appends, where StoreTakeRecord would overwrite by name: one record plus two makes
    // three, and the name "A" now occurs twice. Code that walks the records after a copy must
    // expect duplicates.
    ASSERT_EQ(target->GetTakeRecordCount(), 3);
    EXPECT_STREQ(target->GetTakeRecordAt(0)->description.Text(), "target A");
    EXPECT_STREQ(target->GetTakeRecordAt(1)->description.Text(), "source B");
    EXPECT_STREQ(target->GetTakeRecordAt(2)->description.Text(), "source A");
    EXPECT_STREQ(target->ActiveAnimStackName().GetStringValue().Text(), "B");
    EXPECT_STREQ(target->GetInfo()->Texts().subject.Text(), "subject");
    // The texts are replaced, not merged. The source has no comment, so the target's old one
    // disappears.
    EXPECT_TRUE(target->GetInfo()->Texts().comment.IsEmpty());
    EXPECT_NE(target->GetInfo(), source->GetInfo());

    target->ShrinkToFit();
    // Shrinking must not drop any stored record.
    EXPECT_EQ(target->GetTakeRecordCount(), 3);
}

TEST(FbxTakeRecord, StartsEmptyAndAssignsEverything) {
    FbxTakeRecord fresh;
    // A fresh record is not all zeros: selected and spareWord start at 1 and entryIndex at -1.
    EXPECT_EQ(fresh.selected, 1);
    EXPECT_EQ(fresh.entryIndex, -1);
    EXPECT_EQ(fresh.entries.Count(), 0);
    EXPECT_EQ(fresh.localTimeSpan.start.Ticks(), 0);
    EXPECT_EQ(fresh.referenceTimeSpan.stop.Ticks(), 0);
    EXPECT_EQ(fresh.spareWide, 0);
    EXPECT_EQ(fresh.spareWord, 1);

    FbxTakeRecord three;
    three.name = "take";
    three.importedName = "take";
    three.description = "comments";
    three.selected = 0;
    three.referenceTimeSpan = {FbxTimeValue(-5), FbxTimeValue(5)};
    three.spareWide = 9;
    three.spareWord = 2;
    three.entryIndex = 2;
    for (const char* text : {"a", "b", "c"}) three.entries.Add(text, 7);
    // Starts with more entries than the record assigned to it, so a copy that left the last two in
    // place would show up as a count of five.
    FbxTakeRecord five;
    for (const char* text : {"1", "2", "3", "4", "5"}) five.entries.Add(text, 1);

    five.Assign(three);
    ASSERT_EQ(five.entries.Count(), 3);
    EXPECT_STREQ(five.entries.TextAt(2), "c");
    // The number stored beside each text has to come along too: 7 from the source replaces the 1
    // held before.
    EXPECT_EQ(five.entries.ValueAt(0), 7u);
    EXPECT_EQ(five.entryIndex, 2);
    EXPECT_STREQ(five.description.Text(), "comments");
    EXPECT_EQ(five.selected, 0);
    EXPECT_EQ(five.referenceTimeSpan.start.Ticks(), -5);
    EXPECT_EQ(five.spareWide, 9);
    EXPECT_EQ(five.spareWord, 2);

    FbxTakeRecord& same = five;
    // Assigning a record to itself must keep its entries. An assignment that emptied the list
    // before copying would leave none of the three.
    five.Assign(same);
    EXPECT_EQ(five.entries.Count(), 3);
    const FbxTakeRecord copy(five);
    EXPECT_STREQ(copy.entries.TextAt(0), "a");
}

}  // namespace
}  // namespace vuvuvu
