/*
 * Tests three helpers for names: a record that holds an initial name, a current name, a spare text
 * and a namespace; a pool that shares equal names between handles; and a registry that numbers
 * pairs of texts. The record tests run tables of cases, each on a fresh record. The pool is static
 * state shared by the whole process, so its tests call Create and Destroy themselves and compare
 * Count with a value read at the start, not with fixed totals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vuvuvu/base/text/FbxNamePairRegistry.h"
#include "vuvuvu/base/text/FbxNameRecord.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/base/text/internal/FbxNamePool.h"

namespace vuvuvu {
namespace {

// Empty parts are kept wherever they stand: "a:" gives "" and then "a", and "a::b" gives b, "", a.
// An empty or null prefix gives no part at all, not one empty part. With '\0' as separator the
// text stays whole.
TEST(FbxNameRecordTest, SplitNamespaceGivesPartsLastFirst) {
    const struct {
        const char* prefix;
        char separator;
        std::vector<std::string> parts;
    } cases[] = {
        {"a:b:c", ':', {"c", "b", "a"}},
        {"a:", ':', {"", "a"}},
        {":a", ':', {"a", ""}},
        {"ns", ':', {"ns"}},
        {"", ':', {}},
        {nullptr, ':', {}},
        {"a::b", ':', {"b", "", "a"}},
        {"x|y", '|', {"y", "x"}},
        {"a:b", '\0', {"a:b"}},
    };
    for (const auto& c : cases) {
        FbxNameRecord record("node");
        record.SetNamespace(c.prefix);
        FbxDynArray<FbxCharString*> parts;
        // A stale entry goes in first. The result must equal the expected parts exactly, so the
        // split has to replace the old contents, not append to them.
        parts.Append(FbxCharString::NewFromText("left over"));
        record.SplitNamespace(parts, c.separator);
        std::vector<std::string> got;
        for (const FbxCharString* part : parts) got.emplace_back(part->Text());
        EXPECT_EQ(got, c.parts) << (c.prefix ? c.prefix : "null");
        EXPECT_EQ(parts.IsNull(), c.parts.empty());
        // The split hands out heap strings, and the caller has to free them.
        FbxTextList::FreeItemArray(parts);
    }
}

// CopyConstructNames takes the initial and current names only, while Assign also takes the spare
// text and the namespace.
TEST(FbxNameRecordTest, CopyingTakesNamesAndAssignTakesAll) {
    FbxNameRecord source("Cube");
    source.SetCurrentName("Cube renamed");
    source.SetNamespace("ns");
    source.SetSpareText("spare");

    FbxNameRecord copy;
    // This namespace has to be gone after the copy: CopyConstructNames clears what it does not
    // take, so "old" must read back as "".
    copy.SetNamespace("old");
    copy.CopyConstructNames(source);
    FbxNameRecord assigned;
    assigned.Assign(source);
    const struct {
        const FbxNameRecord* record;
        const char* spare;
        const char* space;
    } cases[] = {{&copy, "", ""}, {&assigned, "spare", "ns"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(c.record->InitialNameText(), "Cube");
        EXPECT_STREQ(c.record->CurrentNameText(), "Cube renamed");
        EXPECT_STREQ(c.record->SpareText(), c.spare);
        EXPECT_STREQ(c.record->NamespaceText(), c.space);
    }
    // A null name reads back as empty text, so readers of the current name get no null pointer
    // here.
    copy.SetCurrentName(nullptr);
    EXPECT_STREQ(copy.CurrentNameText(), "");
}

// Both names share one block while they are equal; each step must keep the
// other name whatever the current one becomes, texts taken from the record
// itself included.
TEST(FbxNameRecordTest, InitialAndCurrentNameKeepTheirTextsThroughEveryChange) {
    using Step = void (*)(FbxNameRecord&);
    // Every row starts from a record made as "Cube", with both names equal. The lambdas capture
    // nothing, which is what lets them convert to the plain function pointer Step.
    const struct {
        const char* what;
        Step step;
        const char* initial;
        const char* current;
    } cases[] = {
        {"rename", [](FbxNameRecord& r) { r.SetCurrentName("Other"); }, "Cube", "Other"},
        {"rename to the initial name", [](FbxNameRecord& r) { r.SetCurrentName("Cube"); }, "Cube", "Cube"},
        {"rename to empty", [](FbxNameRecord& r) { r.SetCurrentName(""); }, "Cube", ""},
        {"rename to null", [](FbxNameRecord& r) { r.SetCurrentName(nullptr); }, "Cube", ""},
        {"rename to a prefix", [](FbxNameRecord& r) { r.SetCurrentName("Cu"); }, "Cube", "Cu"},
        {"rename to a longer name", [](FbxNameRecord& r) { r.SetCurrentName("Cube1"); }, "Cube", "Cube1"},
        {"rename twice",
         [](FbxNameRecord& r) {
             r.SetCurrentName("Other");
             r.SetCurrentName("Third");
         },
         "Cube", "Third"},
        {"rename and back",
         [](FbxNameRecord& r) {
             r.SetCurrentName("Other");
             // The argument points at the record's own text. The setter must be done with that
             // text before it frees or overwrites the place where it lies.
             r.SetCurrentName(r.InitialNameText());
         },
         "Cube", "Cube"},
        {"current from itself",
         [](FbxNameRecord& r) {
             r.SetCurrentName("Other");
             r.SetCurrentName(r.CurrentNameText());
         },
         "Cube", "Other"},
        {"both from the current name",
         [](FbxNameRecord& r) {
             r.SetCurrentName("Other");
             // Here "Cube" is dropped and "Other" replaces both names, although the text passed in
             // belongs to the storage being replaced.
             r.SetInitialAndCurrentName(r.CurrentNameText());
         },
         "Other", "Other"},
        {"both from the initial name",
         [](FbxNameRecord& r) {
             r.SetCurrentName("Other");
             r.SetInitialAndCurrentName(r.InitialNameText());
         },
         "Cube", "Cube"},
        {"both empty", [](FbxNameRecord& r) { r.SetInitialAndCurrentName(nullptr); }, "", ""},
        {"empty, then renamed",
         [](FbxNameRecord& r) {
             r.SetInitialAndCurrentName("");
             r.SetCurrentName("Late");
         },
         "", "Late"},
        {"copied from a renamed record",
         [](FbxNameRecord& r) {
             // The source is destroyed when this step ends and the names are checked afterwards,
             // so the copy needs texts that outlive it.
             FbxNameRecord source("Sphere");
             source.SetCurrentName("Ball");
             r.CopyConstructNames(source);
         },
         "Sphere", "Ball"},
        {"copied from itself", [](FbxNameRecord& r) { r.Assign(r); }, "Cube", "Cube"},
        // Short names live in the record, longer ones in a block: across the border both ways.
        {"rename past the short room", [](FbxNameRecord& r) { r.SetCurrentName("TwelveLetter"); }, "Cube",
         "TwelveLetter"},
        {"fourteen letters fit the short room",
         [](FbxNameRecord& r) { r.SetInitialAndCurrentName("FourteenLetter"); }, "FourteenLetter",
         "FourteenLetter"},
        {"fifteen letters take a block",
         [](FbxNameRecord& r) { r.SetInitialAndCurrentName("FifteenLetters!"); }, "FifteenLetters!",
         "FifteenLetters!"},
        {"short again from the long names",
         [](FbxNameRecord& r) {
             // Seventeen letters are too many for the short room, so the record starts from a
             // block. The last call then reads "Cube" out of the record while both names are being
             // replaced.
             r.SetInitialAndCurrentName("AVeryLongNodeName");
             r.SetCurrentName("Cube");
             r.SetInitialAndCurrentName(r.CurrentNameText());
         },
         "Cube", "Cube"},
        {"long again from the short names",
         [](FbxNameRecord& r) {
             // The names go apart, become equal, go apart with a long name and become equal again.
             // Each return passes the initial name's own text.
             r.SetCurrentName("Ball");
             r.SetCurrentName(r.InitialNameText());
             r.SetCurrentName("AVeryLongNodeName");
             r.SetCurrentName(r.InitialNameText());
         },
         "Cube", "Cube"},
    };
    for (const auto& c : cases) {
        FbxNameRecord record("Cube");
        c.step(record);
        EXPECT_STREQ(record.InitialNameText(), c.initial) << c.what;
        EXPECT_STREQ(record.CurrentNameText(), c.current) << c.what;
    }
    FbxNameRecord empty;
    EXPECT_STREQ(empty.InitialNameText(), "");
    EXPECT_STREQ(empty.CurrentNameText(), "");
}

TEST(FbxNamePoolTest, EqualNamesShareOneHandleWhileThePoolExists) {
    // Another test in the process may have left a pool, and the first check needs there to be
    // none.
    FbxNamePool::Destroy();
    FbxPooledName handle;
    FbxNamePool::Intern(handle, "Visibility");
    EXPECT_TRUE(handle.IsNull()) << "no pool yet";

    FbxNamePool::Create();
    FbxNamePool::Create();  // a second manager leaves the pool as it is
    const int32_t before = FbxNamePool::Count();
    FbxPooledName first, second, lower, empty, none;
    FbxNamePool::Intern(first, "Visibility");
    // This text lies at another address than the literal above, so equal handles must come from
    // comparing characters, not pointers.
    FbxNamePool::Intern(second, std::string("Visibility").c_str());
    FbxNamePool::Intern(lower, "visibility");
    FbxNamePool::Intern(empty, nullptr);
    FbxNamePool::InternNonNull(none, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first == lower);
    EXPECT_STREQ(first.Text(), "Visibility");
    EXPECT_STREQ(empty.Text(), "");
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(none.Text(), nullptr);
    // The three new names are "Visibility", "visibility" and the empty text. The second handle
    // shares the first name, and InternNonNull adds nothing for null.
    EXPECT_EQ(FbxNamePool::Count(), before + 3);

    FbxPooledName copy;
    copy.Assign(first);
    EXPECT_EQ(copy, first);
    copy.InitNull();
    EXPECT_TRUE(copy.IsNull());

    // One Destroy ends the pool although Create ran twice, so the calls are not counted against
    // each other.
    FbxNamePool::Destroy();
    FbxNamePool::Intern(handle, "Visibility");
    FbxNamePool::InternNonNull(copy, "Visibility");
    EXPECT_TRUE(handle.IsNull());
    EXPECT_TRUE(copy.IsNull());
    EXPECT_FALSE(FbxNamePool::Exists());
}

// The pool holds the names some handle holds and no others: a name leaves with
// its last holder, whoever that is, and not before.
TEST(FbxNamePoolTest, ANameLeavesWithItsLastHolderAndNotBefore) {
    FbxNamePool::Create();
    const int32_t before = FbxNamePool::Count();
    {
        // These handles have a block of their own so that their destructors let go of the names
        // before the count is read after it.
        FbxPooledName made, copied, found;
        FbxNamePool::Intern(made, "PoolTestShared");
        copied.Assign(made);
        FbxNamePool::Intern(found, "PoolTestShared");
        EXPECT_EQ(FbxNamePool::Count(), before + 1);

        // The first two holders go, in either way a holder lets go.
        made.InitNull();
        // Giving a handle another name releases its old one. The count still rises to two, because
        // "PoolTestShared" stays alive through the copied handle.
        FbxNamePool::Intern(found, "PoolTestOther");
        EXPECT_EQ(FbxNamePool::Count(), before + 2);
        EXPECT_STREQ(copied.Text(), "PoolTestShared");
        FbxPooledName again;
        FbxNamePool::Intern(again, "PoolTestShared");
        EXPECT_EQ(again, copied) << "the held name is the one found, not a second copy";
        EXPECT_EQ(FbxNamePool::Count(), before + 2);

        // A handle given its own text again keeps the name.
        FbxNamePool::Intern(copied, copied.Text());
        // This leaves the copied handle as the last holder of "PoolTestShared", so the
        // self-assignment below would lose the name if it released before it took hold.
        again.Assign(found);
        EXPECT_STREQ(copied.Text(), "PoolTestShared");
        EXPECT_EQ(FbxNamePool::Count(), before + 2);
        copied.Assign(copied);
        EXPECT_STREQ(copied.Text(), "PoolTestShared");
    }
    EXPECT_EQ(FbxNamePool::Count(), before);

    // Fresh names by the thousand leave nothing behind.
    for (int i = 0; i < 5000; ++i) {
        // The handle dies at the end of each round, so at most one of these names is in the pool
        // at a time.
        FbxPooledName fresh;
        FbxNamePool::Intern(fresh, ("PoolTestFresh" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(FbxNamePool::Count(), before);

    // A name held when the last manager goes stays whole until its holder lets go.
    FbxPooledName late;
    FbxNamePool::Intern(late, "PoolTestLate");
    FbxNamePool::Destroy();
    EXPECT_STREQ(late.Text(), "PoolTestLate");
    // Count goes on counting held names after Destroy; the entry goes only when its holder lets
    // go.
    EXPECT_EQ(FbxNamePool::Count(), before + 1);
    late.InitNull();
    EXPECT_EQ(FbxNamePool::Count(), before);
}

// Ids start at 1 and rise by one with each new pair, and a repeated pair gets its first id back.
// The order within a pair matters, so ("UVMapName", "map1") is a new pair with id 3. Null counts
// as empty text, which is why both empty requests give 4.
TEST(FbxNamePairRegistryTest, IdsFollowFirstRequest) {
    FbxNamePairRegistry registry;
    const struct {
        const char* text;
        const char* name;
        int32_t id;
    } requests[] = {
        {"map1", "UVMapName", 1}, {"map2", "UVMapName", 2}, {"map1", "UVMapName", 1},
        {"UVMapName", "map1", 3}, {nullptr, nullptr, 4},    {"", "", 4},
        {"map2", "Other", 5},     {"map2", "UVMapName", 2},
    };
    for (const auto& r : requests) EXPECT_EQ(registry.FindOrAdd(r.text, r.name), r.id);
    EXPECT_EQ(registry.Count(), 5);

    // IdOf also writes the id into the caller's variable, and a second call with that variable
    // gives the same id. The number may depend on what else the process has registered, so only
    // equality is checked.
    int32_t id = 0;
    const int32_t firstId = FbxNamePairRegistry::IdOf(id, "process", "UVMapName");
    EXPECT_EQ(id, firstId);
    EXPECT_EQ(FbxNamePairRegistry::IdOf(id, "process", "UVMapName"), firstId);
}

}  // namespace
}  // namespace vuvuvu
