#include "vuvuvu/base/memory/FbxRefCounted.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {
namespace ref_counted_test {

template <FbxFirstHolder kFirst>
struct Counted : FbxRefCounted<Counted<kFirst>, kFirst> {
    Counted(int32_t initial, bool& ended) : FbxRefCounted<Counted<kFirst>, kFirst>(initial), ended(ended) {}
    ~Counted() { ended = true; }
    int32_t Drop() { return this->DropHolder(); }

    bool& ended;
};

// Makes an object, adds references, then releases until it ends; answers how many
// releases that took (0 when it outlived them all), checking the counts on the way.
template <FbxFirstHolder kFirst>
int32_t ReleasesToEnd(int32_t initial, int32_t adds, int32_t releases) {
    bool ended = false;
    auto* object = FbxNew<Counted<kFirst>>(initial, ended);
    for (int32_t i = 0; i < adds; ++i) object->AddReference();
    EXPECT_EQ(object->ReferenceCount(), initial + adds);
    for (int32_t i = 1; i <= releases; ++i) {
        const int32_t left = object->Release();
        EXPECT_EQ(left, initial + adds - i);
        if (ended) return i;
    }
    FbxDelete(object);
    return 0;
}

TEST(FbxRefCountedTest, TheLastHolderEndsTheObject) {
    // Every holder counted: the release that reaches 0 ends the object.
    EXPECT_EQ(ReleasesToEnd<FbxFirstHolder::eCounted>(1, 0, 1), 1);
    EXPECT_EQ(ReleasesToEnd<FbxFirstHolder::eCounted>(1, 2, 3), 3);
    EXPECT_EQ(ReleasesToEnd<FbxFirstHolder::eCounted>(0, 1, 1), 1);  // a record an entry took
    EXPECT_EQ(ReleasesToEnd<FbxFirstHolder::eCounted>(1, 2, 2), 0);
    // The maker's hold uncounted: a release that leaves 0 or less ends it.
    EXPECT_EQ(ReleasesToEnd<FbxFirstHolder::eUncounted>(0, 0, 1), 1);
    EXPECT_EQ(ReleasesToEnd<FbxFirstHolder::eUncounted>(0, 1, 1), 1);
    EXPECT_EQ(ReleasesToEnd<FbxFirstHolder::eUncounted>(0, 3, 3), 3);
    EXPECT_EQ(ReleasesToEnd<FbxFirstHolder::eUncounted>(0, 3, 2), 0);
}

TEST(FbxRefCountedTest, DroppingAHolderNeverEnds) {
    bool ended = false;
    auto* object = FbxNew<Counted<FbxFirstHolder::eUncounted>>(0, ended);
    object->AddReference();
    EXPECT_EQ(object->Drop(), 0);
    EXPECT_EQ(object->Drop(), -1);
    EXPECT_FALSE(ended);
    FbxDelete(object);
    EXPECT_TRUE(ended);
}

}  // namespace ref_counted_test
}  // namespace vuvuvu
