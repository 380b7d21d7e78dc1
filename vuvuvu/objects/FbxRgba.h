#pragma once
// A colour with alpha, every component kept in [0, 1] (a NaN stays a NaN).

namespace vuvuvu {

class FbxRgba {
public:
    // Black with alpha 0.
    FbxRgba() noexcept = default;
    FbxRgba(double red, double green, double blue, double alpha);
    static FbxRgba FromRgbAlpha(const double* rgb, double alpha);

    void Set(double red, double green, double blue, double alpha);
    void SetFromArray(const double* rgba);
    void InitWhite() { Set(1.0, 1.0, 1.0, 1.0); }

    double Red() const { return mComponents[0]; }
    double Green() const { return mComponents[1]; }
    double Blue() const { return mComponents[2]; }
    double Alpha() const { return mComponents[3]; }
    const double* Data() const { return mComponents; }

    // Every component within 1e-6.
    bool NearlyEquals(const FbxRgba& other) const;

private:
    double mComponents[4] = {0.0, 0.0, 0.0, 0.0};
};

}  // namespace vuvuvu
