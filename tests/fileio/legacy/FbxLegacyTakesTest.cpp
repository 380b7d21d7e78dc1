// Takes of FBX 6 and FBX 5 documents read into stacks, layers, curve nodes and curves:
// content from the take block, from a take file and from a missing one, channel layers,
// time warps, channels without a property, import offsets, deselected and duplicate
// takes, and the current take. Curves are evaluated at and between their keys against
// the straight lines the fixtures key.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyTakes.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"
#include "vuvuvu/scenegraph/FbxTimeWarpSet.h"

namespace vuvuvu::testing {
namespace {

constexpr char kTakesAnimationOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
constexpr char kTakesCurrentOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";

using TakeKeys = std::vector<std::pair<double, double>>;  // (seconds, value)

FbxTimeValue TakeSeconds(double seconds) {
    FbxTimeValue time;
    time.SetSeconds(seconds);
    return time;
}

// The straight line through the keys, their first and last values outside them.
double TakeLine(const TakeKeys& keys, double t) {
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            const double f = (t - keys[i - 1].first) / (keys[i].first - keys[i - 1].first);
            return keys[i - 1].second + f * (keys[i].second - keys[i - 1].second);
        }
    }
    return keys.back().second;
}

// The curve at every key and halfway between neighbours.
void ExpectTakeCurve(FbxAnimCurve* curve, const TakeKeys& keys, const std::string& what) {
    ASSERT_NE(curve, nullptr) << what;
    EXPECT_EQ(curve->KeyCount(), static_cast<int32_t>(keys.size())) << what;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::vector<double> times = {keys[i].first};
        if (i + 1 < keys.size()) times.push_back((keys[i].first + keys[i + 1].first) / 2.0);
        for (const double t : times)
            EXPECT_NEAR(curve->Evaluate(TakeSeconds(t)), TakeLine(keys, t), 1e-5) << what << " at " << t;
    }
}

FbxNode* TakeNode(const FbxScene& scene, const char* name) {
    for (int32_t i = 0; i < FbxCountSourcesOfClass(scene, FbxNode::ClassId); ++i) {
        auto* node = static_cast<FbxNode*>(FbxSourceOfClassAt(scene, FbxNode::ClassId, i));
        if (std::strcmp(node->GetName(), name) == 0) return node;
    }
    return nullptr;
}

FbxAnimStack* TakeStack(const FbxScene& scene, const char* name) {
    return static_cast<FbxAnimStack*>(FbxFindSourceOfClass(scene, FbxAnimStack::ClassId, name));
}

int32_t TakeStackCount(const FbxScene& scene, const char* name) {
    int32_t count = 0;
    for (int32_t i = 0; i < FbxCountSourcesOfClass(scene, FbxAnimStack::ClassId); ++i) {
        if (std::strcmp(FbxSourceOfClassAt(scene, FbxAnimStack::ClassId, i)->GetName(), name) == 0) ++count;
    }
    return count;
}

FbxAnimCurveNode* TakeCurveNode(FbxObject* object, const char* property, FbxAnimStack* stack,
                                int32_t layer = 0) {
    if (!object || !stack || !stack->GetLayer(layer)) return nullptr;
    const FbxPropertyRef found = object->RootProperty().FindChildByName(property, FbxNameMatch::eExact);
    return dynamic_cast<FbxAnimCurveNode*>(found.FindCurveNode(stack->GetLayer(layer), false));
}

FbxAnimCurve* TakeChannelCurve(FbxAnimCurveNode* node, int32_t channel) {
    return node ? FbxAnimCurveNode::ChannelCurveOf(channel, 0, node) : nullptr;
}

double TakeChannelValue(FbxAnimCurveNode* node, int32_t channel) {
    return node ? node->ChannelAt(channel).GetDouble() : -1.0;
}

class FbxLegacyTakesTest : public FbxLegacySceneReaderTest {
protected:
    // The take headers, for the test to change before the document read.
    FbxOwningArray<FbxTakeRecord>& OpenV6(const std::string& path) {
        EXPECT_TRUE(V6().FileOpen(path.c_str())) << path;
        EXPECT_TRUE(V6().GetReadOptions(true));
        return *V6().GetTakeInfoArray();
    }
    bool ReadV6(const std::string& fixture) {
        OpenV6(FixturePath(fixture));
        return V6().Read(mScene);
    }

