// Reads for walkers and for readers with their own storage: the records of a block in
// file order, and arrays decoded straight into the caller's arrays.

#include <string>
#include <vector>

#include "FbxFieldFileTestSupport.h"

namespace vuvuvu::fieldfiletest {
namespace {

// Every record of the current block and below, by the listing alone, as a dump would.
std::string ListRecursively(FbxFieldFile& f) {
    std::string out;
    for (int32_t i = 0; i < f.FieldCount(); ++i) {
        int32_t occurrence = -1;
        const char* name = f.FieldNameAt(i, &occurrence);
        out += std::string(name) + "#" + std::to_string(occurrence);
        if (!f.OpenReadFieldAt(name, occurrence)) return out + "!";
        out += "(" + std::to_string(f.ValueCount()) + ")";
        // A text array keeps its elements in a block of its own, which is no record's.
        if (f.CurrentValueType() != 'a' && f.EnterReadBlock()) {
            out += "{" + ListRecursively(f) + "}";
            f.LeaveReadBlock();
        }
        f.CloseReadField();
        out += " ";
    }
    return out;
}

TEST(FbxFieldFileWalkTest, ListsRecordsInFileOrderInBothForms) {
    const std::string objects =
        "Model#0(3){Version#0(1) Properties70#0(0){P#0(7) P#1(5) } } "
        "Geometry#0(3){Vertices#0(1) PolygonVertexIndex#0(1) Floats#0(1) Longs#0(1) Bools#0(1) Bytes#0(1) "
        "EmptyList#0(0){} } Model#1(1) Model#2(1) ";
    for (const char* name : {"same_7400.fbx", "same_7500.fbx", "same_ascii_7400.fbx", "same_ascii_crlf_7400.fbx"}) {
        SCOPED_TRACE(name);
        Opened opened(name);
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        std::vector<std::string> top;
        for (int32_t i = 0; i < f.FieldCount(); ++i) top.push_back(f.FieldNameAt(i));
        // The section's identity records of the binary form come first.
        while (!top.empty() && top.front() != "Values") top.erase(top.begin());
        EXPECT_EQ(top, (std::vector<std::string>{"Values", "Objects", "Times", "Takes"}));
        EXPECT_EQ(f.FieldNameAt(-1), nullptr);
        EXPECT_EQ(f.FieldNameAt(f.FieldCount()), nullptr);

        ASSERT_TRUE(f.OpenReadField("Objects"));
        ASSERT_TRUE(f.EnterReadBlock());
        // "model" shares the group of "Model" and reads by its spelling.
        EXPECT_EQ(ListRecursively(f), objects);
        // Listing reads nothing: a named walk afterwards starts where it always does.
        f.RewindReadBlock();
        ASSERT_TRUE(f.OpenReadField("Model"));
        EXPECT_EQ(f.ReadInt64Value(), 1001);
    }
}

TEST(FbxFieldFileWalkTest, NoBlockListsNothing) {
    Opened opened("same_7400.fbx");
    ASSERT_TRUE(opened.ok);
    opened.file.CloseSection();
    EXPECT_EQ(opened.file.FieldCount(), 0);
    EXPECT_EQ(opened.file.FieldNameAt(0), nullptr);
}

}  // namespace
}  // namespace vuvuvu::fieldfiletest
