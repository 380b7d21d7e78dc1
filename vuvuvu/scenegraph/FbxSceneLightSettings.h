#pragma once
// A scene's lighting options: the ambient colour, fog, and shadows with their
// list of shadow planes. The scene owns one, resets it when cleared and copies
// it with the scene.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxRgba.h"

namespace vuvuvu {

class FbxErrorState;

struct FbxShadowPlane {
    bool enabled = true;
    FbxVec4 point{0.0, 0.0, 0.0, 0.0};
    FbxVec4 normal{0.0, 1.0, 0.0, 0.0};
};

class FbxSceneLightSettings {
public:
    // The defaults: grey ambient, fog off from 0.3 to 1000, no shadows, no planes.
    FbxSceneLightSettings();
    ~FbxSceneLightSettings();
    FbxSceneLightSettings(const FbxSceneLightSettings&) = delete;
    FbxSceneLightSettings& operator=(const FbxSceneLightSettings&) = delete;

    void Reset();
    void Copy(const FbxSceneLightSettings& other);

    // Colours are kept within [0, 1].
    void SetAmbientColor(const FbxRgba& color);
    FbxRgba GetAmbientColor() const { return mBlock->ambientColor; }

    void SetFogEnable(int32_t enable) { mBlock->fogEnabled = enable; }
    int32_t GetFogEnable() const { return mBlock->fogEnabled; }
    void SetFogMode(int32_t mode) { mBlock->fogMode = mode; }
    int32_t GetFogMode() const { return mBlock->fogMode; }
    void SetFogDensity(double density) { mBlock->fogDensity = density; }
    double GetFogDensity() const { return mBlock->fogDensity; }
    void SetFogColor(const FbxRgba& color);
    FbxRgba GetFogColor() const { return mBlock->fogColor; }
    // The start stays within [0, end], the end at or above the start.
    void SetFogStart(double start);
    double GetFogStart() const { return mBlock->fogStart; }
    void SetFogEnd(double end);
    double GetFogEnd() const { return mBlock->fogEnd; }

    void SetShadowEnable(int32_t enable) { mBlock->shadowsEnabled = enable; }
    int32_t GetShadowEnable() const { return mBlock->shadowsEnabled; }
    // Kept within [0, 300].
    void SetShadowIntensity(double intensity);
    double GetShadowIntensity() const { return mBlock->shadowIntensity; }

    // The new plane's index, -1 when the list cannot grow.
    int32_t AddShadowPlane(const FbxShadowPlane& plane);
    int32_t ShadowPlaneCount() const { return mBlock->shadowPlanes.Count(); }
    // Null with code 4 outside the planes; the status is cleared first.
    FbxShadowPlane* GetShadowPlane(int32_t index, FbxErrorState* status = nullptr);
    void RemoveAllShadowPlanes() { mBlock->shadowPlanes.Free(); }

private:
    struct Block {
        FbxRgba ambientColor;
        int32_t fogEnabled = 0;
        FbxRgba fogColor;
        int32_t fogMode = 0;
        double fogStart = 0.0;
        double fogEnd = 0.0;
        double fogDensity = 0.0;
        int32_t shadowsEnabled = 0;
        double shadowIntensity = 0.0;
        FbxDynArray<FbxShadowPlane> shadowPlanes;
    };

    FbxOwned<Block> mBlock;
};

}  // namespace vuvuvu
