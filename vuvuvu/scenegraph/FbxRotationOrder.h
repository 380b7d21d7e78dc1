#pragma once
// Rotation orders of a node: Euler angles (degrees) to a rotation matrix and back
// for the six Euler orders and the spheric one, and the choice, among the Euler
// triples that give one rotation, of the triple nearest to a reference (the curve
// filters keep animated rotations continuous with it).

#include <cstdint>

#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu {

class FbxAffineMatrix;

class FbxRotationOrder {
public:
    // The item positions of a node's "RotationOrder". XZY, YXZ and ZYX are the odd orders.
    enum Order : int32_t {
        EulerXYZ = 0,
        EulerXZY = 1,
        EulerYZX = 2,
        EulerYXZ = 3,
        EulerZXY = 4,
        EulerZYX = 5,
        SphericXYZ = 6,
    };

    constexpr FbxRotationOrder() noexcept = default;
    // Numbers outside 0..6 are kept as given and computed with as EulerXYZ.
    constexpr explicit FbxRotationOrder(int32_t order) noexcept : mOrder(order) {}

    int32_t Value() const { return mOrder; }
    void Set(int32_t order) { mOrder = order; }
    bool operator==(const FbxRotationOrder& other) const = default;

    // Angles are (about X, about Y, about Z) whatever the order; the order says
    // which axis turns a point first. EulerXYZ writes only the 3x3 block, the
    // other Euler orders replace the whole matrix, SphericXYZ replaces the
    // rotation and keeps the matrix's translation and scaling.
    void EulerToMatrix(FbxAffineMatrix& matrix, const FbxVec4& angles) const;
    // The inverse: angles (about X, about Y, about Z) of the matrix's rotation.
    FbxVec4 MatrixToEuler(const FbxAffineMatrix& matrix) const;
    // Of the angles and their flipped equivalent, each moved by whole turns
    // towards the reference, writes the one nearer to it (ties take the flipped
    // one) and answers whether the flipped one was taken. Near the gimbal lock of
    // the middle angle, the outer two are also balanced towards the reference.
    // The spheric order copies the angles and answers false.
    bool NearestEquivalentEuler(FbxVec4& out, const FbxVec4& angles, const FbxVec4& reference) const;

private:
    int32_t mOrder = EulerXYZ;
};

// NearestEquivalentEuler with the order EulerXYZ.
bool FbxNearestEulerXYZ(FbxVec4& out, const FbxVec4& angles, const FbxVec4& reference);
// The angle shifted by the whole number of turns that brings it nearest the reference.
double FbxNearestAngle(double angle, double reference);
// The angle brought into [0, 360).
double FbxWrapAngle360(double angle);

}  // namespace vuvuvu
