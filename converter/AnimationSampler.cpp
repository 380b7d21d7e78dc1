/*
 * Samples the scene's first animation stack into one matrix per bone and frame. SampleAnimation
 * derives the frame count from the stack's span, checks it against the limits, and then has
 * SampleBoneFrames fill a track for each bone that has a node. There, three ChannelCurves supply
 * rotation, translation and scaling at each frame time, and FrameMatrix combines them. The bone
 * list must already be filled, since its length sets the number of tracks.
 */
#include "converter/AnimationSampler.h"

#include <string>

#include "converter/EngineRotation.h"
#include "converter/ExtractionError.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace tarvik {

namespace {

using vuvuvu::FbxAnimCurve;
using vuvuvu::FbxPropertyRef;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr double kSecondsPerFrame = 0.016666666666666666;

// a x b, the Hamilton product, each sum in the order written.
Quaternion4f Multiply(const Quaternion4f& a, const Quaternion4f& b) {
    Quaternion4f q;
    q.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    q.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    q.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    q.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    return q;
}

// One transform channel: three values, each from its curve when it has one.
struct ChannelCurves {
    float value[3] = {0.0f, 0.0f, 0.0f};
    FbxAnimCurve* curve[3] = {nullptr, nullptr, nullptr};
    // Each curve keeps its own search position, so sampling in time order costs
    // no search per frame.
    int32_t hint[3] = {0, 0, 0};

    // The property's own value is read for all three axes first, so an axis without a curve, or a
    // call without a layer, still has a value to hold. The class is checked before the cast
    // because the lookup returns a plain FbxObject.
    ChannelCurves(const FbxPropertyRef& property, vuvuvu::FbxAnimLayer* layer) {
        double values[3] = {0.0, 0.0, 0.0};
        property.GetValueTyped(values, vuvuvu::FbxValueType::Vector);
        static const char* const kAxes[3] = {"X", "Y", "Z"};
        for (int k = 0; k < 3; ++k) {
            value[k] = static_cast<float>(values[k]);
            if (!layer) continue;
            vuvuvu::FbxObject* found = property.FindChannelCurve(layer, kAxes[k], false);
            if (found && found->IsA(FbxAnimCurve::ClassId)) curve[k] = static_cast<FbxAnimCurve*>(found);
        }
    }

