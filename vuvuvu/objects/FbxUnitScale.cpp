/*
 * Compares units of length, gives the ratio between two of them and finds their names. Both name
 * methods look the unit up by tolerant comparison in one table and fall back to a custom-unit
 * text, while Predefined reads a second table by position. The tables are constant and list the
 * same nine units in different orders.
 */
#include "vuvuvu/objects/FbxUnitScale.h"

#include <cassert>
#include <cmath>

namespace vuvuvu {
namespace {

struct UnitNames {
    const FbxUnitScale* unit;
    const char* name;
    const char* abbreviation;
    const char* plural;
};

// Naming order: the decimetre is tested last, after the mile.
constexpr UnitNames kNamingOrder[] = {
    {&FbxUnitScale::mm, "millimeter", "mm", "Millimeters"},
    {&FbxUnitScale::cm, "centimeter", "cm", "Centimeters"},
    {&FbxUnitScale::m, "meter", "m", "Meters"},
    {&FbxUnitScale::km, "kilometer", "km", "Kilometers"},
    {&FbxUnitScale::Inch, "inch", "in", "Inches"},
    {&FbxUnitScale::Foot, "foot", "ft", "Feet"},
    {&FbxUnitScale::Yard, "yard", "yd", "Yards"},
    {&FbxUnitScale::Mile, "mile", "mi", "Miles"},
    {&FbxUnitScale::dm, "decimeter", "dm", "Decimeters"},
};

// The order here is what Predefined's positions mean, so it must stay as the header lists it: dm
// is at 2, though it comes last in kNamingOrder.
constexpr const FbxUnitScale* kPredefined[FbxUnitScale::PredefinedCount] = {
    &FbxUnitScale::mm,   &FbxUnitScale::cm,   &FbxUnitScale::dm,   &FbxUnitScale::m,    &FbxUnitScale::km,
    &FbxUnitScale::Inch, &FbxUnitScale::Foot, &FbxUnitScale::Yard, &FbxUnitScale::Mile,
};

const UnitNames* FindNames(const FbxUnitScale& unit) {
    for (const UnitNames& names : kNamingOrder) {
        if (unit.Equals(*names.unit)) return &names;
    }
    return nullptr;
}

}  // namespace

bool FbxUnitScale::Equals(const FbxUnitScale& other) const {
    // The tolerance is absolute and inclusive. The predefined factors lie much further apart than
    // this, so a unit matches at most one row of kNamingOrder.
    constexpr double kTolerance = 1e-6;
    return std::fabs(mFactor - other.mFactor) <= kTolerance &&
           std::fabs(mMultiplier - other.mMultiplier) <= kTolerance;
}

double FbxUnitScale::RatioTo(const FbxUnitScale& other) const {
    constexpr double kSmallest = 2.220446049250313e-16;
    double factor = mFactor;
    if (std::fabs(factor) <= kSmallest) factor = factor > 0.0 ? kSmallest : -kSmallest;
    return factor / other.mFactor;
}

FbxCharString FbxUnitScale::UnitName(bool abbreviated) const {
    const UnitNames* names = FindNames(*this);
    if (names == nullptr) return FbxCharString::FromText("custom unit");
    return FbxCharString::FromText(abbreviated ? names->abbreviation : names->name);
}

FbxCharString FbxUnitScale::PluralName() const {
    const UnitNames* names = FindNames(*this);
    return FbxCharString::FromText(names == nullptr ? "Custom unit" : names->plural);
}

const FbxUnitScale& FbxUnitScale::Predefined(int position) {
    // Only builds without NDEBUG check the range.
    assert(position >= 0 && position < PredefinedCount);
    return *kPredefined[position];
}

}  // namespace vuvuvu
