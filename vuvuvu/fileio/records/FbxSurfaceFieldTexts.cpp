/*
 * Takes a curve's order from the current block; an absent field counts as success and leaves the
 * curve as it was.
 */
#include "vuvuvu/fileio/records/internal/FbxSurfaceFieldTexts.h"

#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsParameters.h"

namespace vuvuvu {

bool FbxReadNurbsCurveOrder(FbxFieldFile& file, FbxNurbsCurve& curve) {
    if (!file.OpenReadField("Order")) return true;
    const int32_t order = ReadStoredInt32(file);
    file.CloseReadField();
    // Tested after the field is closed, so a refusal leaves nothing open.
    if (!FbxNurbsOrderInRange(order)) return false;
    curve.SetOrder(order);
    return true;
}

}  // namespace vuvuvu
