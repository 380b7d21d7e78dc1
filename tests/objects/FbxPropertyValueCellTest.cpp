// Values of every size round trip through a cell and its clone, whether they
// sit in the cell's own block or in a buffer of their own.

#include "vuvuvu/objects/FbxPropertyValueCell.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {
namespace {

// The tests put values into cells, clone the cells and read the results back in the stored type.
// The doubles test also seeds a third cell at creation, so a value given to Create and one given
// later to Set must read the same. The string test changes the source cell after cloning, to show
// that the clone keeps its own text.
struct DoublesCase {
    FbxValueType code;
    int count;  // doubles in the value
};

TEST(PropertyValueCellTest, DoubleValuesOfEverySizeRoundTripThroughClones) {
    const DoublesCase cases[] = {
        {FbxValueType::Number, 1},  {FbxValueType::Vector2, 2}, {FbxValueType::Vector, 3},
        {FbxValueType::Vector4, 4}, {FbxValueType::Matrix, 16},
    };
    for (const DoublesCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        double written[16];
        // Distinct and non-zero, from 1.5 up to 16.5 for the matrix, so a lost or swapped
        // component shows.
        for (int i = 0; i < c.count; ++i) written[i] = 1.5 + i;
        auto cell = FbxPropertyValueCell::Create(c.code, nullptr);
        ASSERT_NE(cell->Value(), nullptr);
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(static_cast<const double*>(cell->Value())[i], 0.0);
        ASSERT_TRUE(cell->Set(written, c.code));
        auto copy = cell->Clone();
        auto seeded = FbxPropertyValueCell::Create(c.code, written);
        for (const FbxPropertyValueCell* held : {cell.get(), copy.get(), seeded.get()}) {
            double read[16] = {};
            ASSERT_TRUE(held->Get(read, c.code));
            EXPECT_EQ(std::memcmp(read, written, sizeof(double) * c.count), 0);
            double first = 0.0;
            // Asking a wider value for a Number yields its first component, so even the matrix
            // answers 1.5.
            ASSERT_TRUE(held->Get(&first, FbxValueType::Number));
            EXPECT_EQ(first, written[0]);
        }
    }
}

TEST(PropertyValueCellTest, StringsAndSmallValuesRoundTripThroughClones) {
    FbxCharString text("a name long enough to need a buffer of its own");
    auto cell = FbxPropertyValueCell::Create(FbxValueType::String, &text);
    auto copy = cell->Clone();
    FbxCharString other("other");
    // Has to follow Clone: if both cells shared one buffer, copy would now read "other" too.
    ASSERT_TRUE(cell->Set(&other, FbxValueType::String));
    FbxCharString read;
    ASSERT_TRUE(copy->Get(&read, FbxValueType::String));
    EXPECT_STREQ(read.Text(), text.Text());
    ASSERT_TRUE(cell->Get(&read, FbxValueType::String));
    EXPECT_STREQ(read.Text(), "other");

    const bool on = true;
    auto flag = FbxPropertyValueCell::Create(FbxValueType::Bool, &on);
    // Starts opposite to the stored value, so a Get that wrote nothing would be noticed.
    bool back = false;
    ASSERT_TRUE(flag->Clone()->Get(&back, FbxValueType::Bool));
    EXPECT_TRUE(back);
}

}  // namespace
}  // namespace vuvuvu
