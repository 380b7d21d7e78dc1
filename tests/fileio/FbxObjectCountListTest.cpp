/*
 * Checks that the base list refuses items while a derived list can append them, and that a copy
 * stands on its own. The derived list is filled, copied and then cleared, so whatever is read
 * afterwards must belong to the copy.
 */
#include "vuvuvu/fileio/FbxObjectCountList.h"

#include <gtest/gtest.h>

namespace vuvuvu {
namespace {

// The readers' kind of list, which takes what it is given.
class AppendingCountList : public FbxObjectCountList {
public:
    bool Add(const char* name, int32_t count) override {
        AppendItem(name, count);
        return true;
    }
};

TEST(FbxObjectCountList, TheBaseListTakesNothingAndCopiesEverything) {
    FbxObjectCountList importerList;
    EXPECT_FALSE(importerList.Add("Model", 3));
    EXPECT_EQ(importerList.GetCount(), 0);

    AppendingCountList readerList;
    EXPECT_TRUE(readerList.Add("Model", 3));
    EXPECT_TRUE(readerList.Add("Geometry", 2));
    importerList.CopyFrom(readerList);
    readerList.Clear();
    EXPECT_EQ(readerList.GetCount(), 0);

    FbxCharString name;
    int32_t count = 0;
    ASSERT_EQ(importerList.GetCount(), 2);
    ASSERT_TRUE(importerList.GetItem(1, name, count));
    EXPECT_STREQ(name.Text(), "Geometry");
    EXPECT_EQ(count, 2);
    // Valid indexes run from 0 to count - 1, so 2 fails for two items.
    EXPECT_FALSE(importerList.GetItem(2, name, count));
    EXPECT_FALSE(importerList.GetItem(-1, name, count));

    // Copying a list onto itself must not empty it before reading.
    importerList.CopyFrom(importerList);
    ASSERT_TRUE(importerList.GetItem(0, name, count));
    EXPECT_STREQ(name.Text(), "Model");
    EXPECT_EQ(importerList.GetCount(), 2);
}

}  // namespace
}  // namespace vuvuvu
