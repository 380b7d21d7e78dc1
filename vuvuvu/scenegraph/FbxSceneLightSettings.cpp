/*
 * Keeps a scene's ambient colour, fog and shadow options in one block that is allocated with the
 * settings and lives as long as they do. Reset rewrites each field of that block in place, and the
 * constructor ends with it, so new settings and reset ones agree. The fog setters hold start and
 * end against each other, while Reset and Copy write both fields directly, as a pair that is
 * already in order.
 */
#include "vuvuvu/scenegraph/FbxSceneLightSettings.h"

#include <algorithm>

#include "vuvuvu/base/status/FbxErrorState.h"

namespace vuvuvu {

namespace {

constexpr double kMaxShadowIntensity = 300.0;
constexpr int32_t kIndexOutOfRange = 4;

}  // namespace

FbxSceneLightSettings::FbxSceneLightSettings() : mBlock(FbxMakeOwned<Block>()) {
    mBlock->ambientColor.InitWhite();
    mBlock->fogColor.InitWhite();
    Reset();
}

FbxSceneLightSettings::~FbxSceneLightSettings() = default;

void FbxSceneLightSettings::Reset() {
    Block& block = *mBlock;
    block.ambientColor.Set(0.4, 0.4, 0.4, 0.0);
    block.fogEnabled = 0;
    block.fogColor.Set(1.0, 1.0, 1.0, 0.0);
    block.fogMode = 0;
    block.fogStart = 0.3;
    block.fogEnd = 1000.0;
    block.fogDensity = 0.002;
    block.shadowsEnabled = 0;
    block.shadowIntensity = 0.0;
    block.shadowPlanes.Free();
}

void FbxSceneLightSettings::Copy(const FbxSceneLightSettings& other) {
    if (&other == this) return;
    Block& block = *mBlock;
    const Block& source = *other.mBlock;
    block.ambientColor.SetFromArray(source.ambientColor.Data());
    block.fogEnabled = source.fogEnabled;
    block.fogColor.SetFromArray(source.fogColor.Data());
    block.fogMode = source.fogMode;
    block.fogStart = source.fogStart;
    block.fogEnd = source.fogEnd;
    block.fogDensity = source.fogDensity;
    block.shadowsEnabled = source.shadowsEnabled;
    block.shadowIntensity = source.shadowIntensity;
    block.shadowPlanes.Assign(source.shadowPlanes);
}

void FbxSceneLightSettings::SetAmbientColor(const FbxRgba& color) {
    mBlock->ambientColor.SetFromArray(color.Data());
}

void FbxSceneLightSettings::SetFogColor(const FbxRgba& color) {
    mBlock->fogColor.SetFromArray(color.Data());
}

// The limit is the end in force at the time of the call. From the defaults 0.3 and 1000, moving
// the fog to 2000 and 3000 needs SetFogEnd first, or the start stops at 1000.
void FbxSceneLightSettings::SetFogStart(double start) {
    if (start < 0.0) start = 0.0;
    if (start > mBlock->fogEnd) start = mBlock->fogEnd;
    mBlock->fogStart = start;
}

// To move the range down, set the start first: with the start at 0.3, an end of 0.2 is stored as
// 0.3.
void FbxSceneLightSettings::SetFogEnd(double end) {
    mBlock->fogEnd = end < mBlock->fogStart ? mBlock->fogStart : end;
}

void FbxSceneLightSettings::SetShadowIntensity(double intensity) {
    mBlock->shadowIntensity = std::clamp(intensity, 0.0, kMaxShadowIntensity);
}

int32_t FbxSceneLightSettings::AddShadowPlane(const FbxShadowPlane& plane) {
    // Append takes the plane by value, so a plane of this very list can be added.
    return mBlock->shadowPlanes.Append(plane);
}

FbxShadowPlane* FbxSceneLightSettings::GetShadowPlane(int32_t index, FbxErrorState* status) {
    if (status) status->Clear();
    if (index < 0 || index >= ShadowPlaneCount()) {
        if (status) status->SetCodeDefault(kIndexOutOfRange);
        return nullptr;
    }
    // The pointer leads into the list itself, so it must not be kept past Reset, Copy or
    // RemoveAllShadowPlanes.
    return &mBlock->shadowPlanes[index];
}

}  // namespace vuvuvu
