/*
 * Supplies the vector, line, plane and rectangle arithmetic that the triangulator's crossing tests
 * build on, with no state kept between calls. A segment carries its full direction, so a
 * projection onto it gives a parameter running from 0 at its start to 1 at its end, while a line
 * carries a unit direction. Two lines are intersected by turning one into a plane. Input that is
 * too short or too parallel is answered with a zero vector, a zero ratio or false.
 */
#include "vuvuvu/geomconv/internal/FbxTriangulationGeometry.h"

#include <cmath>

namespace vuvuvu {

// Squared because FbxLineIntersect compares it with the squared sine of the angle between two unit
// directions: sin(1e-5 degrees) is about 1.75e-7, its square about 3.05e-14.
const double FbxTriangulationTolerances::kParallel = [] {
    const double sine = std::sin(FbxDegToRad(1e-5));
    return sine * sine;
}();

FbxVec3d FbxVec3d::Cross(const FbxVec3d& u, const FbxVec3d& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

double FbxVec3d::DistanceSquared(const FbxVec3d& a, const FbxVec3d& b) {
    const double dy = a.y - b.y;
    const double dx = a.x - b.x;
    const double dz = a.z - b.z;
    return dy * dy + dx * dx + dz * dz;
}

void FbxUnitVec3::Normalize() {
    const double squared = x * x + y * y + z * z;
    // The bound applies to the squared length. A NaN fails the comparison too and ends as the zero
    // vector with valid false.
    if (squared > FbxTriangulationTolerances::kNormalisation) {
        const double length = std::sqrt(squared);
        x /= length;
        y /= length;
        z /= length;
        valid = true;
    } else {
        x = 0.0;
        y = 0.0;
        z = 0.0;
        valid = false;
    }
}

FbxUnitVec3 FbxUnitVec3::FromVector(const FbxVec3d& v) {
    FbxUnitVec3 unit{v.x, v.y, v.z, false};
    unit.Normalize();
    return unit;
}

FbxLine3 FbxLine3::FromSegment(const FbxSegment3& segment) {
    return {segment.origin, FbxUnitVec3::FromVector(segment.direction)};
}

double FbxPlane3::Offset() const {
    return -FbxVec3d::Dot(normal.AsVector(), point);
}

int32_t FbxRect2::OutCode(const FbxVec2d& p) const {
    int32_t code = 0;
    // Strict comparisons make the border part of the rectangle: a point exactly on minX gets no
    // left code.
    if (p.X() < minX) {
        code = kLeft;
    } else if (p.X() > maxX) {
        code = kRight;
    }
    if (p.Y() < minY) {
        code += kBelow;
    } else if (p.Y() > maxY) {
        code += kAbove;
    }
    return code;
}

FbxRect2::SegmentClass FbxRect2::ClassifySegment(const FbxVec2d& p, const FbxVec2d& q) const {
    const int32_t a = OutCode(p);
    const int32_t b = OutCode(q);
    if (a & b) return SegmentClass::BeyondOneSide;
    if (a == 0 && b == 0) return SegmentClass::Inside;
    if (a == 0 || b == 0) return SegmentClass::OneEndInside;
    // Both codes are non-zero and share no bit here. Only pure side codes count as opposite, so
    // left-and-below to right is AcrossACorner.
    const bool opposite = (a == kLeft && b == kRight) || (a == kRight && b == kLeft) ||
                          (a == kBelow && b == kAbove) || (a == kAbove && b == kBelow);
    return opposite ? SegmentClass::OppositeSides : SegmentClass::AcrossACorner;
}

double FbxProjectionRatio(const FbxVec3d& v, const FbxVec3d& d) {
    const double length = std::sqrt(FbxVec3d::Dot(d, d));
    if (length < FbxTriangulationTolerances::kProjection) return 0.0;
    return FbxVec3d::Dot(v, d) / (length * length);
}

double FbxSegmentParameter(const FbxVec3d& x, const FbxSegment3& segment) {
    return FbxProjectionRatio(FbxVec3d::Difference(x, segment.origin), segment.direction);
}

FbxSegmentProjection FbxProjectOnSegment(const FbxVec3d& x, const FbxSegment3& segment) {
    const double t = FbxSegmentParameter(x, segment);
    return {t, FbxVec3d::PointAt(segment.origin, t, segment.direction)};
}

bool FbxLinePlaneIntersect(const FbxLine3& line, const FbxPlane3& plane, double tolerance, FbxVec3d& point) {
    const FbxVec3d direction = line.direction.AsVector();
    const FbxVec3d normal = plane.normal.AsVector();
    const double l = FbxVec3d::Dot(direction, normal);
    if (std::fabs(l) < tolerance) {
        point = line.origin;
        return false;
    }
    // Solves normal·(origin + t·direction) + offset = 0. From z = 2 along +z to the plane z = 5: t
    // = -(2 - 5) / 1 = 3.
    const double t = -(FbxVec3d::Dot(line.origin, normal) + plane.Offset()) / l;
    point = FbxVec3d::PointAt(line.origin, t, direction);
    return true;
}

bool FbxLineIntersect(const FbxLine3& line1, const FbxLine3& line2, double tolerance, FbxVec3d& point) {
    const FbxVec3d direction1 = line1.direction.AsVector();
    const FbxVec3d c = FbxVec3d::Cross(direction1, line2.direction.AsVector());
    if (FbxVec3d::Dot(c, c) < tolerance) {
        point = line1.origin;
        return false;
    }
    // The plane that holds line1 and stands perpendicular to the plane of both lines.
    const FbxPlane3 plane{line1.origin, FbxUnitVec3::FromVector(FbxVec3d::Cross(c, direction1))};
    // The point is taken on line2, so for skew lines it does not lie on line1.
    return FbxLinePlaneIntersect(line2, plane, tolerance, point);
}

}  // namespace vuvuvu