    FbxTakeRecord* Header(const char* name) {
        for (FbxTakeRecord* take : *V6().GetTakeInfoArray()) {
            if (take->name == name) return take;
        }
        return nullptr;
    }

    std::string ActiveStack() const { return mScene->ActiveAnimStackName().GetStringValue().Text(); }
};

constexpr const char* kTakes6Documents[] = {"takes6doc_6100.fbx", "takes6doc_ascii_6100.fbx"};

TEST_F(FbxLegacyTakesTest, EverySelectedTakeBecomesAStoredStack) {
    for (const char* fixture : kTakes6Documents) {
        mV6.reset();
        mScene->Clear();
        ASSERT_TRUE(ReadV6(fixture)) << fixture << ": " << Status().MessageText();
        // The missing ".tak" file's failed open is not reported.
        EXPECT_EQ(Status().Code(), eFbxSuccess) << fixture << ": " << Status().MessageText();
        const struct {
            const char* name;
            const char* description;
            double stop;
        } stored[] = {{"Walk", "walks", 2.0},
                      {"Jump", "jump from its file", 3.0},
                      {"Lost", "lost block", 1.0},
                      {"Idle", "still", 1.0}};
        EXPECT_EQ(mScene->GetTakeRecordCount(), 4) << fixture;
        for (const auto& take : stored) {
            const FbxTakeRecord* record = mScene->FindTakeRecord(FbxCharString(take.name));
            ASSERT_NE(record, nullptr) << fixture << " " << take.name;
            EXPECT_STREQ(record->description.Text(), take.description) << fixture;
            FbxAnimStack* stack = TakeStack(*mScene, take.name);
            ASSERT_NE(stack, nullptr) << fixture << " " << take.name;
            EXPECT_DOUBLE_EQ(stack->GetLocalSpan().stop.Seconds(), take.stop) << fixture << " " << take.name;
            EXPECT_NE(stack->GetLayer(0), nullptr) << fixture << " " << take.name;
        }
        EXPECT_EQ(ActiveStack(), "Walk") << fixture;
        // The layer names of the take stay with the reader's record.
        const FbxTakeRecord* walk = Header("Walk");
        ASSERT_EQ(walk->entries.Count(), 2);
        EXPECT_STREQ(walk->entries.TextAt(1), "Upper");
        EXPECT_EQ(walk->entries.ValueAt(1), 1u);
        EXPECT_EQ(walk->entryIndex, 1);
    }
}

TEST_F(FbxLegacyTakesTest, ChannelsBecomeCurvesWithTheirExtrapolation) {
    for (const char* fixture : kTakes6Documents) {
        mV6.reset();
        mScene->Clear();
        ASSERT_TRUE(ReadV6(fixture)) << fixture << ": " << Status().MessageText();
        FbxAnimStack* walk = TakeStack(*mScene, "Walk");
        FbxNode* cube = TakeNode(*mScene, "Cube");
        ASSERT_NE(cube, nullptr);
        FbxAnimCurveNode* translation = TakeCurveNode(cube, "Lcl Translation", walk);
        ASSERT_NE(translation, nullptr) << fixture;
        ExpectTakeCurve(TakeChannelCurve(translation, 0), {{0, 1.0}, {1, 3.0}, {2, 2.0}}, "T.X");
        FbxAnimCurve* x = TakeChannelCurve(translation, 0);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->GetPostExtrapolation(), 2) << fixture;
        EXPECT_EQ(x->GetPostExtrapolationCount(), 2) << fixture;
        // Repeated after the last key: one period (two seconds) on, the value of 1 s.
        EXPECT_NEAR(x->Evaluate(TakeSeconds(3.0)), 3.0, 1e-5) << fixture;
        // A channel without keys only gets its value.
        EXPECT_EQ(TakeChannelCurve(translation, 1), nullptr) << fixture;
        EXPECT_DOUBLE_EQ(TakeChannelValue(translation, 1), 2.0) << fixture;
        ExpectTakeCurve(TakeChannelCurve(translation, 2), {{0, 0.0}, {2, 4.0}}, "T.Z");

        FbxAnimCurveNode* rotation = TakeCurveNode(cube, "Lcl Rotation", walk);
        ASSERT_NE(rotation, nullptr) << fixture;
        EXPECT_DOUBLE_EQ(TakeChannelValue(rotation, 0), 10.0) << fixture;
        ExpectTakeCurve(TakeChannelCurve(rotation, 1), {{0, 0.0}, {1, 90.0}}, "R.Y");
        // No "Z" channel in the file: the channel keeps its value.
        EXPECT_EQ(TakeChannelCurve(rotation, 2), nullptr) << fixture;
        EXPECT_DOUBLE_EQ(TakeChannelValue(rotation, 2), 0.0) << fixture;

        // A one-channel property takes the channel's own keys.
        ExpectTakeCurve(TakeChannelCurve(TakeCurveNode(cube, "Visibility", walk), 0), {{0, 1.0}, {1, 0.0}},
                        "Visibility");
        // "T" at top level and "NoSuchProperty" name no property of Cube: Cube has curve
        // nodes for its translation, rotation and visibility only.
        EXPECT_EQ(walk->GetLayer(0)->GetMemberCount(), 3) << fixture;
    }
}

