/*
 * Checks how a KFCurve is read from and written to field files, in binary and in text. Fixture
 * files cover damaged and unusual records, while WriteCurveFile and FillMixedCurve produce files
 * that are read back and compared key by key. Running through the tests is the reference count of
 * the key attributes, which keys and curves share: LiveAttributes is noted before a read and must
 * be the same once the curves are gone, also when a read overwrites old keys or memory runs out
 * halfway.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "KFCurveFileTestSupport.h"
#include "KFCurveTestSupport.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using testing::CurveFixturePath;
using testing::FillCurve;
using testing::KeySpec;
using testing::kUser;
using testing::RecordFile;
using testing::Ticks;

constexpr uint32_t kAuto = testing::kAutoFlags;

class KFCurveFileFieldsTest : public testing::KFCurveTest {};

// One fixture and the keys expected from it. A corrupted record still yields the keys that could
// be recovered, so seconds and values list what is kept, not what the file holds.
struct FixtureCase {
    const char* name;
    bool corrupted;
    std::vector<double> seconds;
    std::vector<float> values;
};

// Equal times are accepted and both keys kept, as in curve_equal_times, whereas times that go
// backwards count as damage and cost a key. Missing values read as 0, but missing flags leave no
// key at all.
TEST_F(KFCurveFileFieldsTest, FixtureCurvesInEveryFormAndTimeBase) {
    const FixtureCase cases[] = {
        {"curve_4007", false, {0, 1, 2, 3}, {0, 2, 1, 4}},
        {"curve_4008", false, {0, 1, 2, 3}, {0, 2, 1, 4}},
        {"curve_4009", false, {0, 1, 2, 3}, {0, 2, 1, 4}},
        {"curve_doubles", false, {0, 1, 2, 3}, {0, 2, 1, 4}},
        {"curve_runs", false, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {"curve_equal_times", false, {0, 1, 1, 2}, {0, 2, 1, 4}},
        // Without "KeyVer" the record is an empty key list: no keys.
        {"curve_default_only", false, {}, {}},
        {"curve_no_times", false, {}, {}},
        {"curve_values_short", true, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {"curve_data_short", true, {0, 1, 2, 3}, {0, 2, 1, 4}},
        {"curve_runs_too_many", true, {0, 1, 2, 3}, {0, 2, 1, 4}},
        {"curve_runs_too_few", true, {0, 1, 2}, {0, 2, 1}},
        {"curve_runs_count", true, {0, 1}, {0, 2}},
        {"curve_no_runs", true, {}, {}},
        {"curve_no_flags", true, {}, {}},
        {"curve_empty_flags", true, {}, {}},
        {"curve_decreasing_times", true, {0, 2, 3}, {0, 2, 4}},
    };
    for (const FixtureCase& c : cases) {
        // One set of expectations serves all four forms, so neither the encoding nor the tick base
        // of a file may show in the keys.
        for (const char* form : {"", "_ascii", "_ourticks", "_ourticks_ascii"}) {
            const std::string name = std::string(c.name) + form + ".fbx";
            SCOPED_TRACE(name);
            // Taken before the inner block, whose end destroys the curve and the file, so that the
            // check after it sees only what leaked.
            const int64_t attributes = LiveAttributes();
            {
                RecordFile f(CurveFixturePath(name), FbxRecordWidth::eNarrow);
                ASSERT_TRUE(f.ok) << f.status.MessageText();
                FbxOwned<KFCurve> curve = KFCurve::Create();
                int32_t deliveries = 0;
                curve->AddChangeCallback(
                    [](KFCurve*, const KFCurveChangeRecord*, void* data) { ++*static_cast<int32_t*>(data); },
                    &deliveries);
                // Damage does not make Retrieve fail: it returns true and reports through the
                // status, which is why the code and message are checked separately. Reading also
                // sends no change notification.
                ASSERT_TRUE(curve->Retrieve(f.file, false, false));
                EXPECT_EQ(deliveries, 0);
                EXPECT_EQ(f.status.Code(), c.corrupted ? 1 : 0);
                if (c.corrupted) {
                    EXPECT_STREQ(f.status.MessageText(), "Corrupted animation data.");
                }
                ASSERT_EQ(curve->CountKeys(), static_cast<int32_t>(c.seconds.size()));
                for (int32_t i = 0; i < curve->CountKeys(); ++i) {
                    EXPECT_EQ(curve->GetKeyTime(i).Ticks(), Ticks(c.seconds[i])) << i;
                    EXPECT_EQ(curve->GetKeyValue(i), c.values[i]) << i;
                    // Keys recovered from a damaged record need an attribute as well, since other
                    // code may reach through the pointer.
                    EXPECT_NE(curve->KeyRecordAt(i).attribute, nullptr);
                }
                const std::string base = c.name;
                if (c.seconds.empty()) {
                    // No key kept: the level is the old key 0's when keys were read.
                    EXPECT_EQ(curve->StaticValue(), c.corrupted ? 0.0f : 1.5f);
                } else {
                    EXPECT_EQ(curve->StaticValue(), 1.5f);
                }
                // True for names that start with "curve_400", so the fixtures of key versions
                // 4007, 4008 and 4009 must all give the same attributes and extrapolation.
                if (base.rfind("curve_400", 0) == 0) {
                    EXPECT_EQ(curve->KeyRecordAt(0).attribute, curve->KeyRecordAt(1).attribute);
                    EXPECT_EQ(curve->KeyRecordAt(0).attribute->referenceCount, 2);
                    EXPECT_EQ(curve->KeyAttributeOrDefault(0).flags, kUser);
                    EXPECT_EQ(curve->KeyDataValue(0, 0), 1.0f);
                    EXPECT_EQ(curve->KeyDataValue(0, 1), -1.0f);
                    EXPECT_EQ(curve->KeyAttributeOrDefault(2).flags, kAuto);
                    EXPECT_EQ(curve->PreExtrapolation(), 5);
                    EXPECT_EQ(curve->PreExtrapolationCount(), 2);
                    EXPECT_EQ(curve->PostExtrapolation(), 2);
                    EXPECT_EQ(curve->PostExtrapolationCount(), 3);
                } else if (base == "curve_runs") {
                    // The six keys cover several kinds of attribute: key 0 is a user key, keys 1
                    // and 2 share a linear one and key 3 is a TCB key. These three have different
                    // flags and so account for the three new live attributes; key 5 adds none.
                    const KFCurveKeyAttribute& user = curve->KeyAttributeOrDefault(0);
                    EXPECT_EQ(user.flags, kUser);
                    EXPECT_EQ(user.data1, 2.0f);
                    EXPECT_EQ(user.weight0, 100);
                    EXPECT_EQ(user.weight1, 200);
                    EXPECT_EQ(user.velocity0, -5);
                    EXPECT_EQ(user.velocity1, 7);
                    EXPECT_EQ(curve->KeyAttributeOrDefault(1).flags, 0x4u);
                    EXPECT_EQ(curve->KeyRecordAt(2).attribute, curve->KeyRecordAt(1).attribute);
                    EXPECT_EQ(curve->KeyAttributeOrDefault(3).flags, 0x208u);
                    EXPECT_EQ(curve->KeyDataWord(3, 2), 0.125f);
                    EXPECT_EQ(curve->KeyRecordAt(5).attribute->referenceCount, 3);
                    // The entry given to no key holds nothing.
                    EXPECT_EQ(LiveAttributes(), attributes + 3);
                    EXPECT_EQ(curve->PreExtrapolation(), 3);
                    EXPECT_EQ(curve->PreExtrapolationCount(), 1);
                    EXPECT_EQ(curve->PostExtrapolation(), 0);
                    EXPECT_EQ(curve->PostExtrapolationCount(), 4);
                } else if (base == "curve_data_short") {
                    // The flags were read before the data ran out, so the key keeps its kind and
                    // its missing slope reads as 0.
                    EXPECT_EQ(curve->KeyAttributeOrDefault(0).flags, kUser);
                    EXPECT_EQ(curve->KeyDataValue(0, 0), 0.0f);
                } else if (base == "curve_runs_too_many") {
                    // The second entry stops at the last key; equal to the default
                    // attribute, its keys then share that one.
                    EXPECT_EQ(curve->KeyRecordAt(2).attribute, curve->KeyRecordAt(3).attribute);
                    EXPECT_EQ(curve->KeyAttributeOrDefault(3).flags, kAuto);
                } else if (base == "curve_no_times") {
                    // These are the values a new curve has, as DefaultOnlyAndMissingDefault also
                    // finds, so a record without times sets no extrapolation.
                    EXPECT_EQ(curve->PreExtrapolation(), 1);
                    EXPECT_EQ(curve->PostExtrapolationCount(), 0);
                }
            }
            EXPECT_EQ(LiveAttributes(), attributes);
        }
    }
}

// Writes the curve as the block of one "Curve" field into a scratch file and returns its path. The
// file is closed before the return, so a reader opened on the path finds it complete. The checks
// are EXPECT and not ASSERT, because ASSERT can only be used in functions returning void.
std::string WriteCurveFile(const KFCurve& curve, bool binary, int32_t fileVersion, int32_t keyVersion,
                           bool defaultOnly, const std::string& name) {
    FbxErrorState status;
    // Files from version 7500 on use wide records. Whoever reads the file has to open it with the
    // same width.
    FbxFieldFile f(fileVersion >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow, status);
    f.SetVersion7Mode(true);
    const std::string path = testing::ScratchPath(name);
    EXPECT_TRUE(f.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, fileVersion, binary,
                                     false, nullptr))
        << status.MessageText();
    f.BeginWriteField("Curve");
    f.BeginWriteBlock();
    EXPECT_TRUE(curve.Store(f, defaultOnly, true, keyVersion));
    f.EndWriteBlock();
    f.EndWriteField();
    EXPECT_TRUE(f.Close()) << status.MessageText();
    return path;
}

// One key of each kind that is stored differently: user, TCB, constant, linear and weighted auto.
// The first two have the same velocity word 0xfff00007, that is 7 in the low half and -16 in the
// high half; read as a float this is a NaN, which makes it a hard case for text files.
void FillMixedCurve(KFCurve& curve) {
    FillCurve(curve, {{0.0, 1.0f, kUser, 1.5f, -2.0f, 100u | 9899u << 16, 7u | 0xfff0u << 16},
                      {0.5, 2.0f, kUser, 1.5f, -2.0f, 100u | 9899u << 16, 7u | 0xfff0u << 16},
                      {1.25, -1.0f, 0x208, 0.5f, -0.25f, std::bit_cast<uint32_t>(0.125f), 0},
                      {2.0, 3.0f, 0x2 | 0x100, 0.0f, 0.0f, 0, 0},
                      {3.0, 0.5f, 0x4 | 0x20000, 0.0f, 0.0f, 0, 0},
                      {4.5, 0.25f, kAuto | 0x1000000, 0.3f, 0.1f, 2000u | 4000u << 16, 0}});
    // Keys 0 and 1 share one attribute.
    curve.ShareIdenticalAttributes(0, 5);
    // None of these are the values a new curve starts with, and the fractions are exact in binary,
    // so they can be compared with EXPECT_EQ even after a trip through text.
    curve.SetStaticValue(0.75f);
    curve.SetPreExtrapolation(5, 2);
    curve.SetPostExtrapolation(3, 1);
    const float color[3] = {0.25f, 0.5f, 1.0f};
    curve.SetColor(color);
}

TEST_F(KFCurveFileFieldsTest, StoreThenRetrieveInEveryForm) {
    // Each key version appears once in binary and once in text, and both encodings are tried with
    // narrow and with wide records.
    const struct {
        bool binary;
        int32_t fileVersion;
        int32_t keyVersion;
    } forms[] = {{true, 7400, 4009},  {true, 7500, 4007},  {true, 7700, 4008},
                 {false, 7400, 4009}, {false, 7400, 4007}, {false, 7500, 4008}};
    for (const auto& form : forms) {
        const std::string name = std::string(form.binary ? "bin" : "txt") + std::to_string(form.fileVersion) +
                                 "_" + std::to_string(form.keyVersion) + ".fbx";
        SCOPED_TRACE(name);
        FbxOwned<KFCurve> curve = KFCurve::Create();
        FillMixedCurve(*curve);
        // Makes sure the sharing exists before the file is written; otherwise the check on the
        // curve read back would say nothing about storing.
        ASSERT_EQ(curve->KeyRecordAt(0).attribute, curve->KeyRecordAt(1).attribute);
        const std::string path =
            WriteCurveFile(*curve, form.binary, form.fileVersion, form.keyVersion, false, name);
        RecordFile f(path, form.fileVersion >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow);
        ASSERT_TRUE(f.ok) << f.status.MessageText();
        FbxOwned<KFCurve> back = KFCurve::RetrieveNew(f.file, false, true);
        ASSERT_TRUE(back);
        EXPECT_FALSE(f.status.IsError()) << f.status.MessageText();
        ASSERT_EQ(back->CountKeys(), 6);
        for (int32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(back->GetKeyTime(i).Ticks(), curve->GetKeyTime(i).Ticks()) << i;
            EXPECT_EQ(back->GetKeyValue(i), curve->GetKeyValue(i)) << i;
            const KFCurveKeyAttribute& a = back->KeyAttributeOrDefault(i);
            const KFCurveKeyAttribute& b = curve->KeyAttributeOrDefault(i);
            EXPECT_EQ(a.flags, b.flags) << i;
            // Compared as bits, because a NaN never equals itself and -0 equals 0 as floats.
            EXPECT_EQ(std::bit_cast<uint32_t>(a.data0), std::bit_cast<uint32_t>(b.data0)) << i;
            EXPECT_EQ(std::bit_cast<uint32_t>(a.data1), std::bit_cast<uint32_t>(b.data1)) << i;
            EXPECT_EQ(a.WeightWord(), b.WeightWord()) << i;
            // Version 4007 text files carry the words as decimal floats: a word
            // that is a NaN pattern (a negative next-left velocity) loses its
            // payload there, which is why later versions write the bits.
            if (form.binary || form.keyVersion != 4007 || (b.VelocityWord() & 0x7f800000u) != 0x7f800000u) {
                EXPECT_EQ(a.VelocityWord(), b.VelocityWord()) << i;
            }
        }
        // The file stores a shared attribute once with the number of keys using it, and reading
        // must restore that: one attribute with exactly two references.
        EXPECT_EQ(back->KeyRecordAt(0).attribute, back->KeyRecordAt(1).attribute);
        EXPECT_EQ(back->KeyRecordAt(0).attribute->referenceCount, 2);
        EXPECT_EQ(back->StaticValue(), 0.75f);
        // Relative repetition is written as such from 4009 only.
        EXPECT_EQ(back->PreExtrapolation(), form.keyVersion >= 4009 ? 5 : 1);
        EXPECT_EQ(back->PreExtrapolationCount(), 2);
        EXPECT_EQ(back->PostExtrapolation(), 3);
        EXPECT_EQ(back->PostExtrapolationCount(), 1);
        EXPECT_EQ(back->Color()[0], 0.25f);
        EXPECT_EQ(back->Color()[1], 0.5f);
        EXPECT_EQ(back->Color()[2], 1.0f);

        if (!form.binary) {
            std::ifstream in(path);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Five entries for six keys, since keys 0 and 1 share theirs.
            EXPECT_NE(
                text.find(";KeyAttrFlags: Cubic|TangeantUser, Cubic|TangeantTCB, Constant|ConstantNext, "
                          "Linear|SelectLeft, Cubic|TangeantAuto|GenericTimeIndependent|WeightedRight\n"),
                std::string::npos)
                << text;
            const bool dataComment = form.keyVersion != 4007;
            // Weights and velocities are printed divided by 9999: 100 gives 0.010001, 9899 gives
            // 0.989999 and -16 gives -0.00160016. The labels depend on the flags, so the TCB key
            // lists three floats, and the constant key with 0x100 is labelled like the auto key.
            // In version 4007 the comment must be absent, hence the comparison with dataComment.
            EXPECT_EQ(
                text.find(";KeyAttrDataFloat: RightSlope:1.5, NextLeftSlope:-2, RightWeight:0.010001, "
                          "NextLeftWeight:0.989999, RightVelocity:0.00070007, NextLeftVelocity:-0.00160016; "
                          "TCBTension:0.5, TCBContinuity:-0.25, TCBBias:0.125; RightAuto:0, NextLeftAuto:0; "
                          "RightSlope:0, NextLeftSlope:0, RightWeight:0, NextLeftWeight:0, RightVelocity:0, "
                          "NextLeftVelocity:0; RightAuto:0.3, NextLeftAuto:0.1\n") != std::string::npos,
                dataComment)
                << text;
        }
    }
}

TEST_F(KFCurveFileFieldsTest, DefaultOnlyAndMissingDefault) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillMixedCurve(*curve);
    for (bool binary : {true, false}) {
        const std::string path =
            WriteCurveFile(*curve, binary, 7400, 4009, true, binary ? "d.fbx" : "d_a.fbx");
        {
            RecordFile f(path, FbxRecordWidth::eNarrow);
            ASSERT_TRUE(f.ok);
            FbxOwned<KFCurve> back = KFCurve::RetrieveNew(f.file, false, false);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->CountKeys(), 0);
            EXPECT_EQ(back->StaticValue(), 0.75f);
            // The source curve has 5 with count 2 before and 3 with count 1 after its keys.
            // Getting 1 and 0 here shows that a default-only record carries no extrapolation.
            EXPECT_EQ(back->PreExtrapolation(), 1);
            EXPECT_EQ(back->PostExtrapolationCount(), 0);
        }
        {
            // Read into a curve with keys: they go, its extrapolation stays.
            RecordFile f(path, FbxRecordWidth::eNarrow);
            FbxOwned<KFCurve> target = KFCurve::Create();
            FillCurve(*target, {{0.0, 1.0f}, {1.0, 2.0f}});
            target->SetPostExtrapolation(2, 4);
            EXPECT_EQ(KFCurve::RetrieveInto(f.file, target.get(), false, false), target.get());
            EXPECT_EQ(target->CountKeys(), 0);
            EXPECT_EQ(target->StaticValue(), 0.75f);
            EXPECT_EQ(target->PostExtrapolation(), 2);
            EXPECT_EQ(target->PostExtrapolationCount(), 4);
        }
    }
    // A record without "Default" is not read at all.
    const std::string path = WriteCurveFile(*curve, true, 7400, 4009, false, "full.fbx");
    RecordFile f(path, FbxRecordWidth::eNarrow);
    ASSERT_TRUE(f.ok);
    // Moves the reader out of the curve's block and field, to a place where no "Default" can be
    // found. All three ways of reading must then report failure, and the target must keep its two
    // keys.
    f.file.LeaveReadBlock();
    f.file.CloseReadField();
    FbxOwned<KFCurve> target = KFCurve::Create();
    FillCurve(*target, {{0.0, 1.0f}, {1.0, 2.0f}});
    EXPECT_EQ(KFCurve::RetrieveInto(f.file, target.get(), false, false), nullptr);
    EXPECT_FALSE(target->Retrieve(f.file, false, false));
    EXPECT_FALSE(KFCurve::RetrieveNew(f.file, false, false));
    EXPECT_EQ(target->CountKeys(), 2);
    // Default only on the reading side: keys in the file are left alone.
    RecordFile g(path, FbxRecordWidth::eNarrow);
    // The request for the level alone still removes the keys the target had.
    ASSERT_TRUE(target->Retrieve(g.file, true, false));
    EXPECT_EQ(target->CountKeys(), 0);
    EXPECT_EQ(target->StaticValue(), 0.75f);
}

// Reading overwrites the old keys' records in place: every old attribute
// reference is given back once, whether the old keys were fewer or more than the
// new ones, and attributes the old keys shared with another curve survive.
TEST_F(KFCurveFileFieldsTest, ReadingIntoACurveWithKeysGivesBackTheirAttributes) {
    const int64_t attributes = LiveAttributes();
    FbxOwned<KFCurve> mixed = KFCurve::Create();
    FillMixedCurve(*mixed);
    const std::string files[] = {WriteCurveFile(*mixed, true, 7500, 4009, false, "into.fbx"),
                                 WriteCurveFile(*mixed, false, 7400, 4009, false, "into_a.fbx"),
                                 CurveFixturePath("curve_runs_too_few.fbx"),
                                 CurveFixturePath("curve_decreasing_times.fbx")};
    // The files give 6 or 3 keys, so the old keys are fewer, equally many or more: 2 are extended,
    // 100 leave a long tail of slots to clear.
    const int32_t oldCounts[] = {2, 6, 100};
    for (const std::string& path : files) {
        // Only into.fbx is written as version 7500; into_a.fbx does not contain that name and is
        // narrow like the fixtures.
        const FbxRecordWidth width =
            path.find("into.fbx") != std::string::npos ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow;
        RecordFile fresh(path, width);
        ASSERT_TRUE(fresh.ok) << path;
        // Reading into a new curve gives the reference result, including the status code, that
        // reading over old keys has to match.
        FbxOwned<KFCurve> expected = KFCurve::RetrieveNew(fresh.file, false, false);
        ASSERT_TRUE(expected);
        for (int32_t oldCount : oldCounts) {
            SCOPED_TRACE(path + " over " + std::to_string(oldCount) + " keys");
            // Runs of three keys sharing an attribute, then the default attribute.
            std::vector<KeySpec> keys;
            // The division i / 3 is between integers, so with 100 keys the slopes run 0, 0, 0, 1,
            // 1, 1 and so on up to 16 for keys 48 and 49, and keys 50 to 99 take the default
            // attribute.
            for (int32_t i = 0; i < oldCount; ++i) {
                keys.push_back(i < oldCount / 2
                                   ? KeySpec{i * 0.1, 1.0f, kUser, static_cast<float>(i / 3), 0.0f}
                                   : KeySpec{i * 0.1, 2.0f});
            }
            FbxOwned<KFCurve> other = KFCurve::Create();
            FillCurve(*other, keys);
            other->ShareIdenticalAttributes(0, oldCount - 1);
            FbxOwned<KFCurve> target = KFCurve::Create();
            target->CopyFrom(*other, true);
            // Counts the keys of both curves, as the copy shares the attributes: 1 + 1 for two old
            // keys, 3 + 3 for six or a hundred.
            const int32_t sharedCount = other->KeyRecordAt(0).attribute->referenceCount;

            RecordFile f(path, width);
            ASSERT_TRUE(f.ok);
            ASSERT_TRUE(target->Retrieve(f.file, false, false));
            EXPECT_EQ(f.status.Code(), fresh.status.Code());
            ASSERT_EQ(target->CountKeys(), expected->CountKeys());
            for (int32_t i = 0; i < target->CountKeys(); ++i) {
                EXPECT_EQ(target->GetKeyTime(i).Ticks(), expected->GetKeyTime(i).Ticks()) << i;
                EXPECT_EQ(target->GetKeyValue(i), expected->GetKeyValue(i)) << i;
                EXPECT_EQ(target->KeyAttributeOrDefault(i).flags, expected->KeyAttributeOrDefault(i).flags)
                    << i;
                EXPECT_EQ(target->KeyDataValue(i, 0), expected->KeyDataValue(i, 0)) << i;
            }
            // No slot past the count keeps a reference.
            for (int32_t i = target->CountKeys(); i < oldCount; ++i) {
                EXPECT_EQ(target->KeyRecordAt(i).attribute, nullptr) << i;
            }
            // The target has given back exactly its half. A larger count would be a leak, a
            // smaller one a reference released twice, which would free an attribute the other
            // curve still uses.
            EXPECT_EQ(other->KeyRecordAt(0).attribute->referenceCount, sharedCount / 2);
            // The last user key of the other curve must be untouched: for 100 keys that is key 49
            // with slope 16.
            EXPECT_EQ(other->KeyDataValue(oldCount / 2 - 1, 0), static_cast<float>((oldCount / 2 - 1) / 3));
        }
    }
    // The starting count was taken before this curve was built, so it has to go before the
    // comparison.
    mixed.reset();
    EXPECT_EQ(LiveAttributes(), attributes);
}

// Memory running out anywhere in a read, the failing allocation swept over all of
// it, takes no attribute for good: whatever the read held goes back to the pool, on
// a new curve and on one whose keys the read overwrites.
TEST_F(KFCurveFileFieldsTest, RunningOutOfMemoryMidReadKeepsNoAttribute) {
    FbxOwned<KFCurve> mixed = KFCurve::Create();
    FillMixedCurve(*mixed);
    // Taken after the mixed curve is built, so the attributes it keeps alive for the whole test
    // are part of the expected count.
    const int64_t attributes = LiveAttributes();
    for (const bool binary : {true, false}) {
        const std::string path = WriteCurveFile(*mixed, binary, 7400, 4009, false,
                                                binary ? "short_of_memory.fbx" : "short_of_memory_a.fbx");
        for (const bool overwrite : {false, true}) {
            bool completed = false;
            int failures = 0;
            // Each round allows one allocation more, so the failure moves through the read step by
            // step until a read succeeds. The bound of 10000 only keeps a read that never succeeds
            // from looping forever.
            for (int allowed = 0; !completed && allowed < 10000; ++allowed) {
                RecordFile f(path, FbxRecordWidth::eNarrow);
                ASSERT_TRUE(f.ok);
                FbxOwned<KFCurve> target = KFCurve::Create();
                // The copied keys share their attributes with the mixed curve, so a reference
                // released once too often would hurt a curve that is still in use.
                if (overwrite) target->CopyFrom(*mixed, true);
                try {
                    // The limit starts after the file is open and the target built, so only
                    // allocations of the read can fail. It ends with the try block, also when an
                    // exception leaves it, so the handler and the checks can allocate again.
                    const testing::FbxAllocationLimit limit(allowed);
                    EXPECT_TRUE(target->Retrieve(f.file, false, false));
                    completed = true;
                } catch (const std::bad_alloc&) {
                    ++failures;
                }
                // After a successful read the target rightly holds attributes, and after a failed
                // one perhaps some of its keys; both must be released before counting.
                target.reset();
                EXPECT_EQ(LiveAttributes(), attributes) << (binary ? "binary" : "text") << ", overwrite "
                                                        << overwrite << ", " << allowed << " allowed";
            }
            // Without these two checks the test could pass with no read ever finishing, or with
            // the limit hardly ever striking.
            EXPECT_TRUE(completed);
            EXPECT_GT(failures, 5);
        }
    }
}

TEST_F(KFCurveFileFieldsTest, LongCommentsAreSplitIntoLines) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    std::vector<KeySpec> keys;
    // Each key has its own slope, so no two attributes are equal and the flags comment needs 300
    // entries. At 18 characters for "Cubic|TangeantUser" plus a separator that is about 6000
    // characters, far beyond the 2100 allowed for a line.
    for (int32_t i = 0; i < 300; ++i) keys.push_back({i * 1.0, 0.0f, kUser, static_cast<float>(i), 0.0f});
    FillCurve(*curve, keys);
    const std::string path = WriteCurveFile(*curve, false, 7400, 4009, false, "long.fbx");
    std::ifstream in(path);
    std::string line;
    int32_t flagLines = 0;
    while (std::getline(in, line)) {
        EXPECT_LE(line.size(), 2100u);
        if (line.find("TangeantUser") != std::string::npos) ++flagLines;
    }
    EXPECT_GT(flagLines, 1);
    // Reads the file back to show that the split comment lines do not disturb the data: all 300
    // keys return, and the last one still has its slope of 299.
    RecordFile f(path, FbxRecordWidth::eNarrow);
    FbxOwned<KFCurve> back = KFCurve::RetrieveNew(f.file, false, false);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->CountKeys(), 300);
    EXPECT_EQ(back->KeyDataValue(299, 0), 299.0f);
}

}  // namespace
}  // namespace vuvuvu
