/*
 * Checks that global settings keep their values in properties and resolve them when read:
 * defaults, axis frame, units, colour, time settings and time markers. Markers are stored as child
 * properties holding text, so the tests go both through the marker methods and directly to the
 * child text. Later tests follow the same state through copying, cloning and resetting. Small
 * helpers build a marker, store raw text and compare markers field by field.
 */
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"

#include <gtest/gtest.h>

#include "FbxSceneGraphTestSupport.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/time/FbxTimeMode.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"

namespace vuvuvu {
namespace {

class FbxGlobalSettingsTest : public SceneGraphTest {
protected:
    // Every call makes a new object, so a test keeps the pointer it gets. The copy test calls this
    // twice to have a separate source and target.
    FbxGlobalSettings* Settings() { return FbxGlobalSettings::Create(mManager, "GlobalSettings"); }
};

FbxTimeMarker Marker(const char* name, int64_t ticks, bool loop) {
    return {FbxCharString(name), FbxTimeValue(ticks), loop};
}

// Writes the text directly into the property, bypassing the marker methods, so that malformed text
// can reach the reader. A failed ASSERT here leaves only this helper, not the calling test.
void StoreText(const FbxPropertyRef& property, const char* text) {
    const FbxCharString value(text);
    ASSERT_TRUE(property.SetValueTyped(&value, FbxValueType::String, false));
}

// Ticks are compared as integers, so a difference of a single tick is noticed.
void ExpectMarker(const FbxTimeMarker& got, const FbxTimeMarker& expected) {
    EXPECT_STREQ(got.name.Text(), expected.name.Text());
    EXPECT_EQ(got.time.Ticks(), expected.time.Ticks());
    EXPECT_EQ(got.loop, expected.loop);
}

TEST_F(FbxGlobalSettingsTest, NewSettingsAnswerTheDefaults) {
    FbxGlobalSettings* settings = Settings();
    EXPECT_EQ(settings->GetAxisFrame(), FbxAxisFrame::DefaultFrame);
    EXPECT_EQ(settings->GetUnitScale().GetScaleFactor(), 1.0);
    const FbxRgba ambient = settings->GetAmbientColor();
    EXPECT_EQ(ambient.Red(), 0.0);
    EXPECT_EQ(ambient.Alpha(), 1.0);
    EXPECT_STREQ(settings->GetDefaultCamera().Text(), "Producer Perspective");
    // The expected value is worked out from the process default, so the test holds whatever that
    // is. Mode 0 is not answered as such but becomes the 30 mode; the protocol below falls back to
    // 1 in the same way.
    const int32_t processMode = FbxGetDefaultTimeMode();
    EXPECT_EQ(settings->GetTimeMode(), processMode != 0 ? processMode : kFbxTimeMode30);
    const int32_t processProtocol = FbxDefaultTimeProtocol();
    EXPECT_EQ(settings->GetTimeProtocol(), processProtocol != kFbxTimeProtocolDefault ? processProtocol : 1);
    EXPECT_EQ(settings->GetSnapOnFrameMode(), FbxGlobalSettings::eNoSnap);
    // Outside the custom time mode the rate is answered as -1.0.
    EXPECT_EQ(settings->GetCustomFrameRate(), -1.0);
    EXPECT_EQ(settings->GetTimelineSpan().start.Ticks(), 0);
    EXPECT_EQ(settings->GetTimelineSpan().stop.Ticks(), 141120000);
    EXPECT_EQ(settings->GetTimeMarkerCount(), 0);
    EXPECT_EQ(settings->GetCurrentTimeMarkerIndex(), -1);
    EXPECT_EQ(settings->TimeMode.GetEnumCount(), 19);
    EXPECT_STREQ(settings->TimeMode.GetEnumItem(14), "Custom");
    EXPECT_FALSE(settings->TimeMarker.TestFlag(eFbxPropertyDeclared));
    EXPECT_TRUE(settings->CurrentTimeMarker.TestFlag(eFbxPropertyDeclared));
}

TEST_F(FbxGlobalSettingsTest, AxisFrameRoundTripsThroughTheProperties) {
    FbxGlobalSettings* settings = Settings();
    settings->SetAxisFrame(FbxAxisFrame::ZUpRightHandedA);
    // Reading the sign property itself shows that the setter writes the properties, which
    // GetAxisFrame alone would not prove.
    int32_t value = 0;
    settings->FrontAxisSign.GetValueTyped(&value, FbxValueType::Integer);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(settings->GetAxisFrame(), FbxAxisFrame::ZUpRightHandedA);

    // Values outside the axes read as X; signs as their direction; no cross-check.
    const struct {
        int32_t up, upSign, front;
        int32_t expectedUp, expectedUpSign, expectedFront;
    } cases[] = {{5, 1, 2, 0, 1, 2}, {-1, -7, 2, 0, -1, 2}, {1, 0, 1, 1, 1, 1}};
    // In the first row up axis 5 reads as 0. In the second, axis -1 also reads as 0 and sign -7 as
    // -1. In the third, sign 0 counts as positive, and up and front may both be axis 1.
    for (const auto& c : cases) {
        settings->UpAxis.SetValueTyped(&c.up, FbxValueType::Integer, false);
        settings->UpAxisSign.SetValueTyped(&c.upSign, FbxValueType::Integer, false);
        settings->FrontAxis.SetValueTyped(&c.front, FbxValueType::Integer, false);
        const FbxAxisFrame frame = settings->GetAxisFrame();
        EXPECT_EQ(frame.UpAxis(), c.expectedUp);
        EXPECT_EQ(frame.UpSign(), c.expectedUpSign);
        EXPECT_EQ(frame.FrontAxis(), c.expectedFront);
    }
}

TEST_F(FbxGlobalSettingsTest, UnitColourCameraAndTime) {
    FbxGlobalSettings* settings = Settings();
    // Only the scale factor survives storage: the multiplier 3.0 reads back as 1.0.
    settings->SetUnitScale(FbxUnitScale(100.0, 3.0));
    EXPECT_EQ(settings->GetUnitScale().GetScaleFactor(), 100.0);
    EXPECT_EQ(settings->GetUnitScale().GetMultiplier(), 1.0);

    // Colour channels are clamped to 0..1, so 2.0 becomes 1.0 and -1.0 becomes 0.0. The alpha of
    // 0.5 is not kept and reads as 1.0.
    settings->SetAmbientColor(FbxRgba(0.25, 2.0, -1.0, 0.5));
    const FbxRgba ambient = settings->GetAmbientColor();
    EXPECT_EQ(ambient.Red(), 0.25);
    EXPECT_EQ(ambient.Green(), 1.0);
    EXPECT_EQ(ambient.Blue(), 0.0);
    EXPECT_EQ(ambient.Alpha(), 1.0);

    EXPECT_FALSE(settings->SetDefaultCamera(nullptr));
    EXPECT_TRUE(settings->SetDefaultCamera("Camera1"));
    EXPECT_STREQ(settings->GetDefaultCamera().Text(), "Camera1");

    // The rate is remembered but hidden until the mode is custom: the first read gives -1.0, and
    // after the mode change it gives 12.5 without being set again.
    settings->SetCustomFrameRate(12.5);
    EXPECT_EQ(settings->GetCustomFrameRate(), -1.0);
    settings->SetTimeMode(kFbxTimeModeCustom);
    EXPECT_EQ(settings->GetCustomFrameRate(), 12.5);
    settings->SetTimeProtocol(0);
    EXPECT_EQ(settings->GetTimeProtocol(), 0);
    settings->SetSnapOnFrameMode(FbxGlobalSettings::ePlayOnFrame);
    EXPECT_EQ(settings->GetSnapOnFrameMode(), FbxGlobalSettings::ePlayOnFrame);
    settings->SetTimelineSpan({FbxTimeValue(-5), FbxTimeValue(99)});
    EXPECT_EQ(settings->GetTimelineSpan().start.Ticks(), -5);
    EXPECT_EQ(settings->GetTimelineSpan().stop.Ticks(), 99);
}

TEST_F(FbxGlobalSettingsTest, MarkersAreStoredAsTextAndReadBack) {
    FbxGlobalSettings* settings = Settings();
    FbxErrorState status;
    ASSERT_TRUE(settings->AddTimeMarker(Marker("start", 0, true), &status));
    // The name contains the separator itself. Since the text has the form name|ticks|loop, a
    // reader that split at the first bar would return "a" as the name.
    ASSERT_TRUE(settings->AddTimeMarker(Marker("a|b", -141120000, false)));
    // This is 2^53 + 1, the first whole number a double cannot hold; a trip through double would
    // return 9007199254740992.
    ASSERT_TRUE(settings->AddTimeMarker(Marker("far", 9007199254740993, false)));
    EXPECT_EQ(settings->GetTimeMarkerCount(), 3);
    // Children are named by their index, so the first marker is the child "0".
    EXPECT_STREQ(settings->TimeMarker.FindChildByName("0", FbxNameMatch::eExact).GetStringValue().Text(),
                 "start|0|1");
    ExpectMarker(settings->GetTimeMarker(0, &status), Marker("start", 0, true));
    EXPECT_FALSE(status.IsError());
    ExpectMarker(settings->GetTimeMarker(1), Marker("a|b", -141120000, false));
    // Ticks beyond a double's exact integers come back exactly.
    ExpectMarker(settings->GetTimeMarker(2), Marker("far", 9007199254740993, false));

    ASSERT_TRUE(settings->SetTimeMarker(1, Marker("middle", 7, true)));
    ExpectMarker(settings->GetTimeMarker(1), Marker("middle", 7, true));
    // With three markers the valid indices are 0 to 2, so these values lie just outside each end.
    // A failed read also returns a default marker, so callers need the status to tell it from a
    // stored one.
    for (int32_t bad : {-1, 3}) {
        EXPECT_FALSE(settings->SetTimeMarker(bad, Marker("x", 0, false), &status));
        EXPECT_EQ(status.Code(), eFbxIndexOutOfRange);
        ExpectMarker(settings->GetTimeMarker(bad, &status), FbxTimeMarker());
        EXPECT_EQ(status.Code(), eFbxIndexOutOfRange);
    }
}

TEST_F(FbxGlobalSettingsTest, MalformedMarkerTextsReadAsTheEmptyMarker) {
    FbxGlobalSettings* settings = Settings();
    // Added only so that child "0" exists; each case then overwrites its text.
    settings->AddTimeMarker(Marker("m", 0, false));
    const FbxPropertyRef child = settings->TimeMarker.FindChildByName("0", FbxNameMatch::eExact);
    const struct {
        const char* text;
        // Selects the expected code: success for a readable text, eFbxUnknownError for a malformed
        // one.
        bool valid;
        // The last three rows fix the lenient side: 2.75 is cut to 2, the smallest 64-bit count is
        // accepted, a loop field of 2 reads as false, and an empty name is allowed.
        FbxTimeMarker expected;
    } cases[] = {
        {"a|1", false, {}},                      // shorter than 4
        {"abcdef", false, {}},                   // no bar
        {"name1", false, {}},                    // no bar either
        {"name|1", false, {}},                   // one bar only
        {"n|abc|1", false, {}},                  // no number
        {"n|1e300|0", false, {}},                // beyond the tick range
        {"n|nan|0", false, {}},                  //
        {"n|-inf|0", false, {}},                 //
        {"n|9223372036854775808|0", false, {}},  // one past the largest tick count
        {"n|2.75|1", true, Marker("n", 2, true)},
        {"n|-9223372036854775808|2", true, Marker("n", INT64_MIN, false)},
        {"|5|1", true, Marker("", 5, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StoreText(child, c.text);
        // Fresh for each case, so an error from the previous text cannot be mistaken for this
        // one's.
        FbxErrorState status;
        ExpectMarker(settings->GetTimeMarker(0, &status), c.expected);
        EXPECT_EQ(status.Code(), c.valid ? eFbxSuccess : eFbxUnknownError);
    }
}

TEST_F(FbxGlobalSettingsTest, CurrentMarkerAndRemoval) {
    FbxGlobalSettings* settings = Settings();
    FbxErrorState status;
    // -1 stands for no current marker and is accepted even when the list is empty, while 0 is
    // refused until a marker exists.
    EXPECT_TRUE(settings->SetCurrentTimeMarker(-1, &status));
    EXPECT_FALSE(settings->SetCurrentTimeMarker(0, &status));
    EXPECT_EQ(status.Code(), eFbxIndexOutOfRange);
    settings->AddTimeMarker(Marker("a", 1, false));
    settings->AddTimeMarker(Marker("b", 2, false));
    EXPECT_TRUE(settings->SetCurrentTimeMarker(1, &status));
    // The status still held the out-of-range error from the earlier call, so success has to clear
    // it.
    EXPECT_FALSE(status.IsError());
    // With two markers only -1, 0 and 1 are accepted. The refused values 2 and -2 leave the
    // current index at 1.
    EXPECT_FALSE(settings->SetCurrentTimeMarker(2, &status));
    EXPECT_FALSE(settings->SetCurrentTimeMarker(-2, &status));
    EXPECT_EQ(settings->GetCurrentTimeMarkerIndex(), 1);
    // Removal also resets the current index, which would otherwise point at a marker that is gone,
    // and deletes the child properties.
    settings->RemoveAllTimeMarkers();
    EXPECT_EQ(settings->GetTimeMarkerCount(), 0);
    EXPECT_EQ(settings->GetCurrentTimeMarkerIndex(), -1);
    EXPECT_FALSE(settings->TimeMarker.GetFirstChild().IsValid());
}

TEST_F(FbxGlobalSettingsTest, CopyTakesResolvedValuesAndMarkers) {
    FbxGlobalSettings* source = Settings();
    source->SetAxisFrame(FbxAxisFrame::ZUpRightHandedA);
    source->SetDefaultCamera("Top");
    // The mode is left alone on purpose, so the source keeps 12.0 hidden and answers -1.0 when it
    // is copied.
    source->SetCustomFrameRate(12.0);
    source->AddTimeMarker(Marker("a", 1, false));
    source->AddTimeMarker(Marker("b", 2, true));
    source->AddTimeMarker(Marker("c", 3, false));
    source->SetCurrentTimeMarker(2);

    FbxGlobalSettings* copy = Settings();
    // A marker already in the target must be replaced, not kept: the count after the copy is 3,
    // not 4.
    copy->AddTimeMarker(Marker("old", 9, false));
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->GetAxisFrame(), FbxAxisFrame::ZUpRightHandedA);
    EXPECT_STREQ(copy->GetDefaultCamera().Text(), "Top");
    // The default mode is stored as what it resolves to; the custom rate as the
    // source answers it outside the custom mode.
    int32_t storedMode = -1;
    copy->TimeMode.GetValueTyped(&storedMode, FbxValueType::Enum);
    EXPECT_EQ(storedMode, source->GetTimeMode());
    // Custom mode exposes the rate stored in the copy, which is -1.0 and not the source's hidden
    // 12.0.
    copy->SetTimeMode(kFbxTimeModeCustom);
    EXPECT_EQ(copy->GetCustomFrameRate(), -1.0);
    ASSERT_EQ(copy->GetTimeMarkerCount(), 3);
    ExpectMarker(copy->GetTimeMarker(1), Marker("b", 2, true));
    EXPECT_EQ(copy->GetCurrentTimeMarkerIndex(), 2);
}

TEST_F(FbxGlobalSettingsTest, CloneListsEachMarkerOnce) {
    FbxGlobalSettings* source = Settings();
    source->SetAxisFrame(FbxAxisFrame::YUpLeftHandedA);
    source->AddTimeMarker(Marker("a", 1, false));
    source->AddTimeMarker(Marker("b", 2, true));
    source->AddTimeMarker(Marker("c", 3, false));
    source->SetCurrentTimeMarker(2);
    // Cloning goes through object creation with a source instead of CopyFrom. The count must stay
    // 3; listing the cloned children and then adding the markers again would give 6.
    auto* clone = static_cast<FbxGlobalSettings*>(
        mManager->CreateObjectOfClass(FbxGlobalSettings::ClassId, "clone", nullptr, source));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetAxisFrame(), FbxAxisFrame::YUpLeftHandedA);
    ASSERT_EQ(clone->GetTimeMarkerCount(), 3);
    ExpectMarker(clone->GetTimeMarker(2), Marker("c", 3, false));
    EXPECT_EQ(clone->GetCurrentTimeMarkerIndex(), 2);
    // Adding to the clone must leave the source at 3, which shows that the two do not share a
    // marker list.
    clone->AddTimeMarker(Marker("d", 4, false));
    EXPECT_EQ(clone->GetTimeMarkerCount(), 4);
    EXPECT_EQ(source->GetTimeMarkerCount(), 3);
}

TEST_F(FbxGlobalSettingsTest, ResetBringsBackTheClassDefaults) {
    FbxGlobalSettings* settings = Settings();
    settings->SetDefaultCamera("Top");
    settings->SetAxisFrame(FbxAxisFrame::ZUpRightHandedB);
    settings->AddTimeMarker(Marker("a", 1, false));
    // The camera name returns to its default and the marker is dropped, but the axis frame set
    // above survives.
    settings->ResetToDefaults();
    EXPECT_STREQ(settings->GetDefaultCamera().Text(), "Producer Perspective");
    // The cached frame is written back over the defaults.
    EXPECT_EQ(settings->GetAxisFrame(), FbxAxisFrame::ZUpRightHandedB);
    EXPECT_EQ(settings->GetTimeMarkerCount(), 0);
}

}  // namespace
}  // namespace vuvuvu
