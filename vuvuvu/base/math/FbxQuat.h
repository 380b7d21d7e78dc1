#pragma once
// Quaternion of four doubles, vector part first: (x, y, z, w), identity (0, 0, 0, 1).

namespace vuvuvu {

class FbxVec4;

class FbxQuat {
public:
    constexpr FbxQuat() noexcept : mData{0.0, 0.0, 0.0, 1.0} {}
    constexpr FbxQuat(double x, double y, double z, double w) noexcept : mData{x, y, z, w} {}

    void InitIdentity() { *this = FbxQuat(); }

    double X() const { return mData[0]; }
    double Y() const { return mData[1]; }
    double Z() const { return mData[2]; }
    double W() const { return mData[3]; }
    double* At(int i) { return &mData[i]; }
    const double* At(int i) const { return &mData[i]; }
    double operator[](int i) const { return mData[i]; }

    // Hamilton product this (x) other.
    void MultiplyInto(const FbxQuat& other, FbxQuat& out) const;
    FbxQuat Product(const FbxQuat& other) const;

    // The conjugate, in place.
    void NegateVectorPart();
    double DotWith(const FbxQuat& other) const;
    double Magnitude() const;
    // A quaternion of magnitude at most 2^-52 becomes (0, 0, 0, 0), not the identity.
    void MakeUnit();
    // Multiplies by 1 / divisor; 0 gives what the processor makes of it.
    void DivideInPlace(double divisor);

    // The unit quaternion of the "Spheric XYZ" rotation order, angles in degrees.
    // For a rotation about one axis it is that rotation's quaternion; about more
    // than one axis it is NOT the Euler XYZ rotation (build that through
    // FbxAffineMatrix::SetEulerXYZ and RotationToQuaternion instead).
    static FbxQuat FromSphericXYZ(const FbxVec4& anglesDegrees);

private:
    double mData[4];
};

}  // namespace vuvuvu
