#include "vuvuvu/objects/FbxLength.h"

namespace vuvuvu {
namespace {

struct UnitWord {
    const char* word;
    const FbxUnitScale* unit;
};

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

bool SameWordIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

}  // namespace

FbxLength::FbxLength(float value, const char* unitWord) : mValue(value) {
    if (!unitWord) return;
    for (const UnitWord& entry : kUnitWords) {
        if (SameWordIgnoringCase(unitWord, entry.word)) {
            mUnit = *entry.unit;
            return;
        }
    }
}

FbxLength FbxLength::FromUnit(float value, const FbxUnitScale& unit) {
    FbxLength length;
    length.mValue = value;
    length.mUnit = unit;
    return length;
}

float FbxLength::ValueIn(const FbxUnitScale& unit) const {
    return static_cast<float>(static_cast<double>(mValue) * mUnit.RatioTo(unit));
}

bool FbxLength::Equals(const FbxLength& other) const {
    return mValue == other.mValue && mUnit.Equals(other.mUnit);
}

}  // namespace vuvuvu
