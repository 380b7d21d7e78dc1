#pragma once
// Plain double vectors: FbxVec2d for texture coordinates and other 2-D values,
// FbxVec4 for points, directions, colours, Euler angles and scalings.
// Operations on directions and angle triples leave w alone unless they say so.

namespace vuvuvu {

class FbxVec2d {
public:
    constexpr FbxVec2d() noexcept : mData{0.0, 0.0} {}
    constexpr FbxVec2d(double x, double y) noexcept : mData{x, y} {}

    void InitZero() { Set(0.0, 0.0); }
    FbxVec2d& Set(double x, double y) {
        mData[0] = x;
        mData[1] = y;
        return *this;
    }

    double X() const { return mData[0]; }
    double Y() const { return mData[1]; }
    double& operator[](int i) { return mData[i]; }
    double operator[](int i) const { return mData[i]; }
    double* Data() { return mData; }
    const double* Data() const { return mData; }

    // Exact comparison: a NaN never equals anything.
    bool Equals(const FbxVec2d& other) const {
        return mData[0] == other.mData[0] && mData[1] == other.mData[1];
    }
    bool NotEquals(const FbxVec2d& other) const { return !Equals(other); }

    FbxVec2d Sum(const FbxVec2d& other) const {
        return {mData[0] + other.mData[0], mData[1] + other.mData[1]};
    }
    FbxVec2d Difference(const FbxVec2d& other) const {
        return {mData[0] - other.mData[0], mData[1] - other.mData[1]};
    }

private:
    double mData[2];
};

class FbxVec4 {
public:
    constexpr FbxVec4() noexcept : mData{0.0, 0.0, 0.0, 0.0} {}
    constexpr FbxVec4(double x, double y, double z, double w) noexcept : mData{x, y, z, w} {}
    // A point: w = 1.
    static constexpr FbxVec4 FromDouble3(double x, double y, double z) { return {x, y, z, 1.0}; }

    void Clear() { Set(0.0, 0.0, 0.0, 0.0); }
    FbxVec4& Set(double x, double y, double z, double w) {
        mData[0] = x;
        mData[1] = y;
        mData[2] = z;
        mData[3] = w;
        return *this;
    }
    // Four consecutive doubles, from any type that holds them.
    void Assign(const double* values) { Set(values[0], values[1], values[2], values[3]); }
    // Copies x, y, z and makes the result a point.
    void AssignPoint(const FbxVec4& other) { Set(other.mData[0], other.mData[1], other.mData[2], 1.0); }

    double X() const { return mData[0]; }
    double Y() const { return mData[1]; }
    double Z() const { return mData[2]; }
    double W() const { return mData[3]; }
    double& operator[](int i) { return mData[i]; }
    double operator[](int i) const { return mData[i]; }
    double* Data() { return mData; }
    const double* Data() const { return mData; }

    // All four components, into a new vector.
    FbxVec4 Sum(const FbxVec4& other) const;
    FbxVec4 Difference(const FbxVec4& other) const;
    FbxVec4 MultiplyComponents(const FbxVec4& other) const;
    FbxVec4 Scaled(double factor) const;
    FbxVec4 Divided(double divisor) const;
    FbxVec4 Negated() const;

    // All four components, in place.
    FbxVec4& AddInPlace(const FbxVec4& other);
    FbxVec4& SubtractInPlace(const FbxVec4& other);
    FbxVec4& MultiplyComponentsInPlace(const FbxVec4& other);
    FbxVec4& ScaleInPlace(double factor);
    FbxVec4& DivideInPlace(double divisor);

    // x, y, z only.
    double Dot3(const FbxVec4& other) const;
    double Length3() const;
    double LengthSquared3() const;
    // this x other; the result is a point (w = 1).
    FbxVec4 Cross3(const FbxVec4& other) const;
    // Returns the former length; a zero vector stays zero and gives 0. w is kept.
    double Normalise3();

    // With tolerance 0 the three doubles are compared byte for byte (so -0.0
    // differs from 0.0); otherwise 1 when any of x, y, z lies farther than the
    // tolerance (a NaN always does). 0 means equal.
    int Compare3(const FbxVec4& other, double tolerance) const;
    bool NearlyEquals(const FbxVec4& other) const { return Compare3(other, 1e-6) == 0; }
    bool NotNearlyEquals(const FbxVec4& other) const { return !NearlyEquals(other); }

private:
    double mData[4];
};

}  // namespace vuvuvu
