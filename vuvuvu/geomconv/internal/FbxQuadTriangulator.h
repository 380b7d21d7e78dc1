#pragma once
// The polygon triangulator's answer for a quad, worked out without its mesh: the
// same steps (enclosing triangle, points 0 to 3 inserted with the same walks and
// edge flips, each mesh edit placing its faces as the half-edge mesh does) run on
// a fixed table of seven vertices, so the triangles, their order and their first
// corners are the triangulator's. Only a strictly convex quad whose four sides
// come out of the insertions, bounding its two triangles, is worked out here;
// whatever would need the triangulator's later steps (a side forced in, a walk
// that loses its way, a refused flip, a concave or degenerate outline) is left
// to it.
//
// Those steps branch only on the answers of their point-in-triangle and swap
// tests; the mesh edits, and the triangulator's later steps, which only look at
// which edges exist, follow from them. So the tests of the last quad worked out
// are kept with its triangles: a quad that gives every one of them the same
// answer takes the same steps and gets the same triangles, whatever its own
// outline, and the cells of a modelled surface mostly do. A quad of nearly the
// kept one's shape (after moving and scaling) answers the kept tests that were
// far from a tie alike without computing them; only the close ones are run.
// Internal to the library: the mesh triangulation's fast path.

#include <cstdint>

#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu {

class FbxQuadTriangulator {
public:
    // One test of the steps, on the quad's points (0 to 3) and the enclosing
    // triangle's (4 to 6), with its answer.
    struct Decision {
        enum Kind : int8_t { kPlace, kSwap };
        // kPlace: where point a lies against the triangle b, c, d;
        // kSwap: whether the edge a-b between the triangles a, b, c and b, a, d flips.
        Kind kind;
        int8_t a, b, c, d;
        int8_t outcome;
    };

    // A quad moved to its box centre and scaled by its box diagonal, with a
    // bound on the rounding of that and of its enclosing triangle.
    struct Shape {
        double x[4];
        double y[4];
        double slack;
    };

    // The corners, counter-clockwise as the triangulator is called. True with
    // six corner positions (two triangles) written; false when undecided.
    bool Triangulate(const FbxVec2d points[4], int32_t triangles[6]);

    // How many answers came from the kept tests.
    int64_t TracedAnswers() const { return mTracedAnswers; }

private:
    // Room for the tests of a quad; a longer run of them is not kept.
    static constexpr int32_t kMaxDecisions = 64;
    // After n misses in a row the next 2^n - 1 quads skip the trace.
    static constexpr int32_t kMaxSkipShift = 8;

    bool FollowsTrace(const FbxVec2d vertices[7]) const;
    bool FollowsCloseTests(const FbxVec2d vertices[7]);
    void KeepTrace(const Decision* decisions, int32_t count, const int32_t triangles[6],
                   const FbxVec2d vertices[7], const Shape* shape, double span);

    // The tests of the last quad worked out, and its triangles.
    Decision mTrace[kMaxDecisions] = {};
    int32_t mTraceLength = 0;
    // The kept quad's shape and points, and the kept tests close enough to a
    // tie that a quad of nearly that shape still computes them, sorted out
    // when the first such quad comes.
    Shape mShape = {};
    bool mHasShape = false;
    FbxVec2d mKeptVertices[7] = {};
    double mKeptSpan = 0.0;
    bool mCloseTestsSorted = false;
    Decision mCloseTests[kMaxDecisions] = {};
    int32_t mCloseTestCount = 0;
    int32_t mTraceTriangles[6] = {};
    int32_t mMisses = 0;
    int32_t mSkips = 0;
    int64_t mTracedAnswers = 0;
};

}  // namespace vuvuvu
