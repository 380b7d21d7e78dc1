#pragma once
// The limits of one of a node's translation, rotation or scaling: whether they
// are active, which per-axis minimum and maximum are enforced, and their values.

#include <cstdint>

#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu {

class FbxTransformLimits {
public:
    enum Flag : uint8_t {
        Active = 0x01,
        MinX = 0x02,
        MinY = 0x04,
        MinZ = 0x08,
        MaxX = 0x10,
        MaxY = 0x20,
        MaxZ = 0x40,
    };
    static constexpr uint8_t kAxisFlags = MinX | MinY | MinZ | MaxX | MaxY | MaxZ;

    // Inactive, nothing enforced, minimum and maximum (0, 0, 0).
    FbxTransformLimits() = default;

    void Activate(bool active) { SetFlag(Active, active); }
    bool IsActive() const { return (mFlags & Active) != 0; }
    // Whether any per-axis minimum or maximum is enforced.
    bool HasAxisLimits() const { return (mFlags & kAxisFlags) != 0; }
    uint8_t Flags() const { return mFlags; }

    // x, y, z are stored; w reads 0.
    void SetMin(const FbxVec4& min) { mMin.Set(min.X(), min.Y(), min.Z(), 0.0); }
    const FbxVec4& MinVector() const { return mMin; }
    void SetMax(const FbxVec4& max) { mMax.Set(max.X(), max.Y(), max.Z(), 0.0); }
    const FbxVec4& MaxVector() const { return mMax; }

    void SetMinActive(bool x, bool y, bool z);
    void MinAxisFlags(bool& x, bool& y, bool& z) const;
    void SetMaxActive(bool x, bool y, bool z);
    void MaxAxisFlags(bool& x, bool& y, bool& z) const;

    bool IsMinXActive() const { return (mFlags & MinX) != 0; }
    bool IsMinYActive() const { return (mFlags & MinY) != 0; }
    bool IsMinZActive() const { return (mFlags & MinZ) != 0; }
    bool IsMaxXActive() const { return (mFlags & MaxX) != 0; }
    bool IsMaxYActive() const { return (mFlags & MaxY) != 0; }
    bool IsMaxZActive() const { return (mFlags & MaxZ) != 0; }
    void EnforceMinX(bool on) { SetFlag(MinX, on); }
    void EnforceMinY(bool on) { SetFlag(MinY, on); }
    void EnforceMinZ(bool on) { SetFlag(MinZ, on); }
    void EnforceMaxX(bool on) { SetFlag(MaxX, on); }
    void EnforceMaxY(bool on) { SetFlag(MaxY, on); }
    void EnforceMaxZ(bool on) { SetFlag(MaxZ, on); }

    void Assign(const FbxTransformLimits& other) {
        if (this != &other) *this = other;
    }
    bool operator==(const FbxTransformLimits& other) const;

    // Per axis, the enforced minimum first and then the enforced maximum, so the
    // maximum wins when it lies below the minimum. The active bit is not
    // consulted: callers test it themselves. w passes through.
    FbxVec4 Clamp(const FbxVec4& value) const;

private:
    void SetFlag(uint8_t flag, bool on) {
        mFlags = static_cast<uint8_t>(on ? (mFlags | flag) : (mFlags & ~flag));
    }

    uint8_t mFlags = 0;
    FbxVec4 mMin;
    FbxVec4 mMax;
};

}  // namespace vuvuvu
