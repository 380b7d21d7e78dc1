#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7KindReaders.h"

namespace vuvuvu::fbx7_dispatch_test {

// The dispatch finds a type's rows as one run and takes the first subtype match, so a
// row placed apart from its type, after the type's any-subtype row, or twice, would
// never be reached.
TEST(FbxObjectDispatchTest, EveryRowCanBeReached) {
    int32_t rowCount = 0;
    const FbxObjectKindRow* rows = FbxV7ObjectKindRows(rowCount);
    ASSERT_GT(rowCount, 0);
    std::set<std::string> finishedTypes;
    std::set<std::pair<std::string, std::string>> seen;
    for (int32_t r = 0; r < rowCount; ++r) {
        const FbxObjectKindRow& row = rows[r];
        ASSERT_NE(row.type, nullptr);
        EXPECT_NE(row.read, nullptr) << row.type;
        const bool startsRun = r == 0 || std::strcmp(rows[r - 1].type, row.type) != 0;
        if (startsRun) {
            EXPECT_TRUE(finishedTypes.insert(row.type).second) << row.type << " stands apart";
        } else {
            EXPECT_NE(rows[r - 1].subtype, nullptr) << row.type << " follows its any-subtype row";
        }
        EXPECT_TRUE(seen.emplace(row.type, row.subtype ? row.subtype : "*").second) << row.type;
    }
}

}  // namespace vuvuvu::fbx7_dispatch_test
