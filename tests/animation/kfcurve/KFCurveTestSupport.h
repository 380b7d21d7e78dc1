#pragma once
// Curves built key by key for the store's tests, and the fixture that gives each
// test clean process-wide pools.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyPools.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu::testing {

constexpr uint32_t kAutoFlags = 0x2108;  // cubic, auto, time-independent
constexpr uint32_t kThirdWeights = 3333u | 3333u << 16;
constexpr uint32_t kUser = 0x408;       // cubic, user
constexpr uint32_t kUserBreak = 0xC08;  // cubic, user with break
constexpr uint32_t kLinear = 0x4;
constexpr uint32_t kConstant = 0x2;

struct KeySpec {
    double seconds;
    float value;
    uint32_t flags = kAutoFlags;
    float data0 = 0.0f;
    float data1 = 0.0f;
    uint32_t weightWord = kThirdWeights;
    uint32_t velocityWord = 0;
};

inline int64_t Ticks(double seconds) {
    return std::llround(seconds * 141120000.0);
}

inline KFCurveKeyAttributeContents ContentsOf(const KeySpec& key) {
    return {key.flags, key.data0, key.data1, key.weightWord, key.velocityWord};
}

// Replaces the curve's keys with these, in order.
template <typename Keys>
void FillCurve(KFCurve& curve, const Keys& keys) {
    int32_t count = 0;
    for (const KeySpec& key : keys) {
        (void)key;
        ++count;
    }
    ASSERT_TRUE(curve.ReserveKeys(count, true));
    int32_t i = 0;
    for (const KeySpec& key : keys) {
        ASSERT_TRUE(curve.FillKey(i, FbxTimeValue(Ticks(key.seconds)), key.value));
        ASSERT_TRUE(curve.KeySetAttribute(i, ContentsOf(key)));
        ++i;
    }
    ASSERT_EQ(curve.CountKeys(), count);
}

inline void FillCurve(KFCurve& curve, std::initializer_list<KeySpec> keys) {
    FillCurve<std::initializer_list<KeySpec>>(curve, keys);
}

// Each test runs inside one object manager, whose start-up makes pools holding
// nothing but the default attribute and one spare block and whose shut-down
// releases them, so a key still held shows as a leak.
inline FbxTimeValue At(double seconds) {
    return FbxTimeValue(Ticks(seconds));
}

inline std::vector<int64_t> KeyTimes(const KFCurve& curve) {
    std::vector<int64_t> times;
    for (int32_t k = 0; k < curve.CountKeys(); ++k) times.push_back(curve.GetKeyTime(k).Ticks());
    return times;
}

inline std::vector<int64_t> TimesAt(std::initializer_list<double> seconds) {
    std::vector<int64_t> times;
    for (double s : seconds) times.push_back(Ticks(s));
    return times;
}

// Keys of every channel at 0, 1, 2 and 3 s: those of kfchannel_expected.py.
constexpr double kKeyAngles[4][3] = {{0, 0, 0}, {30, 60, 10}, {90, 20, -40}, {120, 45, 30}};

class KFCurveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FbxObjectManager::LiveCount(), 0);
        mManager = FbxObjectManager::Create();
    }
    void TearDown() override { mManager->Destroy(); }

    static int64_t LiveAttributes() { return KFCurveKeyAttributePool::Get().LiveCount(); }

    FbxObjectManager* mManager = nullptr;
};

}  // namespace vuvuvu::testing