TEST_F(FbxLegacyTakesTest, ChannelLayersGoToLayersNamedByTheirNumber) {
    ASSERT_TRUE(ReadV6("takes6doc_6100.fbx")) << Status().MessageText();
    FbxAnimStack* walk = TakeStack(*mScene, "Walk");
    // Layer ids 1 and 3: the walk stops at the missing 2.
    ASSERT_EQ(FbxAnimStack::CountLayers(walk), 2);
    EXPECT_STREQ(walk->GetLayer(1)->GetName(), "Layer1");
    FbxAnimCurveNode* upper = TakeCurveNode(TakeNode(*mScene, "Cube"), "Lcl Translation", walk, 1);
    ASSERT_NE(upper, nullptr);
    ExpectTakeCurve(TakeChannelCurve(upper, 0), {{0, 0.0}, {2, 1.0}}, "layer 1 X");
    EXPECT_EQ(TakeChannelCurve(upper, 1), nullptr);
    EXPECT_DOUBLE_EQ(TakeChannelValue(upper, 1), 0.25);
    // Two children in the layer: its third channel is left alone.
    EXPECT_EQ(TakeChannelCurve(upper, 2), nullptr);
    EXPECT_DOUBLE_EQ(TakeChannelValue(upper, 2), 0.0);
}

TEST_F(FbxLegacyTakesTest, TimeWarpsAreCurvesOfTheTakeAndJoinTheirChannels) {
    ASSERT_TRUE(ReadV6("takes6doc_ascii_6100.fbx")) << Status().MessageText();
    FbxTimeWarpSet* warps = mScene->FindTimeWarpSet("Walk");
    ASSERT_NE(warps, nullptr);
    ASSERT_EQ(warps->Warps().Count(), 1);
    auto* warp = static_cast<FbxAnimCurve*>(warps->Warps().Find(reinterpret_cast<void*>(intptr_t{4})));
    ASSERT_NE(warp, nullptr);
    EXPECT_STREQ(warp->GetName(), "Warp");
    ExpectTakeCurve(warp, {{0, 0.0}, {2, 4.0}}, "warp");
    FbxAnimCurveNode* rotation =
        TakeCurveNode(TakeNode(*mScene, "Cube"), "Lcl Rotation", TakeStack(*mScene, "Walk"));
    ASSERT_NE(rotation, nullptr);
    EXPECT_TRUE(rotation->RootProperty().HasSourceObject(warp));
    FbxAnimCurveNode* translation =
        TakeCurveNode(TakeNode(*mScene, "Cube"), "Lcl Translation", TakeStack(*mScene, "Walk"));
    EXPECT_FALSE(translation->RootProperty().HasSourceObject(warp));
}

