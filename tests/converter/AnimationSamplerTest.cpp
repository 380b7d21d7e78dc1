// The sampled animation against matrices computed here in double precision from
// the sampling rule: rotation about X, then Y, then Z after the pre-rotation,
// mirrored in X, rows scaled, translation mirrored, frame times from the span's
// start.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/AnimationSampler.h"
#include "converter/CollectSkeleton.h"
#include "converter/ConversionRecords.h"
#include "converter/EngineRotation.h"
#include "converter/ExtractScene.h"
#include "converter/ExtractionError.h"
#include "converter/MeshBytes.h"
#include "tests/converter/ExtractionTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace tarvik::extraction_test {
namespace {

using vuvuvu::FbxTimeValue;

constexpr int64_t kTicksPerSecond = FbxTimeValue::kTicksPerSecond;

// One bone's local transform as a test states it, with angles in degrees. The defaults are the
// identity, so a test sets just the components it cares about.
struct Transform {
    double rotation[3] = {0, 0, 0};
    double preRotation[3] = {0, 0, 0};
    double translation[3] = {0, 0, 0};
    double scaling[3] = {1, 1, 1};
};

// The frame matrix of the sampling rule, in double precision.
std::vector<double> ExpectedMatrix(const Transform& t, bool ueModel = false) {
    const double pi = std::acos(-1.0);
    double turns[3][9];
    for (int k = 0; k < 3; ++k) {
        // Pre-rotation and rotation are added axis by axis before any matrix is built, not
        // multiplied as two separate rotations. In the pre-rotation case X gets 30 + 60 = 90
        // degrees.
        const double a = (t.preRotation[k] + t.rotation[k]) * pi / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        // For row vectors: p' = p x Rx x Ry x Rz.
        const double x[9] = {1, 0, 0, 0, c, s, 0, -s, c};
        const double y[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
        const double z[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
        const double* pick = k == 0 ? x : k == 1 ? y : z;
        for (int i = 0; i < 9; ++i) turns[k][i] = pick[i];
    }
    // Plain 3x3 product of row-major arrays. With row vectors the left factor acts first, so (X x
    // Y) x Z turns about X, then Y, then Z. The output must not be one of the inputs, because they
    // are still read while it is being written.
    auto multiply = [](const double* a, const double* b, double* out) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
    };
    double xy[9], m[9];
    multiply(turns[0], turns[1], xy);
    multiply(xy, turns[2], m);
    const double* s = t.scaling;
    // Mirroring in X negates the elements where exactly one of row and column is X: m[1], m[2],
    // m[3] and m[6]. m[0] would change sign twice and so keeps it. Scale factor r multiplies the
    // whole of row r, while the translation row is mirrored but not scaled: scale 2 with
    // translation -4 in X still gives +4 in element 12.
    std::vector<double> out = {m[0] * s[0],       -s[0] * m[1],     -s[0] * m[2],     0,
                               -s[1] * m[3],      m[4] * s[1],      m[5] * s[1],      0,
                               -s[2] * m[6],      m[7] * s[2],      m[8] * s[2],      0,
                               -t.translation[0], t.translation[1], t.translation[2], 1};
    if (ueModel) {
        // R: (x, y, z) to (x, z, -y), scaled by the float below 1.
        const double n = 0.99999994039535522;
        // Columns 1 and 2 trade places, so the result needs its own storage; writing in place
        // would overwrite a value still to be read. A translation row of (-1, 2, 3, 1) becomes
        // (-1, 3, -2, 1), with the first three multiplied by n and the last column left as it is.
        std::vector<double> turned(16);
        for (int r = 0; r < 4; ++r) {
            turned[4 * r + 0] = out[4 * r + 0] * n;
            turned[4 * r + 1] = out[4 * r + 2] * n;
            turned[4 * r + 2] = -out[4 * r + 1] * n;
            turned[4 * r + 3] = out[4 * r + 3];
        }
        out = turned;
    }
    return out;
}

// The tolerance is absolute and allows for the sampler's float results against the
// double-precision expectation. The failing element's index is printed, counted row by row, so 12
// to 14 are the translation.
void ExpectMatrixNear(const Matrix4f& actual, const std::vector<double>& expected) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], 4e-6) << "element " << i;
}

