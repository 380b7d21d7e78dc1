#include "vuvuvu/fileio/records/internal/FbxCornerList.h"

#include <cstdint>

#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/geometry/FbxMesh.h"

namespace vuvuvu {

bool FbxAdoptCornerList(FbxFieldFile& file, FbxDynArray<int32_t>& corners, uint32_t pointLimit, FbxMesh& mesh,
                        FbxMostNegativeCorner mostNegative) {
    const int32_t closedByMostNegative =
        mostNegative == FbxMostNegativeCorner::eSaturated ? INT32_MAX - 1 : INT32_MAX;
    const int32_t cornerCount = corners.Count();
    if (cornerCount <= 0) return true;
    int32_t* data = corners.Data();
    // The polygons are counted first, so their records are written in place.
    const int32_t polygonCount = SpendStoredPolygonRecords(file, data, cornerCount);
    if (polygonCount < 0) return true;
    FbxDynArray<FbxPolygonRecord> polygons;
    // Sized exactly before the count is set, so no zeros are written ahead of the records.
    FbxPolygonRecord* records = polygons.Reserve(polygonCount);
    polygons.Resize(polygonCount);
    bool outOfRange = false;
    int32_t start = 0;
    for (int32_t i = 0; i < cornerCount; ++i) {
        const int32_t stored = data[i];
        // The complement, never -v - 1, which overflows at INT32_MIN.
        const int32_t index = stored >= 0 ? stored : stored == INT32_MIN ? closedByMostNegative : ~stored;
        data[i] = index;
        outOfRange |= uint32_t(index) >= pointLimit;
        if (stored < 0) {
            *records++ = FbxPolygonRecord{start, i + 1 - start, -1};
            start = i + 1;
        }
    }
    if (start < cornerCount) *records = FbxPolygonRecord{start, cornerCount - start, -1};
    if (outOfRange) return false;
    mesh.AdoptPolygons(polygons, corners);
    return true;
}

}  // namespace vuvuvu