// The take file holds Ball's scaling with X alone and Cube's translation with X alone:
// the stores made for the missing channels go with the read (ASan sees each once).
TEST_F(FbxLegacyTakesTest, ATakeFileMissingChannelsGivesTheChannelsItHas) {
    for (const char* fixture : kTakes6Documents) {
        mV6.reset();
        mScene->Clear();
        ASSERT_TRUE(ReadV6(fixture)) << fixture << ": " << Status().MessageText();
        FbxAnimStack* jump = TakeStack(*mScene, "Jump");
        FbxAnimCurveNode* scaling = TakeCurveNode(TakeNode(*mScene, "Ball"), "Lcl Scaling", jump);
        ASSERT_NE(scaling, nullptr) << fixture;
        ExpectTakeCurve(TakeChannelCurve(scaling, 0), {{0, 1.0}, {1, 2.0}}, "S.X");
        EXPECT_EQ(TakeChannelCurve(scaling, 1), nullptr);
        EXPECT_EQ(TakeChannelCurve(scaling, 2), nullptr);
        EXPECT_DOUBLE_EQ(TakeChannelValue(scaling, 2), 1.0);
        ExpectTakeCurve(
            TakeChannelCurve(TakeCurveNode(TakeNode(*mScene, "Cube"), "Lcl Translation", jump), 0),
            {{0, 7.0}, {3, 1.0}}, "jump T.X");
        // A missing take file: the block's own content.
        ExpectTakeCurve(
            TakeChannelCurve(
                TakeCurveNode(TakeNode(*mScene, "Ball"), "Visibility", TakeStack(*mScene, "Lost")), 0),
            {{1, 0.0}, {2, 1.0}}, "lost visibility");
    }
}

TEST_F(FbxLegacyTakesTest, ImportOffsetsMoveTheKeysAndTheSpan) {
    const struct {
        const char* take;
        int32_t mode;
        double offset;
        double firstKey;   // the take's first key afterwards (Cube T.X for Walk, Ball's visibility else)
        double spanStart;  // the stack's local start afterwards
    } cases[] = {
        {"Walk", 1, 0.0, 0.0, 0.0},   // the defaults move nothing
        {"Walk", 1, 0.5, 0.5, 0.5},   // mode 1 adds the offset
        {"Lost", 0, 3.0, 3.0, 2.0},   // other modes put the earliest key (1 s) at the offset
        {"Idle", 0, 2.0, -1.0, 0.0},  // no key: nothing moves
    };
    for (const auto& c : cases) {
        mV6.reset();
        mScene->Clear();
        OpenV6(FixturePath("takes6doc_6100.fbx"));
        FbxTakeRecord* take = Header(c.take);
        ASSERT_NE(take, nullptr);
        take->spareWord = c.mode;
        take->spareWide = TakeSeconds(c.offset).Ticks();
        ASSERT_TRUE(V6().Read(mScene)) << Status().MessageText();
        FbxAnimStack* stack = TakeStack(*mScene, c.take);
        ASSERT_NE(stack, nullptr);
        EXPECT_DOUBLE_EQ(stack->GetLocalSpan().start.Seconds(), c.spanStart) << c.take << " mode " << c.mode;
        const bool walk = std::strcmp(c.take, "Walk") == 0;
        FbxAnimCurve* curve = TakeChannelCurve(TakeCurveNode(TakeNode(*mScene, walk ? "Cube" : "Ball"),
                                                             walk ? "Lcl Translation" : "Visibility", stack),
                                               0);
        if (c.firstKey < 0) {
            EXPECT_EQ(curve, nullptr) << c.take;
            continue;
        }
        ASSERT_NE(curve, nullptr) << c.take;
        EXPECT_DOUBLE_EQ(curve->KeyTime(0).Seconds(), c.firstKey) << c.take << " mode " << c.mode;
        // The reader's record keeps what the caller set.
        EXPECT_EQ(take->spareWord, c.mode);
    }
}