// Builds a scene step by step and samples it. A test normally calls Stack for the span, adds bones
// and their values or keys, and calls Sample last. Tests that need a different room in the memory
// account, or the whole extraction, fill a ConversionContext themselves instead.
class AnimationSampler : public SceneTest {
protected:
    // The stack "take" with its layer, spanning start to stop by its take record.
    vuvuvu::FbxAnimLayer* Stack(int64_t startTicks, int64_t stopTicks, bool takeRecord = true) {
        EXPECT_TRUE(mScene->CreateAnimStack("take", nullptr));
        // The span is stored in one place only: the take record, or the global timeline when there
        // is no record. The second form tests that the sampler falls back to the timeline.
        if (takeRecord) {
            vuvuvu::FbxTakeRecord record;
            record.name = "take";
            record.localTimeSpan = {FbxTimeValue(startTicks), FbxTimeValue(stopTicks)};
            mScene->StoreTakeRecord(record);
        } else {
            mScene->GetGlobalSettings()->SetTimelineSpan({FbxTimeValue(startTicks), FbxTimeValue(stopTicks)});
        }
        // Looks up the scene's first stack, so a test should call this once per scene; a second
        // call would still return the first stack's layer.
        auto* stack = static_cast<vuvuvu::FbxAnimStack*>(
            vuvuvu::FbxSourceOfClassAt(*mScene, vuvuvu::FbxAnimStack::ClassId, 0));
        return stack ? stack->GetLayer(0) : nullptr;
    }

    static void SetVector(const vuvuvu::FbxPropertyRef& property, double x, double y, double z) {
        const double values[3] = {x, y, z};
        property.SetValueTyped(values, vuvuvu::FbxValueType::Vector, false);
    }

    // Keys (seconds, value, interpolation) on a channel of a node's property.
    struct Key {
        double seconds;
        float value;
        int32_t interpolation;
    };
    // A failed ASSERT leaves only this helper, not the test that called it, which then carries on
    // without the keys.
    static void Keys(const vuvuvu::FbxPropertyRef& property, vuvuvu::FbxAnimLayer* layer, const char* channel,
                     const std::vector<Key>& keys) {
        auto* curve = static_cast<vuvuvu::FbxAnimCurve*>(property.FindChannelCurve(layer, channel, true));
        ASSERT_NE(curve, nullptr);
        for (const Key& key : keys) {
            FbxTimeValue time;
            time.SetSeconds(key.seconds);
            // A constant key's tangent bits are its constant mode: 0 holds its own value.
            const int32_t tangent =
                key.interpolation == vuvuvu::eKFInterpolationConstant ? 0 : int32_t(vuvuvu::eKFTangentAuto);
            // AddKeyAtTime runs first because its result is the key index that SetKey fills in.
            curve->SetKey(curve->AddKeyAtTime(time), time, key.value, key.interpolation, tangent);
        }
    }

    // The skeleton has to be collected before sampling, since tracks are made per collected bone.
    // Each call starts from a fresh context, so one scene can be sampled several times with
    // different options.
    ConversionContext Sample(bool ueModel = false, bool rootNoMove = false) {
        ConversionContext context;
        context.options.ueModel = ueModel;
        context.options.rootNoMove = rootNoMove;
        CollectSkeleton(context, *mScene);
        SampleAnimation(context, *mScene);
        return context;
    }
};

