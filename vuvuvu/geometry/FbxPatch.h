#pragma once
// A patch surface: U count x V count control points with a patch type, a
// tessellation step, a closed flag and two cap flags per direction.

#include <cstdint>

#include "vuvuvu/geometry/FbxGeometry.h"

namespace vuvuvu {

class FbxPatch : public FbxGeometry {
public:
    // The numbers of the file's patch type words; readers map any other word to eLinear.
    enum PatchType : int32_t {
        eBezier = 0,         // "Bezier"
        eBezierQuadric = 1,  // "BezierQuadric"
        eCardinal = 2,       // "Cardinal"
        eBSpline = 3,        // "BSpline"
        eLinear = 4,         // "Linear"
    };

    static constexpr int32_t kDefaultDisplayMode = 4;

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxPatch* Create(FbxObjectManager* manager, const char* name);

    using FbxGeometry::FbxGeometry;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the settings and dimensions, then the control points and layers.
    FbxObject& CopyFrom(const FbxObject& other) override;
    // The patch record (types, counts, steps, six flags, display mode), then the
    // control points and layers.
    bool WriteContent(FbxUserStream& stream) const override;
    // False on a short record or counts SetDimensions refuses, the patch then
    // left as it was; false too when the control points or layers fall short.
    bool ReadContent(FbxUserStream& stream) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;
    int32_t GetAttributeType() const override { return ePatch; }

    // Stores counts and types and makes U count x V count zero control points.
    // Refused (false, nothing changed) for a negative count or more points than
    // an int32 counts.
    bool SetDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType);
    void SetSteps(int32_t uStep, int32_t vStep);
    void SetClosedFlags(bool uClosed, bool vClosed);
    void SetUCapFlags(bool bottom, bool top);
    void SetVCapFlags(bool bottom, bool top);
    // Stored, copied and streamed only.
    void SetDisplayMode(int32_t mode) { mDisplayMode = mode; }
    // Every field back to its reset value.
    void ResetContent();

    int32_t GetUType() const { return mUType; }
    int32_t GetVType() const { return mVType; }
    int32_t GetUCount() const { return mUCount; }
    int32_t GetVCount() const { return mVCount; }
    int32_t GetUStep() const { return mUStep; }
    int32_t GetVStep() const { return mVStep; }
    bool GetUClosed() const { return mUClosed; }
    bool GetVClosed() const { return mVClosed; }
    bool GetUCappedBottom() const { return mUCappedBottom; }
    bool GetUCappedTop() const { return mUCappedTop; }
    bool GetVCappedBottom() const { return mVCappedBottom; }
    bool GetVCappedTop() const { return mVCappedTop; }
    int32_t GetDisplayMode() const { return mDisplayMode; }

private:
    // SetDimensions without the control points; false for counts it refuses.
    bool StoreDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType);

    int32_t mUType = eLinear;
    int32_t mVType = eLinear;
    int32_t mUCount = 0;
    int32_t mVCount = 0;
    int32_t mUStep = 0;
    int32_t mVStep = 0;
    bool mUClosed = false;
    bool mVClosed = false;
    bool mUCappedBottom = false;
    bool mUCappedTop = false;
    bool mVCappedBottom = false;
    bool mVCappedTop = false;
    int32_t mDisplayMode = kDefaultDisplayMode;
};

}  // namespace vuvuvu