    // Overwrites only the axes that have a curve; the others keep the constant read in the
    // constructor for every frame.
    void Evaluate(vuvuvu::FbxTimeValue time) {
        for (int k = 0; k < 3; ++k)
            if (curve[k]) value[k] = curve[k]->Evaluate(time, &hint[k]);
    }
};

// The local matrix of one frame: rotation about X, then Y, then Z, mirrored in X,
// each row scaled, the translation mirrored.
Matrix4f FrameMatrix(const float rotation[3], const double preRotation[3], const float translation[3],
                     const float scaling[3]) {
    static const float kAxes[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    Quaternion4f turns[3];
    for (int k = 0; k < 3; ++k) {
        // The two angles are added per axis while still in degrees: 30 and 60 give 90, about
        // 1.5708 radians.
        const float angle = (static_cast<float>(preRotation[k]) + rotation[k]) * kDegreesToRadians;
        turns[k] = AxisAngleToQuaternion(kAxes[k], angle);
    }
    // In a Hamilton product the right factor turns first, so X stands innermost and Z outermost.
    const Matrix4f m = QuaternionToMatrix4f(Multiply(turns[2], Multiply(turns[1], turns[0])));
    const float sx = scaling[0], sy = scaling[1], sz = scaling[2];
    // Mirroring negates row 0 and column 0, so m[0] is negated twice and keeps its sign.
    // Translation sits in the last row: (1, 2, 3) becomes -1, 2, 3, 1. Scaling whole rows applies
    // it before the rotation, as vectors multiply from the left.
    return Matrix4f{m[0] * sx,       -sx * m[1],     -sx * m[2],     0.0f,  //
                    -sy * m[4],      m[5] * sy,      m[6] * sy,      0.0f,  //
                    -sz * m[8],      m[9] * sz,      m[10] * sz,     0.0f,  //
                    -translation[0], translation[1], translation[2], 1.0f};
}

// Needs no mirroring step, as the identity mirrored in X is still the identity.
Matrix4f RestMatrix(bool ueModel) {
    Matrix4f identity = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                         0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    return ueModel ? MultiplyMatrix4f(identity, EngineRotation()) : identity;
}

// The first stack's span: its take record's local span, else the timeline's.
vuvuvu::FbxTimeSpan StackSpan(const vuvuvu::FbxScene& scene, const vuvuvu::FbxAnimStack& stack) {
    // The take record is matched by the stack's name, so a stack without a record of that name
    // falls through to the global settings.
    if (const vuvuvu::FbxTakeRecord* take = scene.FindTakeRecord(vuvuvu::FbxCharString(stack.GetName())))
        return take->localTimeSpan;
    const vuvuvu::FbxGlobalSettings* settings = scene.GetGlobalSettings();
    return settings ? settings->GetTimelineSpan() : vuvuvu::FbxTimeSpan{};
}

}  // namespace

uint64_t AnimationMatrixLimit(uint64_t inputBytes) {
    // An input of 4000 bytes allows 2097152 + 1000 = 2098152 matrices. The sum cannot wrap,
    // because the quotient stays below 2^62.
    return kAnimationMatrixFloor + inputBytes / kInputBytesPerMatrix;
}

BoneTrack SampleBoneFrames(const ConversionContext& context, const vuvuvu::FbxNode& node,
                           vuvuvu::FbxAnimLayer* layer, int64_t startTicks, int32_t frameCount) {
    ChannelCurves rotation(node.LclRotation, layer);
    ChannelCurves translation(node.LclTranslation, layer);
    ChannelCurves scaling(node.LclScaling, layer);
    double preRotation[3] = {0.0, 0.0, 0.0};
    node.PreRotation.GetValueTyped(preRotation, vuvuvu::FbxValueType::Vector);

    BoneTrack track;
    // frameCount must not be negative, as the cast would turn it into a huge size; SampleAnimation
    // passes only positive counts.
    track.frames.resize(static_cast<size_t>(frameCount));
    // The frame times are a running sum of sixtieths, drift included.
    double seconds = 0.0;
    for (int32_t f = 0; f < frameCount; ++f) {
        vuvuvu::FbxTimeValue offset;
        offset.SetSeconds(seconds);
        seconds += kSecondsPerFrame;
        // The offset is converted to ticks before it is added to the start, so a large start time
        // costs the offset no floating-point precision.
        const vuvuvu::FbxTimeValue time = vuvuvu::FbxTimeValue(startTicks).Add(offset);
        rotation.Evaluate(time);
        translation.Evaluate(time);
        scaling.Evaluate(time);
        Matrix4f matrix = FrameMatrix(rotation.value, preRotation, translation.value, scaling.value);
        // R is the right factor, so it acts after the mirrored local transform; swapping the
        // factors would turn the bone's own axes instead.
        if (context.options.ueModel) matrix = MultiplyMatrix4f(matrix, EngineRotation());
        track.frames[size_t(f)] = matrix;
    }
    return track;
}

// The early returns leave frameCount and tracks as they were, and WriteAnimationFile skips its
// output when frameCount is not positive.
void SampleAnimation(ConversionContext& context, const vuvuvu::FbxScene& scene) {
    if (vuvuvu::FbxCountSourcesOfClass(scene, vuvuvu::FbxAnimStack::ClassId) == 0) return;
    const auto* stack = static_cast<const vuvuvu::FbxAnimStack*>(
        vuvuvu::FbxSourceOfClassAt(scene, vuvuvu::FbxAnimStack::ClassId, 0));
    if (!stack) return;
    // The division drops a partial last frame: 5000000 ticks give 2 frames. One second is
    // 141120000 ticks and gives 60 frames, the last at 59/60, so the end of the span is not
    // sampled itself.
    const vuvuvu::FbxTimeSpan span = StackSpan(scene, *stack);
    // The difference of two 64-bit times needs 65 bits.
    const __int128 frames = (__int128(span.stop.Ticks()) - __int128(span.start.Ticks())) / kTicksPerFrame;
    // Catches a span shorter than one frame as well as one whose stop lies before its start.
    if (frames <= 0) return;
    if (frames > INT32_MAX) throw ExtractionError("animation span too long");
    const int32_t frameCount = static_cast<int32_t>(frames);
    const size_t boneCount = context.bones.size();
    const std::string frameCounts =
        std::to_string(frameCount) + " frames x " + std::to_string(boneCount) + " bones";
    // The overflow test comes first, since a wrapped product could pass the limit check.
    uint64_t matrices = 0;
    if (__builtin_mul_overflow(uint64_t(frameCount), uint64_t(boneCount), &matrices) ||
        matrices > AnimationMatrixLimit(context.options.inputBytes))
        throw ExtractionError("animation span too long for the file: " + frameCounts);
    // The tracks spend from the run's account, which the meshes gave back once
    // they were extracted.
    CountAccountFromLine(context);
    if (!context.memory.Spend(int64_t(matrices) * int64_t(sizeof(Matrix4f))))
        throw ExtractionError("animation past the memory the file allows: " + frameCounts, true);
    // Set only after the last check that can refuse the span, so a refusal leaves the old frame
    // count in place.
    context.frameCount = frameCount;

    vuvuvu::FbxAnimLayer* layer = stack->GetLayer(0);
    const Matrix4f rest = RestMatrix(context.options.ueModel);
    context.tracks.reserve(boneCount);
    for (size_t i = 0; i < boneCount; ++i) {
        // Bone i is the i-th skeleton, as CollectSkeleton listed them.
        const auto* skeleton = static_cast<const vuvuvu::FbxSkeleton*>(
            vuvuvu::FbxSourceOfClassAt(scene, vuvuvu::FbxSkeleton::ClassId, static_cast<int32_t>(i)));
        const vuvuvu::FbxNode* node = skeleton ? skeleton->GetNode(0) : nullptr;
        if (node) {
            context.tracks.push_back(SampleBoneFrames(context, *node, layer, span.start.Ticks(), frameCount));
        } else {
            // A bone without a node still gets a full-length track; leaving it out would shift the
            // later tracks onto the wrong bones.
            context.tracks.push_back(BoneTrack{std::vector<Matrix4f>(size_t(frameCount), rest)});
        }
    }
    // Elements 12 to 14 are the translation row, so the first bone stays in place but keeps its
    // rotation and scaling. It is the first bone in list order, whether or not it has a parent.
    if (context.options.rootNoMove && !context.tracks.empty()) {
        for (Matrix4f& matrix : context.tracks[0].frames) matrix[12] = matrix[13] = matrix[14] = 0.0f;
    }
}

}  // namespace tarvik
