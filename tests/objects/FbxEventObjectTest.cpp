#include "vuvuvu/objects/FbxEventObject.h"

#include <gtest/gtest.h>

namespace vuvuvu {
namespace {

TEST(FbxEventObject, TypeIdsAreStableAndGrowFromTwo) {
    // Whatever registered first in this process, ids are consecutive and a known
    // name keeps its id.
    const int32_t changed = FbxObjectPropertyChanged::StaticTypeId();
    EXPECT_GE(changed, 2);
    const int32_t first = FbxEventObject::RegisterTypeName("TestEventA");
    const int32_t second = FbxEventObject::RegisterTypeName("TestEventB");
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(FbxEventObject::RegisterTypeName("TestEventA"), first);
    EXPECT_EQ(FbxEventObject::RegisterTypeName("FbxObjectPropertyChanged"), changed);

    const FbxObjectPropertyChanged event{FbxPropertyRef()};
    EXPECT_EQ(event.GetTypeId(), changed);
    EXPECT_STREQ(event.GetEventName(), "FbxObjectPropertyChanged");
    EXPECT_FALSE(event.Property().IsValid());
}

}  // namespace
}  // namespace vuvuvu
