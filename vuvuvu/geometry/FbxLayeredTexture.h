#pragma once
// An ordered stack of textures: its texture sources in connection order, with a
// blend mode and an alpha per layer. The layer records follow the sources as
// they are connected and disconnected; a reader may also write them directly.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxTexture.h"

namespace vuvuvu {

// Layer blend modes; eModeCount is the number of modes.
enum class FbxLayerBlendMode : int32_t {
    eTranslucent = 0,
    eAdditive = 1,
    eModulate = 2,
    eModulate2 = 3,
    eOver = 4,
    eNormal = 5,
    eDissolve = 6,
    eDarken = 7,
    eColorBurn = 8,
    eLinearBurn = 9,
    eDarkerColor = 10,
    eLighten = 11,
    eScreen = 12,
    eColorDodge = 13,
    eLinearDodge = 14,
    eLighterColor = 15,
    eSoftLight = 16,
    eHardLight = 17,
    eVividLight = 18,
    eLinearLight = 19,
    ePinLight = 20,
    eHardMix = 21,
    eDifference = 22,
    eExclusion = 23,
    eSubtract = 24,
    eDivide = 25,
    eHue = 26,
    eSaturation = 27,
    eColor = 28,
    eLuminosity = 29,
    eOverlay = 30,
    eModeCount = 31,
};

class FbxLayeredTexture : public FbxTexture {
public:
    struct LayerRecord {
        int32_t blendMode;
        double alpha;
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxLayeredTexture* Create(FbxObjectManager* manager, const char* name);

    using FbxTexture::FbxTexture;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;

    // False for an index without a record.
    bool LayerBlendModeAt(int32_t index, int32_t& code) const;
    // False for an index without a record or a negative code.
    bool SetLayerModeCode(int32_t index, int32_t code);
    // False for an index without a record or an alpha outside 0 to 1 (a NaN too).
    bool SetLayerAlpha(int32_t index, double alpha);
    // An index without a record changes nothing.
    void RemoveLayerRecord(int32_t index);
    // The same texture sources in the same order with equal blend modes, then the
    // texture comparison; layer alphas are not compared.
    bool IsEqual(const FbxLayeredTexture& other) const;

    int32_t TextureSourceCount() const;
    FbxObject* TextureSourceAt(int32_t index) const;
    // The readers fill these directly.
    FbxDynArray<LayerRecord>& LayerRecords() { return mRecords; }
    const FbxDynArray<LayerRecord>& LayerRecords() const { return mRecords; }

private:
    FbxDynArray<LayerRecord> mRecords;
};

}  // namespace vuvuvu
