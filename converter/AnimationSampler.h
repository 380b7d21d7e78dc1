#pragma once
// The first animation stack sampled at 60 frames per second: one local matrix per
// bone and frame, mirrored in X like the model and, with "--uemodel", turned by R.

#include <cstdint>

#include "converter/ConversionRecords.h"

namespace vuvuvu {
class FbxAnimLayer;
class FbxNode;
class FbxScene;
}  // namespace vuvuvu

namespace tarvik {

// One frame at 60 frames per second, in ticks.
inline constexpr int64_t kTicksPerFrame = 2352000;

// The span a file declares, not its keys, sets the frame count, so frames x bones
// is bounded by the file's size: at most kAnimationMatrixFloor matrices (128 MiB),
// plus one for every kInputBytesPerMatrix bytes of the input. Real animations stay
// far below it, as their keys fill the file faster; a few bytes of span cannot ask
// for gigabytes of tracks and output.
inline constexpr uint64_t kAnimationMatrixFloor = uint64_t(1) << 21;
inline constexpr uint64_t kInputBytesPerMatrix = 4;
uint64_t AnimationMatrixLimit(uint64_t inputBytes);

// Sets frameCount from the stack's span (its take record's local span, else the
// timeline span) and, with frames, gives bone i track i, sampled on the bone's own
// skeleton node from the span's start; a bone without node holds its rest matrix.
// Throws ExtractionError, before anything is allocated, for a span of more than
// INT32_MAX frames, for more matrices than AnimationMatrixLimit of
// context.options.inputBytes, and for matrices past what is left of context.memory
// (which they are spent from).
void SampleAnimation(ConversionContext& context, const vuvuvu::FbxScene& scene);

// frameCount frames of the node's "Lcl Rotation" (after "PreRotation"), "Lcl
// Translation" and "Lcl Scaling", from their curves on the layer (none without a
// layer) or their values. Frame f is taken at start plus the running sum of f
// sixtieths of a second.
BoneTrack SampleBoneFrames(const ConversionContext& context, const vuvuvu::FbxNode& node,
                           vuvuvu::FbxAnimLayer* layer, int64_t startTicks, int32_t frameCount);

}  // namespace tarvik
