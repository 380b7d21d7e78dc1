/*
 * Stores a patch's types, counts, steps and flags, and copies or streams them ahead of the control
 * points and layers held by FbxGeometry. The counts are written through StoreDimensions, which
 * refuses a pair whose product is not a valid point count. SetDimensions also makes the points,
 * whereas copying and reading take the points from the geometry and store just the counts.
 * WriteContent and ReadContent have to agree on the order of fields.
 */
#include "vuvuvu/geometry/FbxPatch.h"

#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/geometry/FbxNurbsParameters.h"
#include "vuvuvu/geometry/internal/FbxLayerChannelStream.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

// Constant-initialised, so it holds a defined value before dynamic initialisers in other source
// files run.
constinit FbxClassHandle FbxPatch::ClassId;

namespace {

// The patch's own part of its content record, in record order.
struct PatchRecord {
    int32_t uType, vType, uCount, vCount, uStep, vStep;
    bool uClosed, vClosed, uCappedBottom, uCappedTop, vCappedBottom, vCappedTop;
    int32_t displayMode;
};

bool WriteFlag(FbxUserStream& stream, bool flag) {
    return layerstream::WriteByte(stream, flag ? 1 : 0);
}

bool ReadFlag(FbxUserStream& stream, bool& flag) {
    uint8_t byte = 0;
    if (!layerstream::ReadByte(stream, byte)) return false;
    // Any non-zero byte reads as true, though WriteFlag writes just 0 and 1. The flag is left
    // unchanged when the read fails.
    flag = byte != 0;
    return true;
}

}  // namespace

FbxObject* FbxPatch::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxPatch>(manager, name, source);
}

FbxPatch* FbxPatch::Create(FbxObjectManager* manager, const char* name) {
    // Without a manager there is nothing to create the object through, so the caller gets null and
    // has to test for it.
    if (!manager) return nullptr;
    return static_cast<FbxPatch*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxPatch::BuildPropertyTable(const FbxObject* source) {
    FbxGeometry::BuildPropertyTable(source);
    // Own fields are reset after the base has built its table; TearDown runs the other way round,
    // own part first.
    ResetContent();
}

void FbxPatch::TearDown(bool recursive) {
    ResetContent();
    FbxGeometry::TearDown(recursive);
}

// Leaves the control points alone, so a caller that wants an empty patch must also call
// ResetControlPoints(0), as ReadContent does. Both types go back to eLinear, which is 4 and not 0.
void FbxPatch::ResetContent() {
    mUType = eLinear;
    mVType = eLinear;
    mUCount = 0;
    mVCount = 0;
    mUStep = 0;
    mVStep = 0;
    mUClosed = false;
    mVClosed = false;
    mUCappedBottom = false;
    mUCappedTop = false;
    mVCappedBottom = false;
    mVCappedTop = false;
    mDisplayMode = kDefaultDisplayMode;
}

bool FbxPatch::StoreDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType) {
    // Refuses before the first assignment, so counts and types change together or not at all.
    if (FbxNurbsParameters::PointCountFor(uCount, vCount) < 0) return false;
    mUCount = uCount;
    mVCount = vCount;
    mUType = uType;
    mVType = vType;
    return true;
}

bool FbxPatch::SetDimensions(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType) {
    if (!StoreDimensions(uCount, uType, vCount, vType)) return false;
    // The plain int32 product cannot overflow, because StoreDimensions has already refused counts
    // whose product does not fit.
    ResetControlPoints(uCount * vCount);
    return true;
}

void FbxPatch::SetSteps(int32_t uStep, int32_t vStep) {
    mUStep = uStep;
    mVStep = vStep;
}

void FbxPatch::SetClosedFlags(bool uClosed, bool vClosed) {
    mUClosed = uClosed;
    mVClosed = vClosed;
}

void FbxPatch::SetUCapFlags(bool bottom, bool top) {
    mUCappedBottom = bottom;
    mUCappedTop = top;
}

void FbxPatch::SetVCapFlags(bool bottom, bool top) {
    mVCappedBottom = bottom;
    mVCappedTop = top;
}

