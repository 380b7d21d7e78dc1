/*
 * Builds lengths from a number and a unit, given as a word or as an FbxUnitScale, and converts and
 * compares them. Words are looked up in a fixed table; conversion leaves the factor to the unit
 * scales.
 */
#include "vuvuvu/objects/FbxLength.h"

namespace vuvuvu {
namespace {

struct UnitWord {
    const char* word;
    const FbxUnitScale* unit;
};

// Several spellings share one unit. The table holds addresses, so the unit constants are read only
// when a word matches.
constexpr UnitWord kUnitWords[] = {
    {"mm", &FbxUnitScale::mm},          {"millimeter", &FbxUnitScale::mm},
    {"millimetre", &FbxUnitScale::mm},  {"millimeters", &FbxUnitScale::mm},
    {"millimetres", &FbxUnitScale::mm}, {"cm", &FbxUnitScale::cm},
    {"centimeter", &FbxUnitScale::cm},  {"centimetre", &FbxUnitScale::cm},
    {"centimeters", &FbxUnitScale::cm}, {"centimetres", &FbxUnitScale::cm},
    {"dm", &FbxUnitScale::dm},          {"decimeter", &FbxUnitScale::dm},
    {"decimetre", &FbxUnitScale::dm},   {"decimeters", &FbxUnitScale::dm},
    {"decimetres", &FbxUnitScale::dm},  {"m", &FbxUnitScale::m},
    {"meter", &FbxUnitScale::m},        {"metre", &FbxUnitScale::m},
    {"meters", &FbxUnitScale::m},       {"metres", &FbxUnitScale::m},
    {"km", &FbxUnitScale::km},          {"kilometer", &FbxUnitScale::km},
    {"kilometre", &FbxUnitScale::km},   {"kilometers", &FbxUnitScale::km},
    {"kilometres", &FbxUnitScale::km},  {"in", &FbxUnitScale::Inch},
    {"inch", &FbxUnitScale::Inch},      {"\"", &FbxUnitScale::Inch},
    {"inches", &FbxUnitScale::Inch},    {"ft", &FbxUnitScale::Foot},
    {"foot", &FbxUnitScale::Foot},      {"'", &FbxUnitScale::Foot},
    {"feet", &FbxUnitScale::Foot},      {"yd", &FbxUnitScale::Yard},
    {"yard", &FbxUnitScale::Yard},      {"yards", &FbxUnitScale::Yard},
    {"mi", &FbxUnitScale::Mile},        {"mile", &FbxUnitScale::Mile},
    {"miles", &FbxUnitScale::Mile},
};

}  // namespace

// A null word, like an unknown one, keeps the default unit and still stores the value. "Inch"
// matches the "inch" entry.
FbxLength::FbxLength(float value, const char* unitWord) : mValue(value) {
    if (!unitWord) return;
    const FbxCharString word = FbxCharString::FromText(unitWord);
    for (const UnitWord& entry : kUnitWords) {
        if (word.CompareIgnoringCase(entry.word) == 0) {
            mUnit = *entry.unit;
            return;
        }
    }
}

// Skips the word table, so it also takes units that have no word there.
FbxLength FbxLength::FromUnit(float value, const FbxUnitScale& unit) {
    FbxLength length;
    length.mValue = value;
    length.mUnit = unit;
    return length;
}

float FbxLength::ValueIn(const FbxUnitScale& unit) const {
    // Rounds to float only once, after multiplying: 2 inches in centimetres is 2 * 2.54 = 5.08.
    return static_cast<float>(static_cast<double>(mValue) * mUnit.RatioTo(unit));
}

bool FbxLength::Equals(const FbxLength& other) const {
    // Nothing is converted first, so 1 m and 100 cm are not equal.
    return mValue == other.mValue && mUnit.Equals(other.mUnit);
}

}  // namespace vuvuvu
