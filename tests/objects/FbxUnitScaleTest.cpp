/*
 * Checks units of length, each made of a scale factor in centimetres and a multiplier: their
 * names, their comparison and the ratio between two of them. Predefined units are held against a
 * table, and units built from plain numbers show that the name follows from those numbers.
 */
#include "vuvuvu/objects/FbxUnitScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vuvuvu {
namespace {

struct UnitRow {
    double factor;
    const char* name;
    const char* abbreviation;
    const char* plural;
};

// Row i stands for Predefined(i), so the order is part of the check. The factor says how many
// centimetres one unit has.
constexpr UnitRow kUnits[FbxUnitScale::PredefinedCount] = {
    {0.1, "millimeter", "mm", "Millimeters"},
    {1.0, "centimeter", "cm", "Centimeters"},
    {10.0, "decimeter", "dm", "Decimeters"},
    {100.0, "meter", "m", "Meters"},
    {100000.0, "kilometer", "km", "Kilometers"},
    {2.54, "inch", "in", "Inches"},
    {30.48, "foot", "ft", "Feet"},
    {91.44, "yard", "yd", "Yards"},
    {160934.4, "mile", "mi", "Miles"},
};

TEST(FbxUnitScale, PredefinedUnitsInTableOrderWithTheirNames) {
    for (int i = 0; i < FbxUnitScale::PredefinedCount; ++i) {
        const FbxUnitScale& unit = FbxUnitScale::Predefined(i);
        SCOPED_TRACE(kUnits[i].name);
        EXPECT_EQ(unit.GetScaleFactor(), kUnits[i].factor);
        EXPECT_EQ(unit.GetMultiplier(), 1.0);
        EXPECT_EQ(std::string(unit.UnitName().Text()), kUnits[i].name);
        EXPECT_EQ(std::string(unit.UnitName(true).Text()), kUnits[i].abbreviation);
        EXPECT_EQ(std::string(unit.PluralName().Text()), kUnits[i].plural);
        // A unit built from the same numbers names itself the same way.
        EXPECT_EQ(std::string(FbxUnitScale(kUnits[i].factor, 1.0).UnitName().Text()), kUnits[i].name);
    }
    EXPECT_TRUE(FbxUnitScale().Equals(FbxUnitScale::cm));
}

TEST(FbxUnitScale, MultiplierOtherThanOneIsCustom) {
    // With multiplier 1 the factor 100 would be a meter; the 2 alone makes it custom. Only the
    // plural form starts with a capital.
    const FbxUnitScale doubled(100.0, 2.0);
    EXPECT_STREQ(doubled.UnitName().Text(), "custom unit");
    EXPECT_STREQ(doubled.UnitName(true).Text(), "custom unit");
    EXPECT_STREQ(doubled.PluralName().Text(), "Custom unit");
    EXPECT_STREQ(FbxUnitScale(3.0).UnitName().Text(), "custom unit");
}

TEST(FbxUnitScale, EqualityToleratesOneMillionth) {
    // The first factor is off by 0.0000005 and passes, 1.00001 is off by ten millionths and does
    // not. The multiplier is compared as well, as the last check shows.
    EXPECT_TRUE(FbxUnitScale(1.0000005, 1.0).Equals(FbxUnitScale::cm));
    EXPECT_FALSE(FbxUnitScale(1.00001, 1.0).Equals(FbxUnitScale::cm));
    EXPECT_TRUE(FbxUnitScale(1.00001, 1.0).NotEquals(FbxUnitScale::cm));
    EXPECT_FALSE(FbxUnitScale(1.0, 1.00001).Equals(FbxUnitScale::cm));
}

TEST(FbxUnitScale, Ratios) {
    constexpr double kSmallest = 2.220446049250313e-16;
    EXPECT_EQ(FbxUnitScale::m.RatioTo(FbxUnitScale::cm), 100.0);
    EXPECT_DOUBLE_EQ(FbxUnitScale::Inch.RatioTo(FbxUnitScale::mm), 25.4);
    EXPECT_DOUBLE_EQ(FbxUnitScale::Mile.RatioTo(FbxUnitScale::Foot), 5280.0);
    EXPECT_DOUBLE_EQ(FbxUnitScale::cm.RatioTo(FbxUnitScale::km), 1e-5);
    // A factor closer to zero than kSmallest is replaced by kSmallest with its sign kept, and zero
    // itself takes the minus. The division comes afterwards: against the meter, zero gives
    // -kSmallest / 100.
    EXPECT_EQ(FbxUnitScale(0.0, 1.0).RatioTo(FbxUnitScale::cm), -kSmallest);
    EXPECT_EQ(FbxUnitScale(1e-17, 1.0).RatioTo(FbxUnitScale::cm), kSmallest);
    EXPECT_EQ(FbxUnitScale(-1e-17, 1.0).RatioTo(FbxUnitScale::cm), -kSmallest);
    EXPECT_EQ(FbxUnitScale(0.0, 1.0).RatioTo(FbxUnitScale::m), -kSmallest / 100.0);
}

}  // namespace
}  // namespace vuvuvu
