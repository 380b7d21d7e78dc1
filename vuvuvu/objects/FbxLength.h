#pragma once
// A distance: a float value in a unit of length.

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxUnitScale.h"

namespace vuvuvu {

class FbxLength {
public:
    // 0 centimetres.
    FbxLength() noexcept = default;
    // The unit named by a word ("cm", "Inch", "'", "metres" ...), ignoring case;
    // an unknown word gives the centimetre.
    FbxLength(float value, const char* unitWord);
    static FbxLength FromUnit(float value, const FbxUnitScale& unit);

    void InitDefault() { *this = FbxLength(); }
    void Assign(const FbxLength& other) { *this = other; }

    float GetValue() const { return mValue; }
    const FbxUnitScale& GetUnit() const { return mUnit; }
    // The unit's abbreviation ("cm", "in" ...; "custom unit").
    FbxCharString GetUnitName() const { return mUnit.UnitName(true); }

    // The value expressed in another unit, computed in double, kept as float.
    float ValueIn(const FbxUnitScale& unit) const;
    float ValueInInches() const { return ValueIn(FbxUnitScale::Inch); }

    // Equal float values and equal units.
    bool Equals(const FbxLength& other) const;

private:
    float mValue = 0.0f;
    FbxUnitScale mUnit;
};

static_assert(sizeof(FbxLength) == 24);

}  // namespace vuvuvu
