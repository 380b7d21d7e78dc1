#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "KFCurveFileTestSupport.h"
#include "KFCurveTestSupport.h"

namespace vuvuvu {
namespace {

using testing::CurveFixturePath;
using testing::FillCurve;
using testing::RecordFile;
using testing::Ticks;

constexpr float kAny = std::numeric_limits<float>::quiet_NaN();

// The "KeyVer" the writer chose, read again after the curve was.
int32_t WrittenKeyVersion(FbxFieldFile& file) {
    if (!file.OpenReadFieldAt("KeyVer", 0)) return -1;
    const int32_t version = file.ReadIntValue();
    file.CloseReadField();
    return version;
}

struct ListKey {
    double seconds;
    float value;
    uint32_t flags;
    float data0 = 0.0f;  // kAny: not checked
    float data1 = 0.0f;
    int32_t weight0 = -1;  // -1: not checked
    int32_t weight1 = -1;
};

struct ListCase {
    const char* name;
    bool corrupted;
    std::vector<ListKey> keys;
    int32_t postMode = 2;  // the record's "Post-Extrapolation" is read after a sound list
    int32_t postCount = 2;
    bool binaryOnly = false;
};

class KFCurveKeyListsTest : public testing::KFCurveTest {};

// The fixture lists of fbxcurves.py, with the keys each version's rules make of
// them, in binary and text files and both time bases.
TEST_F(KFCurveKeyListsTest, FixtureListsAtEveryVersion) {
    const ListCase cases[] = {
        {"keylist_4005",
         false,
         {{0, 1, 0x108},
          {1, 2, 0x408, 0, 0, 3333, 3333},
          {2, 3, 0x102},
          {3, 0.5f, 0x4},
          // Weights 0.25 and 1.5 (held at 0.99); left and right autos do not
          // mirror after a linear key, so the tangent is broken.
          {4, 1, 0x3001908, 0.5f, -0.5f, 2499, 9899},
          // A weight of 0 is held at the smallest; the "d" key after it takes
          // back the next-left weight.
          {5, 2, 0x1000908, 1, 2, 1, 3333},
          {6, 1, 0x108, 0, 0.75f, 3333, 3333},
          {7, 1, 0x208, 0.1f, 0.2f},
          {8, 0, 0x108}}},
        {"keylist_4004",
         false,
         {{0, 1, 0x2}, {1, 2, 0x108}, {2, 3, 0x2000408, 1.5f, -1.5f, 3333, 4999}, {3, 4, 0x4}}},
        // Below 4004: keys after cubic automatic ones set their left auto value
        // to 100, an automatic key after a linear one has a right auto of -100
        // and one after a user key zeroes that key's next-left slope.
        {"keylist_4002",
         false,
         {{0, 1, 0x1000108, 0, 100, 1999, 3333},
          {1, 2, 0x4},
          {2, 3, 0x108, -100, 100},
          {3, 1, 0x2},
          {4, 0, 0x408, 2, 0},
          {5, 1, 0x108}}},
        {"keylist_4000", false, {{0, 1, 0x108, 0, 0.25f}, {1, 2, 0x408, 1, 2}, {2, 3, 0x208, 0.5f, 0}}},
        {"keylist_4006", false, {{0, 1, 0x2108}, {1, 2, 0x3108}, {2, 3, 0x1108}}},
        // Handles become slopes: (1 - 0) * 3 / 1 and (4 - 2) * -3 / 1 for the
        // first key; then the tangent upgrade makes the last key user.
        {"keylist_old_letters", false, {{0, 0, 0xc08, 3, -6}, {1, 2, 0xc08, 3, 0}, {2, 0, 0x408, 0, 0}}},
        // The second key is at the same time: it goes, and the first key's
        // handle is not divided by a zero duration.
        {"keylist_old_same_time", true, {{0, 0, 0x108, 1, 4}}},
        {"keylist_old_constants", false, {{0, 1, 0x2}, {1, 2, 0x2}, {2, 3, 0x408, 0, 0}}},
        {"keylist_old_auto_user", false, {{0, 0, 0x408, kAny, 2}, {1, 1, 0x408, 2, 2}, {2, 3, 0x408, 2, 0}}},
        // A linear key after a TCB key turns user broken with its secant; the
        // TCB key after a user key takes the user form, its next-left slope
        // (0.5 * (2 / 1 + 3 / 1)) from the TCB formula over the next two steps.
        {"keylist_old_tcb",
         false,
         {{0, 0, 0x408, 1, 1}, {1, 1, 0xc08, kAny, 2.5f}, {2, 3, 0xc08, 3, 3}, {3, 6, 0x108}}},
        {"keylist_equal_times", true, {{0, 1, 0x4, kAny, kAny}, {1, 3, 0x4, kAny, kAny}}},
        {"keylist_decreasing_times",
         true,
         {{0, 1, 0x4, kAny, kAny}, {2, 2, 0x4, kAny, kAny}, {3, 4, 0x4, kAny, kAny}}},
        // 1 s goes as earlier than 2 s, and so does 1.5 s: times never decrease.
        {"keylist_behind_kept", true, {{0, 1, 0x4, kAny, kAny}, {2, 2, 0x4, kAny, kAny}}},
        {"keylist_bad_letters", true, {{0, 1, 0x4, kAny, kAny}, {4, 5, 0x4, kAny, kAny}}},
        {"keylist_lying_count", true, {{0, 1, 0x4, kAny, kAny}, {1, 2, 0x4, kAny, kAny}}},
        // Nothing follows a list without keys: the extrapolation stays.
        {"keylist_negative_count", true, {}, 1, 0},
        {"keylist_count_over", true, {}, 1, 0},
        {"keylist_count_zero", false, {}, 1, 0},
        // A count without the list: nothing read from any other field.
        {"keylist_no_key_field", true, {}},
        {"keylist_types", true, {{2, 3, 0x4, kAny, kAny}, {3, 4, 0x108}, {4, 5, 0x4}}, 2, 2, true},
    };
    for (const ListCase& c : cases) {
        for (const char* form : {"", "_ascii", "_ourticks", "_ourticks_ascii"}) {
            const std::string name = std::string(c.name) + form + ".fbx";
            if (c.binaryOnly && std::string(form).find("ascii") != std::string::npos) continue;
            SCOPED_TRACE(name);
            const int64_t attributes = LiveAttributes();
            {
                RecordFile f(CurveFixturePath(name), FbxRecordWidth::eNarrow);
                ASSERT_TRUE(f.ok) << f.status.MessageText();
                FbxOwned<KFCurve> curve = KFCurve::RetrieveNew(f.file, false, false);
                ASSERT_TRUE(curve);
                EXPECT_EQ(f.status.Code(), c.corrupted ? 1 : 0) << f.status.MessageText();
                if (c.corrupted) {
                    EXPECT_STREQ(f.status.MessageText(), "Corrupted animation data.");
                }
                EXPECT_EQ(curve->StaticValue(), 0.5f);
                EXPECT_EQ(curve->PostExtrapolation(), c.postMode);
                EXPECT_EQ(curve->PostExtrapolationCount(), c.postCount);
                ASSERT_EQ(curve->CountKeys(), static_cast<int32_t>(c.keys.size()));
                for (int32_t i = 0; i < curve->CountKeys(); ++i) {
                    SCOPED_TRACE(i);
                    const ListKey& k = c.keys[i];
                    const KFCurveKeyAttribute& a = curve->KeyAttributeOrDefault(i);
                    EXPECT_EQ(curve->GetKeyTime(i).Ticks(), Ticks(k.seconds));
                    EXPECT_EQ(curve->GetKeyValue(i), k.value);
                    EXPECT_EQ(a.flags, k.flags) << std::hex << a.flags;
                    if (!std::isnan(k.data0)) {
                        EXPECT_EQ(a.data0, k.data0);
                    }
                    if (!std::isnan(k.data1)) {
                        EXPECT_EQ(a.data1, k.data1);
                    }
                    if (k.weight0 >= 0) {
                        EXPECT_EQ(a.weight0, k.weight0);
                    }
                    if (k.weight1 >= 0) {
                        EXPECT_EQ(a.weight1, k.weight1);
                    }
                }
                const std::string base = c.name;
                if (base == "keylist_4005") {
                    // The automatic key after the TCB key leaves its bias alone.
                    EXPECT_EQ(curve->KeyDataWord(7, 2), 0.3f);
                } else if (base == "keylist_4006") {
                    EXPECT_EQ(curve->KeyRecordAt(0).attribute,
                              KFCurveKeyAttributePool::Get().DefaultAttribute());
                }
            }
            EXPECT_EQ(LiveAttributes(), attributes);
        }
    }
}

// Every kind of key the list can carry, as written at 4004 and 4005 and read
// back: the kinds each version keeps come back bit for bit.
TEST_F(KFCurveKeyListsTest, StoreThenRetrieveKeyLists) {
    constexpr uint32_t kWeights = 100u | 9899u << 16;
    const std::vector<testing::KeySpec> common = {
        {0.0, 1.0f, 0x108, 0.0f, 0.0f},
        {0.5, 2.0f, 0x102},
        {1.25, -1.0f, 0x4},
        {2.0, 3.0f, 0x208, 0.5f, -0.25f, std::bit_cast<uint32_t>(0.125f)},
        {3.0, 0.5f, 0x3000c08, 1.5f, -2.0f, kWeights},
        {4.5, 0.25f, 0x408, 0.75f, 0.5f},
    };
    const struct {
        int32_t keyVersion;
        testing::KeySpec last;
    } versions[] = {{4004, {5.0, 1.0f, 0x2}}, {4005, {5.0, 1.0f, 0x1908, 0.5f, -0.25f}}};
    const struct {
        bool binary;
        int32_t fileVersion;
    } forms[] = {{true, 6100}, {false, 6100}, {true, 7400}, {false, 7500}};
    for (const auto& v : versions) {
        for (const auto& form : forms) {
            const std::string name = "list" + std::to_string(v.keyVersion) + (form.binary ? "_bin" : "_txt") +
                                     std::to_string(form.fileVersion) + ".fbx";
            SCOPED_TRACE(name);
            FbxOwned<KFCurve> curve = KFCurve::Create();
            std::vector<testing::KeySpec> keys = common;
            keys.push_back(v.last);
            FillCurve(*curve, keys);
            curve->SetStaticValue(0.75f);
            curve->SetPreExtrapolation(3, 1);
            const std::string path = testing::WriteRecordFile(
                name, form.binary, form.fileVersion, "Curve",
                [&](FbxFieldFile& f) { EXPECT_TRUE(curve->Store(f, false, false, v.keyVersion)); });
            RecordFile f(path, form.fileVersion >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow);
            ASSERT_TRUE(f.ok) << f.status.MessageText();
            FbxOwned<KFCurve> back = KFCurve::RetrieveNew(f.file, false, false);
            ASSERT_TRUE(back);
            EXPECT_EQ(WrittenKeyVersion(f.file), v.keyVersion);
            EXPECT_FALSE(f.status.IsError()) << f.status.MessageText();
            ASSERT_EQ(back->CountKeys(), curve->CountKeys());
            for (int32_t i = 0; i < curve->CountKeys(); ++i) {
                SCOPED_TRACE(i);
                const KFCurveKeyAttribute& a = back->KeyAttributeOrDefault(i);
                const KFCurveKeyAttribute& b = curve->KeyAttributeOrDefault(i);
                EXPECT_EQ(back->GetKeyTime(i).Ticks(), curve->GetKeyTime(i).Ticks());
                EXPECT_EQ(back->GetKeyValue(i), curve->GetKeyValue(i));
                EXPECT_EQ(a.flags, b.flags) << std::hex << a.flags;
                EXPECT_EQ(a.data0, b.data0);
                EXPECT_EQ(a.data1, b.data1);
                EXPECT_EQ(a.WeightWord(), b.WeightWord());
            }
            EXPECT_EQ(back->StaticValue(), 0.75f);
            EXPECT_EQ(back->PreExtrapolation(), 3);
            EXPECT_EQ(back->PreExtrapolationCount(), 1);
        }
    }
}

// The 4004 writer gives automatic keys as slopes: "d" with the next user key's
// left slope, "s" or "b" with both derivatives once an auto value is set; a
// version the list does not define is written as 4005.
TEST_F(KFCurveKeyListsTest, AutomaticKeysAt4004AndOtherVersions) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f, 0x108},
                       {1.0, 2.0f, 0x408, 3.0f, -1.0f},
                       {2.0, 1.0f, 0x908, 0.5f, 0.0f},
                       {3.0, 4.0f, 0x4}});
    const float nextLeft = curve->KeyLeftDerivative(1);
    const float right2 = curve->KeyRightDerivative(2);
    const float left3 = curve->KeyLeftDerivative(3);
    for (const int32_t keyVersion : {4004, 4006}) {
        SCOPED_TRACE(keyVersion);
        const std::string path =
            testing::WriteRecordFile("auto" + std::to_string(keyVersion) + ".fbx", false, 6100, "Curve",
                                     [&](FbxFieldFile& f) { curve->Store(f, false, false, keyVersion); });
        RecordFile f(path, FbxRecordWidth::eNarrow);
        ASSERT_TRUE(f.ok);
        FbxOwned<KFCurve> back = KFCurve::RetrieveNew(f.file, false, false);
        ASSERT_TRUE(back);
        EXPECT_EQ(WrittenKeyVersion(f.file), keyVersion == 4004 ? 4004 : 4005);
        ASSERT_EQ(back->CountKeys(), 4);
        EXPECT_FALSE(f.status.IsError());
        if (keyVersion == 4004) {
            EXPECT_EQ(back->KeyAttributeOrDefault(0).flags, 0x108u);
            EXPECT_EQ(back->KeyAttributeOrDefault(0).data1, nextLeft);
            EXPECT_EQ(back->KeyAttributeOrDefault(2).flags, 0xc08u);
            EXPECT_EQ(back->KeyAttributeOrDefault(2).data0, right2);
            EXPECT_EQ(back->KeyAttributeOrDefault(2).data1, left3);
        } else {
            EXPECT_EQ(back->KeyAttributeOrDefault(2).flags, 0x908u);
            EXPECT_EQ(back->KeyAttributeOrDefault(2).data0, 0.5f);
        }
        EXPECT_EQ(back->KeyAttributeOrDefault(1).flags, 0x408u);
        EXPECT_EQ(back->KeyAttributeOrDefault(1).data0, 3.0f);
    }
}

}  // namespace
}  // namespace vuvuvu
