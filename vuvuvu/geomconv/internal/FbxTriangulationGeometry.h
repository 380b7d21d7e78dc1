#pragma once
// The value types, tolerances and 3-D helpers behind the triangulator's
// geometric decisions. Everything is double precision and evaluated exactly in
// the order written (the build keeps products and sums apart): the decisions at
// exact zeros, collinear points and points on circles, depend on it.
// Internal to the library: the triangulator's geometry, not in vuvuvu/vuvuvu.h.

#include <cmath>
#include <cstdint>

#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu {

struct FbxVec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    static FbxVec3d FromPoint2(const FbxVec2d& p) { return {p.X(), p.Y(), 0.0}; }
    static FbxVec3d Cross(const FbxVec3d& u, const FbxVec3d& v);
    static double DistanceSquared(const FbxVec3d& a, const FbxVec3d& b);
    static double Dot(const FbxVec3d& u, const FbxVec3d& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }
    static FbxVec3d Difference(const FbxVec3d& a, const FbxVec3d& b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    // origin + t·direction
    static FbxVec3d PointAt(const FbxVec3d& origin, double t, const FbxVec3d& direction) {
        return {origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z};
    }
};

// All zero and invalid when the source was too short to normalise.
struct FbxUnitVec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool valid = false;

    void Normalize();
    static FbxUnitVec3 FromVector(const FbxVec3d& v);
    FbxVec3d AsVector() const { return {x, y, z}; }
};

// The point at t is origin + t·direction: t = 0 and t = 1 are the ends.
struct FbxSegment3 {
    FbxVec3d origin;
    FbxVec3d direction;  // end minus origin, not normalised
};

struct FbxLine3 {
    FbxVec3d origin;
    FbxUnitVec3 direction;

    static FbxLine3 FromSegment(const FbxSegment3& segment);
};

struct FbxPlane3 {
    FbxVec3d point;
    FbxUnitVec3 normal;

    // −(normal·point)
    double Offset() const;
};

// Empty when minX > maxX.
struct FbxRect2 {
    double minX = 1.0;
    double minY = 1.0;
    double maxX = 0.0;
    double maxY = 0.0;

    // Bits of OutCode: beyond the left, right, bottom or top side.
    enum : int32_t { kLeft = 1, kRight = 2, kBelow = 4, kAbove = 8 };
    // ClassifySegment's answers.
    enum class SegmentClass : int32_t {
        BeyondOneSide = 0,  // both ends beyond the same side: no contact
        Inside = 1,         // both ends inside
        OneEndInside = 2,   // one end inside
        OppositeSides = 3,  // ends beyond opposite sides
        AcrossACorner = 4,  // the ends lie beyond different, adjacent sides
    };

    static FbxRect2 FromPoint(const FbxVec2d& p) { return {p.X(), p.Y(), p.X(), p.Y()}; }
    bool IsEmpty() const { return minX > maxX; }
    void Extend(const FbxVec2d& p) {
        if (IsEmpty()) return;
        if (p.X() < minX) minX = p.X();
        if (p.Y() < minY) minY = p.Y();
        if (p.X() > maxX) maxX = p.X();
        if (p.Y() > maxY) maxY = p.Y();
    }
    FbxVec2d Center() const { return {(minX + maxX) * 0.5, (minY + maxY) * 0.5}; }
    int32_t OutCode(const FbxVec2d& p) const;
    SegmentClass ClassifySegment(const FbxVec2d& p, const FbxVec2d& q) const;
};

// Empty when min > max.
struct FbxInterval {
    double min = 1.0;
    double max = 0.0;

    static FbxInterval FromValue(double v) { return {v, v}; }
    bool IsEmpty() const { return min > max; }
};

// Set once before the main work starts, never changed.
struct FbxTriangulationTolerances {
    // A segment direction shorter than this gives projection parameter 0.
    static constexpr double kProjection = 1e-12;
    // A vector whose squared length is not above this does not normalise.
    static constexpr double kNormalisation = 1e-24;
    // The distance the triangulator's edge-crossing test allows.
    static constexpr double kEdgeCrossingDistance = 1e-6;
    // sin²(1e-5 degrees): unit directions whose cross product is shorter count
    // as parallel.
    static const double kParallel;
};

inline double FbxDegToRad(double degrees) {
    return degrees * 0.017453292519943295;
}

inline double FbxDistance2d(const FbxVec2d& a, const FbxVec2d& b) {
    const double dy = a.Y() - b.Y();
    const double dx = a.X() - b.X();
    return std::sqrt(dy * dy + dx * dx);
}

// (v·d)/|d|², 0 when |d| is below the projection tolerance.
double FbxProjectionRatio(const FbxVec3d& v, const FbxVec3d& d);
double FbxSegmentParameter(const FbxVec3d& x, const FbxSegment3& segment);

struct FbxSegmentProjection {
    double t;
    FbxVec3d foot;
};
FbxSegmentProjection FbxProjectOnSegment(const FbxVec3d& x, const FbxSegment3& segment);

// False, with the line's origin as the point, when the line runs within the
// tolerance of parallel to the plane.
bool FbxLinePlaneIntersect(const FbxLine3& line, const FbxPlane3& plane, double tolerance, FbxVec3d& point);
// False, with line1's origin as the point, for lines that count as parallel.
bool FbxLineIntersect(const FbxLine3& line1, const FbxLine3& line2, double tolerance, FbxVec3d& point);

struct FbxSegmentIntersection {
    bool intersects = false;
    // Set when the contact is one point, or a collinear overlap shorter than the
    // tolerance.
    bool singlePoint = false;
};
// Segments p-q and r-s of the plane, with the distance tolerance for collinear
// segments and for crossings just beyond an end.
FbxSegmentIntersection FbxSegmentIntersect(const FbxVec2d& p, const FbxVec2d& q, const FbxVec2d& r,
                                           const FbxVec2d& s, double tolerance);

}  // namespace vuvuvu
