/*
 * Exercises binding tables, growable lists of entries that pair a source text with a destination
 * text and give each side its own kind. Tests append entries through the table, then read them
 * back by index or by destination name. Capacity is watched through FbxStorageRoomReads, since the
 * table's growth should not disturb stored texts. Copying replaces the whole list, and the table's
 * own properties hold target names, URLs and tags, with a connected video supplying two of the
 * URLs.
 */
#include <string>
#include <vector>

#include "FbxBindingTestSupport.h"
#include "vuvuvu/geometry/FbxBindingTable.h"
#include "vuvuvu/geometry/internal/FbxStorageRoomReads.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {
namespace {

using BindingTableTest = BindingTest;

// A handle looks at one side of the entry and is valid while that side has the handle's kind.
// Changing the source kind therefore breaks the source handle alone, and Create makes it valid
// again by setting the kind back.
TEST_F(BindingTableTest, NewEntryIsUntypedOnBothSidesAndHandlesCheckTheirKind) {
    FbxBindingTableEntry entry;
    EXPECT_STREQ(entry.GetSource().Text(), "");
    EXPECT_STREQ(entry.GetDestination().Text(), "");
    EXPECT_STREQ(entry.GetEntryType(FbxBindingSide::eSource), "FbxUnknownEntry");
    EXPECT_STREQ(entry.GetEntryType(FbxBindingSide::eDestination), "FbxUnknownEntry");
    EXPECT_EQ(entry.GetUserData(), nullptr);

    FbxBindingEntryHandle source(&entry, FbxBindingSide::eSource, false);
    FbxBindingEntryHandle destination(&entry, FbxBindingSide::eDestination, false);
    EXPECT_TRUE(source.IsValid());
    EXPECT_TRUE(destination.IsValid());
    entry.SetEntryType(kFbxPropertyEntry, FbxBindingSide::eSource);
    EXPECT_FALSE(source.IsValid());
    EXPECT_TRUE(destination.IsValid());
    EXPECT_TRUE(source.Create());
    EXPECT_STREQ(entry.GetEntryType(FbxBindingSide::eSource), "FbxUnknownEntry");

    // With no entry behind it the handle is invalid, and Create has nothing to set and returns
    // false.
    FbxBindingEntryHandle detached(nullptr, FbxBindingSide::eSource, true);
    EXPECT_FALSE(detached.IsValid());
    EXPECT_FALSE(detached.Create());
}

// Capacity grows by half of itself, rounded down, but by at least one: 1, 2, 3, 4, then 4 + 2 = 6,
// 6 + 3 = 9 and 9 + 4 = 13.
TEST_F(BindingTableTest, EntriesGrowByHalfAndKeepTheirTexts) {
    FbxBindingTable* table = FbxBindingTable::Create(mManager, "table");
    EXPECT_EQ(FbxStorageRoomReads::EntryCapacity(*table), 0u);
    std::vector<uint64_t> capacities;
    for (int i = 0; i < 10; ++i) {
        FbxBindingTableEntry* entry = table->AppendEntry();
        // The temporary string is gone after this statement, so the entry has to hold its own copy
        // of the text.
        entry->SetSource(("source" + std::to_string(i)).c_str());
        entry->SetDestination(("destination" + std::to_string(i)).c_str());
        entry->SetEntryType(kFbxOperatorEntry, FbxBindingSide::eDestination);
        // Records a capacity only when it differs from the last one, which leaves the sequence of
        // growth steps.
        if (capacities.empty() || capacities.back() != FbxStorageRoomReads::EntryCapacity(*table)) {
            capacities.push_back(FbxStorageRoomReads::EntryCapacity(*table));
        }
    }
    EXPECT_EQ(capacities, (std::vector<uint64_t>{1, 2, 3, 4, 6, 9, 13}));
    ASSERT_EQ(table->EntryCount(), 10u);
    for (uint64_t i = 0; i < 10; ++i) {
        const FbxBindingTableEntry* entry = table->EntryAt(i);
        EXPECT_EQ(std::string(entry->GetSource().Text()), "source" + std::to_string(i));
        EXPECT_EQ(std::string(entry->GetDestination().Text()), "destination" + std::to_string(i));
        EXPECT_STREQ(entry->GetEntryType(FbxBindingSide::eSource), "FbxUnknownEntry");
        EXPECT_STREQ(entry->GetEntryType(FbxBindingSide::eDestination), "FbxOperatorEntry");
    }
    // The first index past the end and the largest possible index both give null.
    EXPECT_EQ(table->EntryAt(10), nullptr);
    EXPECT_EQ(table->EntryAt(UINT64_MAX), nullptr);

    table->ReserveEntries(40);
    EXPECT_EQ(FbxStorageRoomReads::EntryCapacity(*table), 40u);
    // Asking for less than the present capacity changes nothing; reserving does not shrink.
    table->ReserveEntries(20);
    EXPECT_EQ(FbxStorageRoomReads::EntryCapacity(*table), 40u);
    EXPECT_STREQ(table->EntryAt(9)->GetSource().Text(), "source9");
}

// A request this large must fail before the existing storage is given up, so the entry added
// earlier is still readable afterwards.
TEST_F(BindingTableTest, ReservingMoreThanMemoryCanHoldThrowsAndKeepsTheEntries) {
    FbxBindingTable* table = FbxBindingTable::Create(mManager, "table");
    AddEntries(table, {{"X", "A"}});
    EXPECT_THROW(table->ReserveEntries(UINT64_MAX / 8), std::bad_alloc);
    ASSERT_EQ(table->EntryCount(), 1u);
    EXPECT_STREQ(table->EntryAt(0)->GetSource().Text(), "A");
}

// Names are compared with case, and of two entries for "X" the earlier one wins. An empty table,
// an unknown name and a null name all give null.
TEST_F(BindingTableTest, FindEntryByNameTakesTheFirstExactDestination) {
    FbxBindingTable* table = FbxBindingTable::Create(mManager, "table");
    EXPECT_EQ(table->FindEntryByName("X"), nullptr);
    AddEntries(table, {{"X", "first"}, {"Y", "other"}, {"X", "second"}});
    ASSERT_NE(table->FindEntryByName("X"), nullptr);
    EXPECT_STREQ(table->FindEntryByName("X")->GetSource().Text(), "first");
    EXPECT_EQ(table->FindEntryByName("x"), nullptr);
    EXPECT_EQ(table->FindEntryByName(nullptr), nullptr);
}

// The target starts with five entries and ends with the source's three, so old entries are
// replaced, not added to. User data is a caller's pointer and is not carried over; the source
// keeps its own.
TEST_F(BindingTableTest, CopyReplacesEntriesAndClearsUserData) {
    FbxBindingTable* source = FbxBindingTable::Create(mManager, "source");
    FbxBindingTable* target = FbxBindingTable::Create(mManager, "target");
    AddEntries(source, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    int marker = 0;
    source->EntryAt(1)->SetUserData(&marker);
    AddEntries(target, {{"v", "9"}, {"w", "9"}, {"x", "9"}, {"y", "9"}, {"z", "9"}});

    target->CopyFrom(*source);
    ASSERT_EQ(target->EntryCount(), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(target->EntryAt(i)->GetSource().Text(), source->EntryAt(i)->GetSource().Text());
        EXPECT_STREQ(target->EntryAt(i)->GetDestination().Text(),
                     source->EntryAt(i)->GetDestination().Text());
        EXPECT_STREQ(target->EntryAt(i)->GetEntryType(FbxBindingSide::eSource), "FbxPropertyEntry");
        EXPECT_EQ(target->EntryAt(i)->GetUserData(), nullptr);
    }
    EXPECT_EQ(source->EntryAt(1)->GetUserData(), &marker);

    // Another class, or the table itself, leaves the entries alone.
    FbxBindingOperator* op = FbxBindingOperator::Create(mManager, "op");
    // The operator also holds entries, but it is another class. Had its list been taken over, the
    // count would drop from 3 to 1.
    AddEntries(op, {{"only", "1"}});
    target->CopyFrom(*op);
    target->CopyFrom(*target);
    EXPECT_EQ(target->EntryCount(), 3u);
}

// The two tags start as "shader", while the names and URLs exist from the start with empty text.
// Creating a table in a null container returns null.
TEST_F(BindingTableTest, PropertiesDefaultToEmptyTextsAndShaderTags) {
    FbxBindingTable* table = FbxBindingTable::Create(mManager, "table");
    EXPECT_EQ(Text(table->DescTAG()), "shader");
    EXPECT_EQ(Text(table->CodeTAG()), "shader");
    for (const FbxPropertyRef* property :
         {&table->TargetName(), &table->TargetType(), &table->DescRelativeURL(), &table->DescAbsoluteURL(),
          &table->CodeRelativeURL(), &table->CodeAbsoluteURL()}) {
        EXPECT_TRUE(property->IsValid());
        EXPECT_EQ(Text(*property), "");
    }
    EXPECT_STREQ(table->DescAbsoluteURL().GetDataType().GetNameText(), "XRefUrl");
    EXPECT_STREQ(table->GetClassHandle().FileTypeName(false), "BindingTable");
    EXPECT_EQ(FbxBindingTable::CreateInContainer(nullptr, "t"), nullptr);
}

TEST_F(BindingTableTest, VideoOnDescAbsoluteUrlStoresItsFileNames) {
    FbxBindingTable* table = FbxBindingTable::Create(mManager, "table");
    FbxVideo* video = FbxVideo::Create(mManager, "video");
    video->SetFileName("/textures/wood.png");
    video->SetRelativeFileName("textures/wood.png");
    // One connection to the absolute URL fills both properties: it takes the video's file name,
    // and the relative URL takes the relative file name.
    ASSERT_TRUE(table->DescAbsoluteURL().ConnectSourceObject(video, 0));
    EXPECT_EQ(Text(table->DescAbsoluteURL()), "/textures/wood.png");
    EXPECT_EQ(Text(table->DescRelativeURL()), "textures/wood.png");
}

}  // namespace
}  // namespace vuvuvu