// The source's counts passed StoreDimensions or are the reset zeros, so storing them again here is
// not refused.
FbxObject& FbxPatch::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    const auto& source = static_cast<const FbxPatch&>(other);
    ResetContent();
    mDisplayMode = source.mDisplayMode;
    SetSteps(source.mUStep, source.mVStep);
    SetClosedFlags(source.mUClosed, source.mVClosed);
    SetUCapFlags(source.mUCappedBottom, source.mUCappedTop);
    SetVCapFlags(source.mVCappedBottom, source.mVCappedTop);
    // The points come with the geometry's copy, as the source holds them: nothing is
    // sized from the counts.
    StoreDimensions(source.mUCount, source.mUType, source.mVCount, source.mVType);
    FbxGeometry::CopyFrom(other);
    return *this;
}

bool FbxPatch::WriteContent(FbxUserStream& stream) const {
    using layerstream::WriteInt;
    // The && chain fixes the order of the fields and stops at the first failed write. A field
    // added or moved here needs the same change in ReadContent, or every later value is read from
    // the wrong place.
    const bool written = WriteInt(stream, mUType) && WriteInt(stream, mVType) && WriteInt(stream, mUCount) &&
                         WriteInt(stream, mVCount) && WriteInt(stream, mUStep) && WriteInt(stream, mVStep) &&
                         WriteFlag(stream, mUClosed) && WriteFlag(stream, mVClosed) &&
                         WriteFlag(stream, mUCappedBottom) && WriteFlag(stream, mUCappedTop) &&
                         WriteFlag(stream, mVCappedBottom) && WriteFlag(stream, mVCappedTop) &&
                         WriteInt(stream, mDisplayMode);
    return written && FbxGeometry::WriteContent(stream);
}

bool FbxPatch::ReadContent(FbxUserStream& stream) {
    using layerstream::ReadInt;
    // Read into a local record first, so a stream that ends early leaves the patch's own fields
    // and its geometry as they were.
    PatchRecord r{};
    const bool read = ReadInt(stream, r.uType) && ReadInt(stream, r.vType) && ReadInt(stream, r.uCount) &&
                      ReadInt(stream, r.vCount) && ReadInt(stream, r.uStep) && ReadInt(stream, r.vStep) &&
                      ReadFlag(stream, r.uClosed) && ReadFlag(stream, r.vClosed) &&
                      ReadFlag(stream, r.uCappedBottom) && ReadFlag(stream, r.uCappedTop) &&
                      ReadFlag(stream, r.vCappedBottom) && ReadFlag(stream, r.vCappedTop) &&
                      ReadInt(stream, r.displayMode);
    // The points come next in the record, sized from the bytes that are there; counts
    // that do not describe them are refused, so nothing later sizes anything by them.
    if (!read || FbxNurbsParameters::PointCountFor(r.uCount, r.vCount) < 0) return false;
    // From here on the geometry is being replaced, while the patch's own fields keep their old
    // values until the counts have been compared.
    if (!FbxGeometry::ReadContent(stream)) return false;
    // Counts of 4 x 4 need exactly 16 points; a geometry part holding 12 is refused.
    if (ControlPointCount() != FbxNurbsParameters::PointCountFor(r.uCount, r.vCount)) {
        // The geometry's part is already replaced: what is left is an empty patch.
        ResetContent();
        ResetControlPoints(0);
        return false;
    }
    // StoreDimensions instead of SetDimensions, which would overwrite the points just read with
    // zeros. It cannot refuse here, as the same counts passed PointCountFor above.
    StoreDimensions(r.uCount, r.uType, r.vCount, r.vType);
    SetSteps(r.uStep, r.vStep);
    SetClosedFlags(r.uClosed, r.vClosed);
    SetUCapFlags(r.uCappedBottom, r.uCappedTop);
    SetVCapFlags(r.vCappedBottom, r.vCappedTop);
    mDisplayMode = r.displayMode;
    return true;
}

}  // namespace vuvuvu