TEST_F(FbxLegacyTakesTest, DeselectedTakesMakeNoStackAndNoActiveStack) {
    OpenV6(FixturePath("takes6doc_6100.fbx"));
    Header("Walk")->selected = 0;
    ASSERT_TRUE(V6().Read(mScene)) << Status().MessageText();
    EXPECT_EQ(TakeStack(*mScene, "Walk"), nullptr);
    EXPECT_NE(TakeStack(*mScene, "Jump"), nullptr);
    EXPECT_EQ(mScene->FindTakeRecord(FbxCharString("Walk")), nullptr);
    // "Walk" is still the current take, but it was not stored.
    EXPECT_EQ(mSettings->GetStringOption(kTakesCurrentOption, "?"), FbxCharString("Walk"));
    EXPECT_EQ(ActiveStack(), "");
}

TEST_F(FbxLegacyTakesTest, DuplicateTakesReadIntoTheFirstRecordsStack) {
    ASSERT_TRUE(ReadV6("takes6dup_6100.fbx")) << Status().MessageText();
    ASSERT_EQ(V6().GetTakeInfoArray()->Count(), 3);
    // "Gone" is no take: the first take is current.
    EXPECT_EQ(mSettings->GetStringOption(kTakesCurrentOption, "?"), FbxCharString("Walk"));
    EXPECT_EQ(ActiveStack(), "Walk");
    EXPECT_EQ(TakeStackCount(*mScene, "Walk"), 1);
    const FbxTakeRecord* record = mScene->FindTakeRecord(FbxCharString("Walk"));
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->description.Text(), "first");
    FbxAnimStack* walk = TakeStack(*mScene, "Walk");
    EXPECT_DOUBLE_EQ(walk->GetLocalSpan().stop.Seconds(), 1.0);
    EXPECT_EQ(FbxAnimStack::CountLayers(walk), 1);
    // The second block is read last, into the same curve.
    ExpectTakeCurve(TakeChannelCurve(TakeCurveNode(TakeNode(*mScene, "Cube"), "Lcl Translation", walk), 0),
                    {{0, 10.0}, {1, 11.0}}, "second walk");
}

TEST_F(FbxLegacyTakesTest, AMissingTakeFileFallsBackOnlyAboveVersion1999) {
    // Not a ".tak" name: the fall-back runs, the failed open stays reported.
    ASSERT_TRUE(ReadV6("takes6takx_6100.fbx")) << Status().MessageText();
    EXPECT_EQ(Status().Code(), eFbxUnknownError);
    EXPECT_NE(std::strstr(Status().MessageText(), "missing_takes6.takx'"), nullptr) << Status().MessageText();
    ExpectTakeCurve(
        TakeChannelCurve(TakeCurveNode(TakeNode(*mScene, "Ball"), "Visibility", TakeStack(*mScene, "Walk")),
                         0),
        {{0, 0.0}, {1, 1.0}}, "fall-back");

    // At version 1999 the take fails, and with it the read of the takes.
    mV6.reset();
    mScene->Clear();
    OpenV6(FixturePath("takes6old_ascii_1999.fbx"));
    FbxFieldFile& file = *V6().GetFieldFile();
    if (file.CurrentSection() == -1) {
        ASSERT_TRUE(file.OpenFirstSection());
    }
    file.RewindReadBlock();
    EXPECT_FALSE(FbxV6ReadTakes(V6(), mScene));
    EXPECT_EQ(mScene->FindTakeRecord(FbxCharString("Walk")), nullptr);
}

// A FIFO named as take file would block the read: it is never opened, and the
// take's block stands in as for a missing file.
TEST_F(FbxLegacyTakesTest, AFifoAsTakeFileIsPassedOver) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vuvuvu-takes-fifo-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(FixturePath("takes6doc_6100.fbx"), folder / "takes6doc_6100.fbx");
    fs::copy_file(FixturePath("jump_takes6.tak"), folder / "jump_takes6.tak");
    ASSERT_EQ(::mkfifo((folder / "lost_takes6.tak").c_str(), 0600), 0);
    OpenV6((folder / "takes6doc_6100.fbx").string());
    ASSERT_TRUE(V6().Read(mScene)) << Status().MessageText();
    EXPECT_EQ(Status().Code(), eFbxSuccess) << Status().MessageText();
    ExpectTakeCurve(
        TakeChannelCurve(TakeCurveNode(TakeNode(*mScene, "Ball"), "Visibility", TakeStack(*mScene, "Lost")),
                         0),
        {{1, 0.0}, {2, 1.0}}, "fifo fall-back");
    mV6.reset();
    fs::remove_all(folder);
}

