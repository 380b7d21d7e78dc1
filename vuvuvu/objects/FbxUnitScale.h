#pragma once
// A unit of length: how many centimetres one unit is, with a multiplier.

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxUnitScale {
public:
    constexpr FbxUnitScale() noexcept : mFactor(1.0), mMultiplier(1.0) {}
    constexpr FbxUnitScale(double factor, double multiplier = 1.0) noexcept
        : mFactor(factor), mMultiplier(multiplier) {}

    double GetScaleFactor() const { return mFactor; }
    double GetMultiplier() const { return mMultiplier; }

    // Factors and multipliers each within 1e-6.
    bool Equals(const FbxUnitScale& other) const;
    bool NotEquals(const FbxUnitScale& other) const { return !Equals(other); }
    bool operator==(const FbxUnitScale& other) const { return Equals(other); }

    // This factor over the other's; a factor within 2^-52 of zero counts as
    // +-2^-52 (zero itself as -2^-52), so the ratio is never 0 or a NaN.
    double RatioTo(const FbxUnitScale& other) const;

    // "millimeter" ... "mile", or "mm" ... "mi" when abbreviated; "custom unit"
    // for a unit equal to none of the predefined ones.
    FbxCharString UnitName(bool abbreviated = false) const;
    // "Millimeters" ... "Miles"; "Custom unit" otherwise.
    FbxCharString PluralName() const;

    static const FbxUnitScale mm;
    static const FbxUnitScale cm;
    static const FbxUnitScale dm;
    static const FbxUnitScale m;
    static const FbxUnitScale km;
    static const FbxUnitScale Inch;
    static const FbxUnitScale Foot;
    static const FbxUnitScale Yard;
    static const FbxUnitScale Mile;

    static constexpr int PredefinedCount = 9;
    // The nine predefined units, mm, cm, dm, m, km, inch, foot, yard, mile.
    static const FbxUnitScale& Predefined(int position);

private:
    double mFactor;
    double mMultiplier;
};

inline constexpr FbxUnitScale FbxUnitScale::mm{0.1, 1.0};
inline constexpr FbxUnitScale FbxUnitScale::cm{1.0, 1.0};
inline constexpr FbxUnitScale FbxUnitScale::dm{10.0, 1.0};
inline constexpr FbxUnitScale FbxUnitScale::m{100.0, 1.0};
inline constexpr FbxUnitScale FbxUnitScale::km{100000.0, 1.0};
inline constexpr FbxUnitScale FbxUnitScale::Inch{2.54, 1.0};
inline constexpr FbxUnitScale FbxUnitScale::Foot{30.48, 1.0};
inline constexpr FbxUnitScale FbxUnitScale::Yard{91.44, 1.0};
inline constexpr FbxUnitScale FbxUnitScale::Mile{160934.4, 1.0};

}  // namespace vuvuvu
