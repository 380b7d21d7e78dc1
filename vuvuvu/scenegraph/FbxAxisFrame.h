#pragma once
// The axis system of a scene: which of X, Y and Z points up and which to the
// front, in which directions, and so whether the system is right- or left-handed.

#include <cstdint>

namespace vuvuvu {

class FbxAffineMatrix;
class FbxErrorState;

class FbxAxisFrame {
public:
    // Handedness as the constructor takes it: 0 right-handed, any other value left.
    enum Handedness : int32_t { RightHanded = 0, LeftHanded = 1 };

    // A copy of DefaultFrame: Y up, Z front, right-handed.
    constexpr FbxAxisFrame() noexcept : FbxAxisFrame(2, 2, RightHanded) {}
    // up: +-1, +-2, +-3 for X, Y, Z (the sign is the direction). front: +-1 or +-2
    // picks the first or second of the two remaining axes in X, Y, Z order (the
    // sign is the direction). Arguments outside those values build DefaultFrame
    // and, with a status record, set code 3: the two are indexes into axis lists.
    constexpr FbxAxisFrame(int32_t up, int32_t front, int32_t handedness) noexcept {
        if (!Build(up, front, handedness)) Build(2, 2, RightHanded);
    }
    FbxAxisFrame(int32_t up, int32_t front, int32_t handedness, FbxErrorState* status);

    // The six fields stored as given, without any check that they form a frame:
    // the global settings cache their axis properties this way.
    static constexpr FbxAxisFrame FromFields(int32_t upAxis, int32_t upSign, int32_t frontAxis,
                                             int32_t frontSign, int32_t thirdAxis, int32_t thirdSign) {
        FbxAxisFrame frame;
        frame.mUpAxis = upAxis;
        frame.mUpSign = upSign;
        frame.mFrontAxis = frontAxis;
        frame.mFrontSign = frontSign;
        frame.mThirdAxis = thirdAxis;
        frame.mThirdSign = thirdSign;
        return frame;
    }

    static constexpr bool IsValidUpVector(int32_t up) { return up != 0 && up >= -3 && up <= 3; }
    static constexpr bool IsValidFrontSelector(int32_t front) {
        return front != 0 && front >= -2 && front <= 2;
    }

    // Axis indexes 0, 1, 2 for X, Y, Z; signs 1 or -1.
    int32_t UpAxis() const { return mUpAxis; }
    int32_t UpSign() const { return mUpSign; }
    int32_t FrontAxis() const { return mFrontAxis; }
    int32_t FrontSign() const { return mFrontSign; }
    int32_t ThirdAxis() const { return mThirdAxis; }
    int32_t ThirdSign() const { return mThirdSign; }

    // 1 for X, 3 for Z, 2 otherwise; the up sign goes to the out argument.
    int32_t GetUpVector(int32_t& sign) const;
    bool IsLeftHanded() const;
    // Turns the X, Y and Z directions of DefaultFrame into the third, up and
    // front directions of this frame (points as row vectors).
    void GetMatrix(FbxAffineMatrix& matrix) const;

    bool operator==(const FbxAxisFrame& other) const = default;

    static const FbxAxisFrame YUpLeftHandedA;
    static const FbxAxisFrame YUpLeftHandedB;
    static const FbxAxisFrame ZUpRightHandedA;
    // The importer's default frame.
    static const FbxAxisFrame YUpRightHandedA;
    static const FbxAxisFrame ZUpRightHandedB;
    // What a default-constructed frame and new global settings hold.
    static const FbxAxisFrame DefaultFrame;
    static const FbxAxisFrame YUpRightHandedB;

private:
    constexpr bool Build(int32_t up, int32_t front, int32_t handedness) {
        if (!IsValidUpVector(up) || !IsValidFrontSelector(front)) return false;
        mUpAxis = (up < 0 ? -up : up) - 1;
        mUpSign = up < 0 ? -1 : 1;
        // The two axes left once the up axis is taken out, in X, Y, Z order.
        int32_t remaining[2] = {0, 0};
        for (int32_t axis = 0, n = 0; axis < 3; ++axis) {
            if (axis != mUpAxis) remaining[n++] = axis;
        }
        const int32_t frontIndex = (front < 0 ? -front : front) - 1;
        mFrontAxis = remaining[frontIndex];
        mFrontSign = front < 0 ? -1 : 1;
        mThirdAxis = remaining[1 - frontIndex];
        // Chosen so that third x up = front for a right-handed frame, flipped for
        // a left-handed one.
        const int32_t d = mUpAxis - mFrontAxis;
        int32_t sign = mUpSign * mFrontSign;
        if (d == 1 || d == -1) sign = -sign;
        if (d < 0) sign = -sign;
        if (handedness != RightHanded) sign = -sign;
        mThirdSign = sign;
        return true;
    }

    int32_t mUpAxis = 1;
    int32_t mUpSign = 1;
    int32_t mFrontAxis = 2;
    int32_t mFrontSign = 1;
    int32_t mThirdAxis = 0;
    int32_t mThirdSign = 1;
};

inline constexpr FbxAxisFrame FbxAxisFrame::YUpLeftHandedA{2, 2, LeftHanded};
inline constexpr FbxAxisFrame FbxAxisFrame::YUpLeftHandedB{2, 2, LeftHanded};
inline constexpr FbxAxisFrame FbxAxisFrame::ZUpRightHandedA{3, -2, RightHanded};
inline constexpr FbxAxisFrame FbxAxisFrame::YUpRightHandedA{2, 2, RightHanded};
inline constexpr FbxAxisFrame FbxAxisFrame::ZUpRightHandedB{3, -2, RightHanded};
inline constexpr FbxAxisFrame FbxAxisFrame::DefaultFrame{2, 2, RightHanded};
inline constexpr FbxAxisFrame FbxAxisFrame::YUpRightHandedB{2, 2, RightHanded};

}  // namespace vuvuvu