TEST_F(FbxLegacyTakesTest, WithAnimationOffNoTakeIsRead) {
    mSettings->SetBoolOption(kTakesAnimationOption, false);
    ASSERT_TRUE(ReadV6("takes6doc_6100.fbx")) << Status().MessageText();
    EXPECT_EQ(FbxCountSourcesOfClass(*mScene, FbxAnimStack::ClassId), 0);
    EXPECT_EQ(ActiveStack(), "");
}

// Damage inside a take is reported and read past: a nameless channel (code 1) and
// "Transform" groups nested deeper than any take nests them.
TEST_F(FbxLegacyTakesTest, DamagedChannelsAreReportedAndReadPast) {
    ASSERT_TRUE(ReadV6("takes6odd_6100.fbx")) << Status().MessageText();
    EXPECT_EQ(Status().Code(), eFbxUnknownError);
    EXPECT_STREQ(Status().MessageText(), "Incomplete Animation data.");
    FbxAnimStack* walk = TakeStack(*mScene, "Walk");
    ExpectTakeCurve(TakeChannelCurve(TakeCurveNode(TakeNode(*mScene, "Cube"), "Lcl Rotation", walk), 0),
                    {{0, 2.0}, {1, 3.0}}, "R.X after a nameless channel");
    EXPECT_EQ(TakeCurveNode(TakeNode(*mScene, "Ball"), "Lcl Translation", walk), nullptr);
    // The scene has no switcher of its own while takes are read: the file's node takes
    // the switcher's channels.
    ExpectTakeCurve(
        TakeChannelCurve(TakeCurveNode(TakeNode(*mScene, "Camera Switcher"), "Visibility", walk), 0),
        {{0, 0.5}, {1, 1.0}}, "switcher visibility");
}

