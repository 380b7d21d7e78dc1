/*
 * Every way of setting a colour from numbers ends in Set, which clamps each component on its own.
 */
#include "vuvuvu/objects/FbxRgba.h"

#include <cmath>

namespace vuvuvu {
namespace {

// A NaN fails both comparisons and so comes back unchanged, while 1.5 gives 1.0.
double ClampUnit(double value) {
    if (value < 0.0) return 0.0;
    if (value > 1.0) return 1.0;
    return value;
}

}  // namespace

FbxRgba::FbxRgba(double red, double green, double blue, double alpha) {
    Set(red, green, blue, alpha);
}

FbxRgba FbxRgba::FromRgbAlpha(const double* rgb, double alpha) {
    return FbxRgba(rgb[0], rgb[1], rgb[2], alpha);
}

void FbxRgba::Set(double red, double green, double blue, double alpha) {
    mComponents[0] = ClampUnit(red);
    mComponents[1] = ClampUnit(green);
    mComponents[2] = ClampUnit(blue);
    mComponents[3] = ClampUnit(alpha);
}

void FbxRgba::SetFromArray(const double* rgba) {
    Set(rgba[0], rgba[1], rgba[2], rgba[3]);
}

bool FbxRgba::NearlyEquals(const FbxRgba& other) const {
    for (int i = 0; i < 4; ++i) {
        // Negated so that a NaN difference counts as unequal; a plain test for greater than 1e-6
        // would let it pass.
        if (!(std::fabs(mComponents[i] - other.mComponents[i]) <= 1e-6)) return false;
    }
    return true;
}

}  // namespace vuvuvu
