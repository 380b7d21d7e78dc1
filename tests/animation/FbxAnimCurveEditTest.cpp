/*
 * Edits animation curves key by key and reads each change back, then sends one curve through a
 * file. Every test starts from an empty curve and adds its own keys, so the expected indexes and
 * counts follow from the calls above them. The last test writes with one FbxFieldFile, closes it,
 * and reads the same path with a second one into a new curve.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/animation/kfcurve/KFCurveTestSupport.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu::testing {
namespace {

class AnimCurveEditTest : public KFCurveTest {
protected:
    FbxAnimCurve* NewCurve() { return FbxAnimCurve::Create(mManager, "c"); }
};

TEST_F(AnimCurveEditTest, AddingInsertingAndRemovingKeys) {
    FbxAnimCurve* curve = NewCurve();
    EXPECT_EQ(curve->AddCurveKey(FbxTimeValue(0), nullptr), -1);
    FbxAnimCurveKey key(FbxTimeValue(Ticks(9)), 2.0f);
    // The time argument wins over the key's own.
    EXPECT_EQ(curve->AddCurveKey(FbxTimeValue(Ticks(1)), &key), 0);
    EXPECT_EQ(curve->KeyTime(0).Ticks(), Ticks(1));
    EXPECT_EQ(curve->AddKeyAtTime(FbxTimeValue(Ticks(3))), 1);
    EXPECT_EQ(curve->KeyValue(1), 0.0f);
    EXPECT_EQ(curve->KeyTangentMode(1, true), 0x2100);
    key.Set(FbxTimeValue(0), 5.0f);
    EXPECT_EQ(curve->AddCurveKey(FbxTimeValue(Ticks(1)), &key), 0);  // replaces the key there
    // The key at 1 s took the value 5 in place of 2 and no third key appeared, though the key
    // passed in now carries time 0.
    EXPECT_EQ(curve->KeyCount(), 2);
    EXPECT_EQ(curve->KeyValue(0), 5.0f);
    // Taken before the insertion, since InsertKey must add a key without moving the curve: the
    // value at 2 s, between the keys at 1 s and 3 s, has to stay the same.
    const float before = curve->Evaluate(FbxTimeValue(Ticks(2)));
    EXPECT_EQ(curve->InsertKey(FbxTimeValue(Ticks(2))), 1);
    EXPECT_EQ(curve->KeyCount(), 3);
    EXPECT_NEAR(curve->Evaluate(FbxTimeValue(Ticks(2))), before, 1e-5);
    EXPECT_TRUE(curve->RemoveKey(1));
    EXPECT_EQ(curve->KeyCount(), 2);
    // Both ends are included, so 0 to 1 removes two keys; the same call on the emptied curve
    // returns false.
    EXPECT_TRUE(curve->RemoveKeyRange(0, 1));
    EXPECT_EQ(curve->KeyCount(), 0);
    EXPECT_FALSE(curve->RemoveKeyRange(0, 1));
}

TEST_F(AnimCurveEditTest, ScalingAndSettingTangents) {
    FbxAnimCurve* curve = NewCurve();
    curve->SetKey(0, FbxTimeValue(0), 1.0f, eKFInterpolationCubic, eKFTangentUser, 2.0f, 2.0f);
    curve->SetKey(1, FbxTimeValue(Ticks(1)), 3.0f, eKFInterpolationCubic, eKFTangentUser, 2.0f, 2.0f);
    // Scaling the values alone turns 3 into 6 and leaves the derivative at 2; the later call with
    // 0.5 halves both, to 3 and 1.
    ASSERT_TRUE(curve->ScaleAllValues(2.0f));
    EXPECT_EQ(curve->KeyValue(1), 6.0f);
    EXPECT_EQ(curve->KeyRightDerivative(0), 2.0f);
    ASSERT_TRUE(curve->ScaleAllValuesAndTangents(0.5f));
    EXPECT_EQ(curve->KeyValue(1), 3.0f);
    EXPECT_EQ(curve->KeyRightDerivative(0), 1.0f);
    curve->SetKeyRightDerivative(0, 4.0f);
    EXPECT_EQ(curve->KeyRightDerivative(0), 4.0f);
    curve->SetKeyLeftDerivative(1, -4.0f);
    EXPECT_EQ(curve->KeyLeftDerivative(1), -4.0f);
    curve->SetKeyRightWeight(0, 0.5f);
    EXPECT_TRUE(curve->IsKeyRightWeighted(0));
    EXPECT_NEAR(curve->KeyRightWeight(0), 0.5f, 1e-4);
    curve->SetKeyLeftWeight(1, 0.25f);
    EXPECT_TRUE(curve->IsKeyLeftWeighted(1));
    EXPECT_NEAR(curve->KeyLeftWeight(1), 0.25f, 1e-4);
    // Bad indexes change nothing.
    curve->SetKeyRightDerivative(2, 9.0f);
    // With two keys only 0 and 1 are valid; 2, -1 and 5 try just past the end, below zero and
    // further out.
    curve->SetKeyRightWeight(-1, 0.9f);
    curve->SetKeyRightTangentRecord(5, KeyTangentRecord());
    EXPECT_EQ(curve->KeyCount(), 2);
}

TEST_F(AnimCurveEditTest, ExtrapolationIsPushedBeforeWritingAndPulledAfterReading) {
    FbxAnimCurve* curve = NewCurve();
    curve->SetKey(0, FbxTimeValue(0), 1.0f, eKFInterpolationLinear);
    curve->SetKey(1, FbxTimeValue(Ticks(1)), 2.0f, eKFInterpolationLinear);
    // Pre, post and count get different numbers, 2, 4 and 3, so a mix-up between them shows after
    // reading.
    curve->SetPreExtrapolation(2);
    curve->SetPostExtrapolation(4);
    curve->SetPostExtrapolationCount(3);
    FbxErrorState status;
    const std::string path = ScratchPath("anim_curve_extrapolation.fbx");
    {
        // The inner scope ends the writer before the reader opens the same path.
        FbxFieldFile file(FbxRecordWidth::eNarrow, status);
        file.SetVersion7Mode(true);
        ASSERT_TRUE(file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7400, true,
                                            false, nullptr));
        file.BeginWriteField("Curve");
        file.BeginWriteBlock();
        EXPECT_TRUE(curve->StoreToFile(file));
        file.EndWriteBlock();
        file.EndWriteField();
        ASSERT_TRUE(file.Close());
    }
    FbxAnimCurve* back = NewCurve();
    FbxFieldFile file(FbxRecordWidth::eNarrow, status);
    file.SetVersion7Mode(true);
    // Each step runs only if the one before it succeeded, and a failure ends the test before
    // RetrieveFromFile.
    ASSERT_TRUE(file.OpenFileForRead(path.c_str(), nullptr, false, true, nullptr) &&
                file.OpenReadField("Curve") && file.EnterReadBlock());
    EXPECT_TRUE(back->RetrieveFromFile(file));
    EXPECT_EQ(back->KeyCount(), 2);
    EXPECT_EQ(back->GetPreExtrapolation(), 2);
    EXPECT_EQ(back->GetPostExtrapolation(), 4);
    EXPECT_EQ(back->GetPostExtrapolationCount(), 3);
    // Handing the store out keeps what was read.
    EXPECT_EQ(back->GetKFCurve()->PostExtrapolation(), 4);
}

}  // namespace
}  // namespace vuvuvu::testing