// A channel read into a fourth child of a three-channel property (a name repeated
// after one passed over, or a quaternion layer's "W") gives the property nothing; its
// store goes with the read (the leak checker sees one left behind).
TEST_F(FbxLegacyTakesTest, ChannelsBeyondThePropertysAreDroppedWithTheirStores) {
    const struct {
        const char* fixture;
        const char* property;
    } cases[] = {{"takes6repeat_6100.fbx", "Lcl Translation"}, {"takes6quat_6100.fbx", "Lcl Rotation"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        mV6.reset();
        mScene->Clear();
        ASSERT_TRUE(ReadV6(c.fixture)) << Status().MessageText();
        FbxAnimCurveNode* node =
            TakeCurveNode(TakeNode(*mScene, "Cube"), c.property, TakeStack(*mScene, "Walk"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->CountChannels(), 3);
        for (int32_t channel = 0; channel < 3; ++channel) EXPECT_EQ(TakeChannelCurve(node, channel), nullptr);
        EXPECT_EQ(node->LayeredNode(), nullptr);
    }
}

// A scene without a thumbnail takes the one of the take's block.
TEST_F(FbxLegacyTakesTest, TheTakesThumbnailBecomesTheScenes) {
    ASSERT_TRUE(ReadV6("takes6odd_6100.fbx")) << Status().MessageText();
    ASSERT_NE(mScene->GetInfo(), nullptr);
    auto* thumbnail = dynamic_cast<FbxThumbnail*>(mScene->GetInfo()->GetSceneThumbnail());
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetSize(), 64);
    ASSERT_NE(thumbnail->GetImageData(), nullptr);
    EXPECT_EQ(thumbnail->GetImageData()[5], 15);
    EXPECT_EQ(thumbnail->GetImageData()[100], 44);
}

// With the layer merge asked for, single-layer channels come out as read.
TEST_F(FbxLegacyTakesTest, TheLayerMergeLeavesSingleLayerCurvesAlone) {
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Merge_Layer_and_Timewarp", true);
    ASSERT_TRUE(ReadV6("takes6doc_6100.fbx")) << Status().MessageText();
    FbxAnimStack* walk = TakeStack(*mScene, "Walk");
    FbxAnimCurveNode* translation = TakeCurveNode(TakeNode(*mScene, "Cube"), "Lcl Translation", walk);
    ExpectTakeCurve(TakeChannelCurve(translation, 0), {{0, 1.0}, {1, 3.0}, {2, 2.0}}, "merged T.X");
    ExpectTakeCurve(TakeChannelCurve(translation, 2), {{0, 0.0}, {2, 4.0}}, "merged T.Z");
}

// ---- FBX 5: the take pass on a scene whose nodes the test makes.

class FbxLegacyTakes5Test : public FbxLegacyTakesTest {
protected:
    bool ReadTakes5(const std::string& fixture, int32_t walkMode = 1, double walkOffset = 0.0) {
        EXPECT_TRUE(V5().FileOpen(FixturePath(fixture).c_str())) << fixture;
        EXPECT_TRUE(V5().GetReadOptions(true));
        for (FbxTakeRecord* take : *V5().GetTakeInfoArray()) {
            if (take->name == "Walk") {
                take->spareWord = walkMode;
                take->spareWide = TakeSeconds(walkOffset).Ticks();
            }
        }
        mCube = FbxNode::CreateInContainer(mScene, "Cube");
        mScene->GetRootNode()->AddChild(mCube);
        V5().AddNode("Cube", mCube);
        FbxFieldFile& file = *V5().GetFieldFile();
        if (file.CurrentSection() == -1) {
            EXPECT_TRUE(file.OpenFirstSection());
        }
        file.RewindReadBlock();
        return FbxV5ReadTakes(V5(), mScene);
    }

    FbxNode* mCube = nullptr;
};

TEST_F(FbxLegacyTakes5Test, ChannelTreesGiveValuesAndKeysOnLayer0) {
    for (const char* fixture : {"takes5_5800.fbx", "takes5_ascii_5800.fbx"}) {
        mV5.reset();
        mScene->Clear();
        ASSERT_TRUE(ReadTakes5(fixture)) << fixture << ": " << Status().MessageText();
        FbxAnimStack* walk = TakeStack(*mScene, "Walk");
        ASSERT_NE(walk, nullptr) << fixture;
        // One layer of its own: the file's layer node is not read into a layer.
        ASSERT_EQ(FbxAnimStack::CountLayers(walk), 1);
        EXPECT_STREQ(walk->GetLayer(0)->GetName(), "Layer0");
        double translation[3] = {};
        mCube->LclTranslation.GetValueTyped(translation, FbxValueType::Vector);
        EXPECT_DOUBLE_EQ(translation[0], 1.0);
        EXPECT_DOUBLE_EQ(translation[1], 2.0);
        EXPECT_DOUBLE_EQ(translation[2], 3.0);
        FbxAnimCurveNode* t = TakeCurveNode(mCube, "Lcl Translation", walk);
        ASSERT_NE(t, nullptr) << fixture;
        ExpectTakeCurve(TakeChannelCurve(t, 0), {{0, 1.0}, {2, 5.0}}, "T.X");
        EXPECT_EQ(TakeChannelCurve(t, 1), nullptr);
        ExpectTakeCurve(TakeChannelCurve(t, 2), {{0, 3.0}, {1, 0.0}}, "T.Z");
        double rotation[3] = {};
        mCube->LclRotation.GetValueTyped(rotation, FbxValueType::Vector);
        EXPECT_DOUBLE_EQ(rotation[2], 45.0);
        EXPECT_EQ(TakeChannelCurve(TakeCurveNode(mCube, "Lcl Rotation", walk), 2), nullptr);
        ExpectTakeCurve(TakeChannelCurve(TakeCurveNode(mCube, "Visibility", walk), 0), {{0, 0.0}, {1, 1.0}},
                        "visibility");
        // The take's time warp stays in its set, as a legacy node.
        ASSERT_NE(mScene->FindTimeWarpSet("Walk"), nullptr);
        EXPECT_EQ(mScene->FindTimeWarpSet("Walk")->Warps().Count(), 1);
        EXPECT_EQ(ActiveStack(), "Walk");
    }
}

TEST_F(FbxLegacyTakes5Test, TakeFilesAndTheirFallBack) {
    ASSERT_TRUE(ReadTakes5("takes5_5800.fbx")) << Status().MessageText();
    ExpectTakeCurve(TakeChannelCurve(TakeCurveNode(mCube, "Lcl Scaling", TakeStack(*mScene, "Jump")), 0),
                    {{0, 1.0}, {1, 3.0}}, "jump S.X");
    ExpectTakeCurve(TakeChannelCurve(TakeCurveNode(mCube, "Visibility", TakeStack(*mScene, "Gone")), 0),
                    {{0, 0.25}, {1, 0.75}}, "gone visibility");
    EXPECT_EQ(mScene->GetTakeRecordCount(), 3);

    // At version 1999 the missing take file fails its take; the others are read.
    mV5.reset();
    mScene->Clear();
    EXPECT_FALSE(ReadTakes5("takes5old_ascii_1999.fbx"));
    EXPECT_NE(mScene->FindTakeRecord(FbxCharString("Walk")), nullptr);
    EXPECT_EQ(mScene->FindTakeRecord(FbxCharString("Gone")), nullptr);
}

TEST_F(FbxLegacyTakes5Test, EveryTakeAddsAStackAndAnOffsetMovesTheRecordsSpan) {
    FbxAnimStack* older = FbxAnimStack::CreateInContainer(mScene, "Walk");
    ASSERT_TRUE(ReadTakes5("takes5_5800.fbx", 0, 1.0)) << Status().MessageText();
    EXPECT_EQ(TakeStackCount(*mScene, "Walk"), 2);
    EXPECT_EQ(FbxAnimStack::CountLayers(older), 0);
    FbxAnimStack* walk = nullptr;
    for (int32_t i = 0; i < FbxCountSourcesOfClass(*mScene, FbxAnimStack::ClassId); ++i) {
        auto* stack = static_cast<FbxAnimStack*>(FbxSourceOfClassAt(*mScene, FbxAnimStack::ClassId, i));
        if (stack != older && std::strcmp(stack->GetName(), "Walk") == 0) walk = stack;
    }
    ASSERT_NE(walk, nullptr);
    FbxAnimCurve* x = TakeChannelCurve(TakeCurveNode(mCube, "Lcl Translation", walk), 0);
    ASSERT_NE(x, nullptr);
    EXPECT_DOUBLE_EQ(x->KeyTime(0).Seconds(), 1.0);
    const FbxTakeRecord* record = mScene->FindTakeRecord(FbxCharString("Walk"));
    ASSERT_NE(record, nullptr);
    EXPECT_DOUBLE_EQ(record->localTimeSpan.start.Seconds(), 1.0);
    EXPECT_DOUBLE_EQ(record->localTimeSpan.stop.Seconds(), 3.0);
}

// The FBX 5 document read runs the takes on the nodes it read.
TEST_F(FbxLegacyTakesTest, TheFbx5DocumentReadRunsItsTakes) {
    for (const char* fixture : {"takes5_5800.fbx", "takes5_ascii_5800.fbx"}) {
        mV5.reset();
        mScene->Clear();
        ASSERT_TRUE(V5().FileOpen(FixturePath(fixture).c_str())) << fixture;
        ASSERT_TRUE(V5().GetReadOptions(true));
        ASSERT_TRUE(V5().Read(mScene)) << fixture << ": " << Status().MessageText();
        FbxAnimStack* walk = TakeStack(*mScene, "Walk");
        ASSERT_NE(walk, nullptr) << fixture;
        ExpectTakeCurve(
            TakeChannelCurve(TakeCurveNode(TakeNode(*mScene, "Cube"), "Lcl Translation", walk), 0),
            {{0, 1.0}, {2, 5.0}}, "document T.X");
        EXPECT_EQ(ActiveStack(), "Walk") << fixture;
    }
}

}  // namespace
}  // namespace vuvuvu::testing