// At 60 frames a second a two-second span gives 120 frames, the last at 119/60 s, so the stop time
// itself is not sampled. A span one tick short of a frame rounds down to none, and a stop before
// the start also gives none rather than a negative count.
TEST_F(AnimationSampler, FrameCountAndTimesFollowTheSpan) {
    struct Case {
        const char* name;
        int64_t start;
        int64_t stop;
        bool takeRecord;
        int32_t frames;
    };
    const Case cases[] = {
        {"0 to 2 s", 0, 2 * kTicksPerSecond, true, 120},
        {"1 to 3 s", kTicksPerSecond, 3 * kTicksPerSecond, true, 120},
        {"timeline 1 to 3 s", kTicksPerSecond, 3 * kTicksPerSecond, false, 120},
        {"under one frame", 0, kTicksPerFrame - 1, true, 0},
        {"stop before start", kTicksPerSecond, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a new scene, so that the previous case's stack, record and bones don't
        // leak in. The pairing stays balanced with the SetUp and TearDown that gtest runs around
        // the test body.
        TearDown();
        SetUp();
        vuvuvu::FbxAnimLayer* layer = Stack(c.start, c.stop, c.takeRecord);
        vuvuvu::FbxNode* bone = Bone("hip");
        // x = time in seconds.
        Keys(bone->LclTranslation, layer, "X",
             {{0.0, 0.0f, vuvuvu::eKFInterpolationLinear}, {10.0, 10.0f, vuvuvu::eKFInterpolationLinear}});
        const ConversionContext context = Sample();
        EXPECT_EQ(context.frameCount, c.frames);
        if (c.frames == 0) {
            // The scene does have a bone here, yet without frames no empty track may be left
            // behind for it.
            EXPECT_TRUE(context.tracks.empty());
            continue;
        }
        ASSERT_EQ(context.tracks.size(), 1u);
        ASSERT_EQ(context.tracks[0].frames.size(), size_t(c.frames));
        const double startSeconds = double(c.start) / kTicksPerSecond;
        for (int32_t f : {0, 1, c.frames - 1})
            EXPECT_NEAR(context.tracks[0].frames[size_t(f)][12], -(startSeconds + f / 60.0), 1e-5) << f;
    }
}

// The span sets frames x bones without a key to back it: past the bound the file's
// size sets (here the floor alone), the sampler refuses before it allocates a track.
// Without bones a span asks for no matrix at all.
TEST_F(AnimationSampler, SpanTooLongFails) {
    struct Case {
        const char* name;
        int64_t frames;
        int bones;
        const char* error;         // null: frames, and a track per bone
        int64_t room = INT64_MAX;  // what the stages before left of the run's account
    };
    // The fewest frames at which two bones exceed the floor: 2 x 1048577 = 2097154 matrices.
    const int64_t pastFloor = int64_t(kAnimationMatrixFloor / 2) + 1;
    // The exact size of two tracks of 600 frames. One byte less must be refused and exactly this
    // much accepted, which pins the limit as inclusive.
    const int64_t twoTracks = 2 * 600 * int64_t(sizeof(Matrix4f));
    const Case cases[] = {
        {"more frames than an int32", int64_t(INT32_MAX) + 1, 1, "animation span too long"},
        {"past the bound of a small file", pastFloor, 2,
         "animation span too long for the file: 1048577 frames x 2 bones"},
        {"no bones", INT32_MAX, 0, nullptr},
        {"past what is left of the account", 600, 2,
         "animation past the memory the file allows: 600 frames x 2 bones", twoTracks - 1},
        {"all that is left of the account", 600, 2, nullptr, twoTracks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Stack(0, c.frames * kTicksPerFrame);
        for (int b = 0; b < c.bones; ++b) Bone(("bone" + std::to_string(b)).c_str());
        ConversionContext context;
        // The room is set before the skeleton is collected. In the case with exactly two tracks'
        // worth, collecting the bones may therefore not use up any of the account.
        context.memory.Reset(c.room);
        CollectSkeleton(context, *mScene);
        try {
            SampleAnimation(context, *mScene);
            // Reached only if nothing was thrown, so a case that names an error fails here.
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(context.frameCount, c.frames);
            EXPECT_EQ(context.tracks.size(), size_t(c.bones));
        } catch (const ExtractionError& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
            // A refusal must leave the context without a frame count or tracks, not half filled.
            EXPECT_EQ(context.frameCount, 0);
            EXPECT_TRUE(context.tracks.empty());
        }
    }
}

TEST_F(AnimationSampler, ConstantFirstKeyDoesNotFlattenLaterKeys) {
    vuvuvu::FbxAnimLayer* layer = Stack(0, 2 * kTicksPerSecond);
    vuvuvu::FbxNode* bone = Bone("hip");
    Keys(bone->LclTranslation, layer, "X",
         {{0.0, 1.0f, vuvuvu::eKFInterpolationConstant},
          {1.0, 5.0f, vuvuvu::eKFInterpolationLinear},
          {2.0, 7.0f, vuvuvu::eKFInterpolationLinear}});
    const ConversionContext context = Sample();
    ASSERT_EQ(context.tracks.size(), 1u);
    // Frame 30 is at 0.5 s, where the constant key holds 1, so the mirrored value is exactly -1.
    // Frame 90 is at 1.5 s, halfway between 5 and 7 on the linear stretch, which gives -6 within
    // rounding.
    EXPECT_EQ(context.tracks[0].frames[30][12], -1.0f);
    EXPECT_NEAR(context.tracks[0].frames[90][12], -6.0, 1e-5);
}

TEST_F(AnimationSampler, FramesMatchTheTransformRule) {
    struct Case {
        const char* name;
        Transform transform;
        bool ueModel;
    };
    Transform turned;
    turned.rotation[0] = 90;
    turned.translation[0] = 1;
    turned.translation[1] = 2;
    turned.translation[2] = 3;
    // All three angles are nonzero because a wrong order of turns would not show with a single
    // axis.
    Transform pre;
    pre.preRotation[0] = 30;
    pre.rotation[0] = 60;
    pre.rotation[1] = -20;
    pre.rotation[2] = 45;
    // Three different factors, one of them negative, tell scaled rows from scaled columns.
    Transform scaled;
    scaled.rotation[1] = 30;
    scaled.scaling[0] = 2;
    scaled.scaling[1] = 0.5;
    scaled.scaling[2] = -1;
    scaled.translation[0] = -4;
    const Case cases[] = {
        {"rotation 90 about X with translation", turned, false},
        {"pre-rotation before all three angles", pre, false},
        {"scaled rows", scaled, false},
        {"engine rotation", pre, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A tenth of a second is six frames. Nothing is keyed, so each frame has to come from the
        // property values and equal the same matrix.
        Stack(0, kTicksPerSecond / 10);
        vuvuvu::FbxNode* bone = Bone("hip");
        const Transform& t = c.transform;
        SetVector(bone->LclRotation, t.rotation[0], t.rotation[1], t.rotation[2]);
        SetVector(bone->PreRotation, t.preRotation[0], t.preRotation[1], t.preRotation[2]);
        SetVector(bone->LclTranslation, t.translation[0], t.translation[1], t.translation[2]);
        SetVector(bone->LclScaling, t.scaling[0], t.scaling[1], t.scaling[2]);
        const ConversionContext context = Sample(c.ueModel);
        EXPECT_EQ(context.frameCount, 6);
        ASSERT_EQ(context.tracks.size(), 1u);
        for (const Matrix4f& frame : context.tracks[0].frames)
            ExpectMatrixNear(frame, ExpectedMatrix(t, c.ueModel));
    }
}

TEST_F(AnimationSampler, RotationAboutXWithTranslationGivesTheMirroredRow) {
    Stack(0, kTicksPerSecond);
    vuvuvu::FbxNode* bone = Bone("hip");
    SetVector(bone->LclRotation, 90, 0, 0);
    SetVector(bone->LclTranslation, 1, 2, 3);
    const ConversionContext context = Sample();
    ASSERT_EQ(context.tracks.size(), 1u);
    const Matrix4f& m = context.tracks[0].frames[0];
    // Compared exactly: rotation must not touch the last row, and these small whole numbers have
    // exact float values.
    EXPECT_EQ((std::vector<float>{m[12], m[13], m[14], m[15]}), (std::vector<float>{-1, 2, 3, 1}));
}

TEST_F(AnimationSampler, StackWithoutLayerTakesPropertyValues) {
    vuvuvu::FbxAnimLayer* layer = Stack(0, kTicksPerSecond);
    vuvuvu::FbxNode* bone = Bone("hip");
    SetVector(bone->LclTranslation, 1, 2, 3);
    Keys(bone->LclTranslation, layer, "X", {{0.0, 9.0f, vuvuvu::eKFInterpolationLinear}});
    auto* stack = static_cast<vuvuvu::FbxAnimStack*>(
        vuvuvu::FbxSourceOfClassAt(*mScene, vuvuvu::FbxAnimStack::ClassId, 0));
    // The layer is detached only after the key is set, because Keys needs it to reach the curve.
    // If the curve were still used, element 12 would be -9; the property's own X of 1 gives -1.
    stack->DetachSourceObject(layer);
    const ConversionContext context = Sample();
    ASSERT_EQ(context.tracks.size(), 1u);
    EXPECT_EQ(context.tracks[0].frames[10][12], -1.0f);
}

TEST_F(AnimationSampler, TrackIOfBoneIOnItsOwnNode) {
    Stack(0, kTicksPerSecond);
    // A plain node named like the bone comes first in the hierarchy.
    vuvuvu::FbxNode* decoy = Node("hip");
    SetVector(decoy->LclTranslation, 5, 5, 5);
    // A skeleton that no node carries is bone 0.
    vuvuvu::FbxSkeleton::CreateInContainer(mScene, "loose");
    vuvuvu::FbxNode* hip = Bone("hip");
    SetVector(hip->LclTranslation, 1, 2, 3);
    vuvuvu::FbxNode* knee = Bone("knee", hip);
    SetVector(knee->LclTranslation, 0, -4, 0);
    // Both passes sample the same scene, so this also relies on sampling leaving the node values
    // as they were.
    for (const bool ueModel : {false, true}) {
        SCOPED_TRACE(ueModel);
        const ConversionContext context = Sample(ueModel);
        // The bones are loose, hip and knee in that order; the plain node adds neither a bone nor
        // a track.
        ASSERT_EQ(context.bones.size(), 3u);
        ASSERT_EQ(context.tracks.size(), 3u);
        Transform rest;
        // With no node to read, the loose bone's track is the identity transform, which under
        // ueModel still gets the engine rotation.
        ExpectMatrixNear(context.tracks[0].frames[0], ExpectedMatrix(rest, ueModel));
        Transform hipMove;
        hipMove.translation[0] = 1;
        hipMove.translation[1] = 2;
        hipMove.translation[2] = 3;
        // Matching nodes by name could pick the plain node and give -5 in element 12 instead of
        // -1. Frame 59 is the last of the one-second span.
        ExpectMatrixNear(context.tracks[1].frames[59], ExpectedMatrix(hipMove, ueModel));
        Transform kneeMove;
        kneeMove.translation[1] = -4;
        // Tracks are relative to the parent: the knee shows only its own -4 in Y, without the
        // hip's translation added.
        ExpectMatrixNear(context.tracks[2].frames[59], ExpectedMatrix(kneeMove, ueModel));
    }
}

TEST_F(AnimationSampler, RootNoMoveClearsTheFirstTrackAfterTheEngineRotation) {
    Stack(0, kTicksPerSecond);
    vuvuvu::FbxNode* hip = Bone("hip");
    SetVector(hip->LclTranslation, 1, 2, 3);
    SetVector(hip->LclRotation, 0, 0, 30);
    vuvuvu::FbxNode* knee = Bone("knee", hip);
    SetVector(knee->LclTranslation, 1, 2, 3);
    const ConversionContext context = Sample(true, true);
    ASSERT_EQ(context.tracks.size(), 2u);
    // The hip's translation is left at zero here on purpose: only the movement of track 0 is
    // cleared, while its 30 degree rotation remains. The knee below has the same translation as
    // the hip and must keep it.
    Transform hipMove;
    hipMove.rotation[2] = 30;
    std::vector<double> expected = ExpectedMatrix(hipMove, true);
    for (const Matrix4f& frame : context.tracks[0].frames) ExpectMatrixNear(frame, expected);
    Transform kneeMove;
    kneeMove.translation[0] = 1;
    kneeMove.translation[1] = 2;
    kneeMove.translation[2] = 3;
    ExpectMatrixNear(context.tracks[1].frames[0], ExpectedMatrix(kneeMove, true));
}

TEST_F(AnimationSampler, StackWithoutSkeletonGivesFramesAndNoTrack) {
    Stack(0, kTicksPerSecond / 2);
    // rootNoMove is on although there is no first track to clear, so the option has to cope with
    // an empty track list. The half-second span still counts its 30 frames.
    const ConversionContext context = Sample(false, true);
    EXPECT_EQ(context.frameCount, 30);
    EXPECT_TRUE(context.tracks.empty());
}

// A bone alone is not enough: without a stack there is no span, so sampling succeeds with zero
// frames and no tracks instead of throwing.
TEST_F(AnimationSampler, NoStackNoFrames) {
    Bone("hip");
    const ConversionContext context = Sample();
    EXPECT_EQ(context.frameCount, 0);
    EXPECT_TRUE(context.tracks.empty());
}

// The run's account holds the scene's meshes until the mesh pass consumes them: a
// file whose meshes took most of it still gets its frames, from the room they gave
// back, and a file whose frames would not fit even then is still refused.
TEST_F(AnimationSampler, FramesFindTheRoomTheConsumedMeshesGaveBack) {
    constexpr int32_t kPoints = 100000;  // 3.2 MB of points, of which one triangle uses three
    constexpr int64_t kFrames = 40000;   // 2.56 MB of one bone's track
    const int64_t trackBytes = kFrames * int64_t(sizeof(Matrix4f));
    for (const bool fits : {true, false}) {
        SCOPED_TRACE(fits);
        TearDown();
        SetUp();
        std::vector<FbxVec4> points(size_t(kPoints), FbxVec4(0, 0, 0, 1));
        points[1] = FbxVec4(1, 0, 0, 1);
        points[2] = FbxVec4(0, 1, 0, 1);
        Mesh(Node("mesh"), points, {{0, 1, 2}});
        Bone("hip");
        Stack(0, kFrames * kTicksPerFrame);
        ConversionContext context;
        const int64_t meshBytes = SceneMeshBytes(*mScene);
        // Keeps the test meaningful: the bytes given back by the meshes must by themselves be more
        // than the track needs.
        ASSERT_GT(meshBytes, trackBytes);
        // The meshes as the conversion leaves them spent, with room for less than the
        // track beside them.
        context.memory.Reset(meshBytes + trackBytes / 2);
        // Replaces the room set above. One byte less than the track, 2559999 bytes, cannot hold it
        // even with nothing spent, so this pass has to end in the error.
        if (!fits) context.memory.Reset(trackBytes - 1);
        // In the fitting pass this leaves 1.28 MB free, half of the 2.56 MB track, so the frames
        // fit only if the mesh pass returns its bytes before sampling. The other pass spends zero,
        // which must also succeed.
        ASSERT_TRUE(context.memory.Spend(fits ? meshBytes : 0));
        try {
            // Runs the whole extraction rather than Sample, because the order of its mesh and
            // animation stages is what is being tested.
            ExtractScene(context, *mScene);
            EXPECT_TRUE(fits);
            EXPECT_EQ(context.frameCount, kFrames);
            ASSERT_EQ(context.tracks.size(), 1u);
        } catch (const ExtractionError& error) {
            EXPECT_FALSE(fits) << error.what();
            EXPECT_STREQ(error.what(), "animation past the memory the file allows: 40000 frames x 1 bones");
        }
    }
}

}  // namespace
}  // namespace tarvik::extraction_test
