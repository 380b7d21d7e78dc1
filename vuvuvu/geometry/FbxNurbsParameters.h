#pragma once
// The parametric description FbxNurbsSurface and FbxNurbs share: per direction
// (U and V) an order, a control-point count, a type, a tessellation step and a
// knot vector, beside the display mode and the two requests a consumer of the
// surface acts on. Each class sets the dimensions itself, since they also size
// its control points.

#include <cstdint>

#include "vuvuvu/geometry/FbxKnotVector.h"

namespace vuvuvu {

// The highest order the tessellators evaluate: the readers refuse an order past it
// before a knot vector is sized from it, and the data tests before one is tessellated.
inline constexpr int32_t kFbxMaxNurbsOrder = 24;

inline constexpr bool FbxNurbsOrderInRange(int32_t order) {
    return order >= 1 && order <= kFbxMaxNurbsOrder;
}

class FbxNurbsParameters {
public:
    // The numbers of the file's "Form" words; any other value counts as open.
    enum NurbsType : int32_t {
        ePeriodic = 0,
        eClosed = 1,
        eOpen = 2,
    };

    static constexpr int32_t kDefaultDisplayMode = 4;

    // The knots a direction of n points and order k needs, in 64 bits so that no
    // order or count overflows it: n + 2k - 1 periodic, n + k + 1 closed, n + k
    // otherwise.
    static int64_t KnotCountFor(int32_t count, int32_t order, int32_t type);
    // U count x V count, or -1 when a count is negative or the product does not
    // fit an int32.
    static int32_t PointCountFor(int32_t uCount, int32_t vCount);

    // Orders first: the dimensions size the knot vectors from them.
    void SetOrders(int32_t uOrder, int32_t vOrder);
    void SetSteps(int32_t uStep, int32_t vStep);
    int32_t GetUOrder() const { return mOrder[eU]; }
    int32_t GetVOrder() const { return mOrder[eV]; }
    int32_t GetUCount() const { return mCount[eU]; }
    int32_t GetVCount() const { return mCount[eV]; }
    int32_t GetUStep() const { return mStep[eU]; }
    int32_t GetVStep() const { return mStep[eV]; }
    int32_t GetUType() const { return mType[eU]; }
    int32_t GetVType() const { return mType[eV]; }

    // The knots of the vector held, which are what the dimensions gave with the
    // orders of that time (orders changed later never make a vector look longer
    // than it is); without a vector, what the fields give now.
    int32_t KnotCountU() const { return KnotCount(eU); }
    int32_t KnotCountV() const { return KnotCount(eV); }
    // Null until the dimensions are set; zero-filled when made.
    double* KnotsU() { return mKnots[eU].Data(); }
    double* KnotsV() { return mKnots[eV].Data(); }
    const double* KnotsU() const { return mKnots[eU].Data(); }
    const double* KnotsV() const { return mKnots[eV].Data(); }

    // The file's "SurfaceDisplay" value, stored and copied only.
    int32_t GetDisplayMode() const { return mDisplayMode; }
    void SetDisplayMode(int32_t mode) { mDisplayMode = mode; }
    // Asks a consumer to exchange the U and V directions.
    bool SwapUVRequested() const { return mSwapUVRequested; }
    void SetSwapUVRequested(bool requested) { mSwapUVRequested = requested; }
    // Asks a consumer to renumber cluster control-point indexes after such an exchange.
    bool RemapClustersRequested() const { return mRemapClustersRequested; }
    void SetRemapClustersRequested(bool requested) { mRemapClustersRequested = requested; }

protected:
    enum Direction : int32_t { eU = 0, eV = 1 };

    // spareKnots: entries each knot vector holds beyond its knot count, zero too.
    explicit FbxNurbsParameters(int32_t spareKnots) : mSpareKnots(spareKnots) {}
    ~FbxNurbsParameters() = default;
    FbxNurbsParameters(const FbxNurbsParameters&) = delete;
    FbxNurbsParameters& operator=(const FbxNurbsParameters&) = delete;

    // Frees both knot vectors and sets every field to its reset value.
    void ResetParameters();
    // Whether both knot counts (with the spare entries) and the point count fit
    // an int32 with the current orders, and no count is negative.
    bool AcceptsDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType) const;
    // Stores counts and types and replaces both knot vectors with zero-filled
    // ones of the new knot counts. The caller checked AcceptsDimensions.
    void StoreDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType);
    // The orders, steps, display mode and the two requests.
    void CopySettingsFrom(const FbxNurbsParameters& other);
    // The knots of each vector both hold; where the other has none the zeros stay.
    void CopyKnotsFrom(const FbxNurbsParameters& other);
    bool CheckKnots() const;

private:
    int32_t KnotCount(Direction d) const;
    bool CheckDirection(Direction d) const;

    int32_t mSpareKnots;
    int32_t mOrder[2] = {0, 0};
    int32_t mCount[2] = {0, 0};
    int32_t mStep[2] = {0, 0};
    int32_t mType[2] = {eOpen, eOpen};
    FbxKnotVector mKnots[2];
    int32_t mDisplayMode = kDefaultDisplayMode;
    bool mSwapUVRequested = false;
    bool mRemapClustersRequested = false;
};

}  // namespace vuvuvu
