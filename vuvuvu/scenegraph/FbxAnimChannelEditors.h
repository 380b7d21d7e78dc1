#pragma once
// What the scene graph's unit conversion, key spans and pivot sync ask of the
// animation subsystem's curve nodes and curves. The curve node and the keyed
// curve classes implement these; the scene graph finds them on the objects by
// dynamic_cast, so a curve node without them has nothing to scale.

#include <cstdint>

#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

class FbxAnimCurveKeyEditor {
public:
    virtual int32_t KeyCount() const = 0;
    // Around a batch of key changes.
    virtual void BeginKeyEdit() = 0;
    virtual void EndKeyEdit() = 0;
    // Both ignore a key outside the curve; tangents change on cubic keys only.
    virtual void ScaleKeyValue(int32_t key, float factor) = 0;
    virtual void ScaleKeyTangents(int32_t key, float factor) = 0;

protected:
    ~FbxAnimCurveKeyEditor() = default;
};

class FbxAnimCurveNodeChannels {
public:
    virtual int32_t CountChannels() const = 0;
    // Invalid outside the channels.
    virtual FbxPropertyRef ChannelAt(int32_t channel) const = 0;
    // -1 when no channel has the name exactly.
    virtual int32_t IndexOfChannel(const char* name) const = 0;
    // The channel's curve of that index; null when there is none.
    virtual FbxAnimCurveKeyEditor* ChannelCurve(int32_t channel, int32_t curve) const = 0;
    // Widens the span by the key span of each channel's first curve, child
    // nodes too; true when any curve has keys.
    virtual bool AccumulateKeySpan(FbxTimeSpan& span) const = 0;
    // False, keeping the mode, above 4.
    virtual bool SetQuaternionInterpolation(uint16_t mode) = 0;

protected:
    ~FbxAnimCurveNodeChannels() = default;
};

}  // namespace vuvuvu
