#pragma once
// The surface records' texts as the FBX 7 and the legacy readers share them: the
// messages each kind of surface and curve fails with, the words of their forms and
// bases, and the few checks made on their numbers before a geometry is sized from
// them.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {

class FbxNurbsCurve;

// A weight at or below this makes a rational point degenerate.
constexpr double kFbxMinNurbsWeight = 0.00001;

// Positive counts whose product, taken in 64 bits, stays within the points the file
// holds: nothing larger is ever allocated from them.
inline bool FbxNurbsDimensionsFit(int32_t uCount, int32_t vCount, int64_t storedPoints) {
    return uCount > 0 && vCount > 0 && int64_t(uCount) * int64_t(vCount) <= storedPoints;
}

// The messages of one kind of surface, and the code of a form word it does not know.
// Each generation words its NURBS its own way; the NURBS surface's are the same in all.
struct FbxSurfaceTexts {
    const char* unknownU;
    const char* unknownV;
    const char* points;
    const char* weight;
    const char* multiplicityU;  // null: the kind has no multiplicities
    const char* multiplicityV;
    const char* knotsU;
    const char* knotsV;
    int32_t unknownFormCode;
};

inline constexpr FbxSurfaceTexts kFbxNurbsTextsV7 = {
    "[Nurbs] Unknown U Type",
    "[Nurb] Unknown V Type",
    "[Nurbs] Bad number of elements in array (ControlPoints)",
    "[Nurbs] Invalid ControlPoint Weight component value",
    "[Nurbs] Bad number of elements in array (Multiplicity U)",
    "[Nurbs] Bad number of elements in array (Multiplicity V)",
    "[Nurbs] Bad number of elements in array (U Knot)",
    "[Nurbs] Bad number of elements in array (V Knots)",
    eFbxUnknownError,
};
inline constexpr FbxSurfaceTexts kFbxNurbsTextsV6 = {
    "[Nurbs] Unknown U Type",
    "[Nurbs] Unknown V Type",
    "[Nurbs] Unknown ControlPoints Type",
    "[Nurbs] Invalid ControlPoint Weight component value",
    "[Nurbs] Bad number of elements in array (Multiplicity U)",
    "[Nurbs] Bad number of elements in array (Multiplicity V)",
    "[Nurbs] Bad number of elements in array (U Knot)",
    "[Nurbs] Bad number of elements in array (V Knot)",
    eFbxUnknownError,
};
inline constexpr FbxSurfaceTexts kFbxNurbsTextsV5 = {
    "Type of nurb unknown",
    "Type of nurb unknown",
    "Control point definition error (wrong number of data)",
    "Weight must be greater than 0 (invalid data)",
    "Multiplicity U definition error (wrong number of data)",
    "Multiplicity V definition error (wrong number of data)",
    "U knot vector definition error (wrong number of data)",
    "V knot vector definition error (wrong number of data)",
    eFbxInvalidParameter,
};
inline constexpr FbxSurfaceTexts kFbxNurbsSurfaceTexts = {
    "[NurbsSurface] Unknown U Type",
    "[NurbsSurface] Unknown V Type",
    "[NurbsSurface] Bad number of elements in array (ControlPoints)",
    "[NurbsSurface] Invalid ControlPoint Weight component value",
    nullptr,
    nullptr,
    "[NurbsSurface] Bad number of elements in array (U Knot)",
    "[NurbsSurface] Bad number of elements in array (V Knot)",
    eFbxUnknownError,
};
// A NURBS curve's messages, the same in every generation.
struct FbxCurveTexts {
    const char* unknownForm;
    const char* points;
    const char* weight;
    const char* knots;
};
inline constexpr FbxCurveTexts kFbxNurbsCurveTexts = {
    "[NurbsCurve] Unknown Type",
    "[NurbsCurve] Bad number of elements in array (ControlPoints)",
    "[NurbsCurve] Invalid ControlPoint Weight component value",
    "[NurbsCurve] Bad number of elements in array (KnotVector)",
};
inline constexpr char kFbxPatchPointsText[] = "[Patch] Bad number of elements in array (ControlPoints)";

// The type codes of the "Form" words of one kind.
struct FbxNurbsFormCodes {
    int32_t periodic, closed, open, unknown;
};

// The next text value of the open field as a form (letter case ignored); false and
// `unknown` for any other word.
inline bool FbxReadNurbsFormWord(FbxFieldFile& file, const FbxNurbsFormCodes& codes, int32_t& type) {
    const FbxCharString word(file.ReadStringValue());
    if (word.CompareIgnoringCase("Periodic") == 0) {
        type = codes.periodic;
    } else if (word.CompareIgnoringCase("Closed") == 0) {
        type = codes.closed;
    } else if (word.CompareIgnoringCase("Open") == 0) {
        type = codes.open;
    } else {
        type = codes.unknown;
        return false;
    }
    return true;
}

// The next text value of the open field as a patch basis: "Bezier" 0, "BezierQuadric"
// 1, "Cardinal" 2, "BSpline" 3 (letter case ignored), anything else 4.
inline int32_t FbxReadPatchTypeName(FbxFieldFile& file) {
    const FbxCharString name(file.ReadStringValue());
    constexpr const char* kNames[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
    for (int32_t type = 0; type < 4; ++type) {
        if (name.CompareIgnoringCase(kNames[type]) == 0) return type;
    }
    return 4;
}

// The curve's "Order" field, when there is one, set on the curve; false, the curve
// left as it was, for an order the knot vector must not be sized from.
bool FbxReadNurbsCurveOrder(FbxFieldFile& file, FbxNurbsCurve& curve);

}  // namespace vuvuvu
