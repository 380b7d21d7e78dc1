// A user's view of the library: one header, one target.
#include <vuvuvu/vuvuvu.h>

#include <gtest/gtest.h>

namespace {

TEST(VuvuvuHeader, GivesTheWholeLibraryThroughOneTarget) {
    vuvuvu::FbxCharString name = vuvuvu::FbxCharString::FromText("Model::Cube");
    EXPECT_EQ(name.IndexOfText("::"), 5);
    char* copy = vuvuvu::FbxStrDup(name.Text());
    EXPECT_STREQ(copy, "Model::Cube");
    vuvuvu::FbxFreeMemory(copy);
    vuvuvu::FbxErrorState status;
    EXPECT_EQ(status.Code(), 0);
}

}  // namespace
