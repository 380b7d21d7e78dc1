/*
 * Reports bad axis arguments, recovers handedness from the stored axes and signs, and turns a
 * frame into a matrix. All of it works on six plain fields, which FromFields may have filled
 * unchecked.
 */
#include "vuvuvu/scenegraph/FbxAxisFrame.h"

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/status/FbxErrorState.h"

namespace vuvuvu {

FbxAxisFrame::FbxAxisFrame(int32_t up, int32_t front, int32_t handedness, FbxErrorState* status)
    : FbxAxisFrame(up, front, handedness) {
    // The delegated constructor has already fallen back to the default frame, so the object is
    // usable with or without a status record.
    if (status != nullptr && (!IsValidUpVector(up) || !IsValidFrontSelector(front))) {
        status->SetCodeAndMessage(eFbxInvalidParameter, "Invalid axis frame: up vector %d, front vector %d",
                                  static_cast<int>(up), static_cast<int>(front));
    }
}

int32_t FbxAxisFrame::GetUpVector(int32_t& sign) const {
    sign = mUpSign;
    if (mUpAxis == 0) return 1;
    if (mUpAxis == 2) return 3;
    return 2;
}

bool FbxAxisFrame::IsLeftHanded() const {
    // Repeats the sign rule of Build. For Y up, Z front and third +X, d is -1, both flips apply,
    // and the product 1 means right-handed.
    const int32_t d = mUpAxis - mFrontAxis;
    int32_t product = mThirdSign * mFrontSign * mUpSign;
    if (d == 1 || d == -1) product = -product;
    if (d < 0) product = -product;
    return product != 1;
}

void FbxAxisFrame::GetMatrix(FbxAffineMatrix& matrix) const {
    matrix.LoadIdentity();
    // Only the three axis rows are cleared; the rest of the identity stays. Z up with front -Y
    // then gives rows (1,0,0), (0,0,1) and (0,-1,0).
    for (int row = 0; row < 3; ++row) matrix.ElementAt(row, row) = 0.0;
    // FromFields may hold any numbers; an axis outside 0..2 leaves its row empty.
    const auto place = [&matrix](int row, int32_t axis, int32_t sign) {
        if (axis >= 0 && axis < 3) matrix.ElementAt(row, axis) = static_cast<double>(sign);
    };
    place(0, mThirdAxis, mThirdSign);
    place(1, mUpAxis, mUpSign);
    place(2, mFrontAxis, mFrontSign);
}

}  // namespace vuvuvu
