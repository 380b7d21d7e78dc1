#include <gtest/gtest.h>

#include <string>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu::fbx7_producer_cameras_test {

using testing::FixturePath;
using testing::kSceneForms;

class FbxProducerCameraReadTest : public testing::FbxReaderV7Test {
protected:
    bool ReadScene(const std::string& fixture) {
        mImporter->SetIOSettings(mSettings);
        mReader = FbxMakeOwned<FbxFileReaderV7>(*mManager, *mImporter, 0, mImporter->GetStatus());
        if (!mReader->FileOpenWithFlags(FixturePath(fixture).c_str(), eFbxOpenPlain)) return false;
        return mReader->GetReadOptions(true) && mReader->Read(mScene);
    }
};

// Parentless nodes named like a producer camera are looked for among the nodes the
// file's "Model" records made, by name and then in file order: the last of them is
// the one the scene's producer camera takes, and all of them go. A node with a
// parent stays whatever its name.
TEST_F(FbxProducerCameraReadTest, TheLastParentlessNodeOfAProducerNameWins) {
    constexpr int kRepeats = 40;
    for (const char* form : kSceneForms) {
        Renew();
        SCOPED_TRACE(form);
        ASSERT_TRUE(ReadScene(std::string("producer_repeats7") + form)) << Status().MessageText();
        const FbxSceneCameraSettings* cameras = mScene->GetCameraSettings();
        ASSERT_NE(cameras, nullptr);
        double position[3] = {};
        ASSERT_TRUE(
            cameras->GetProducerPerspective()->Position.GetValueTyped(position, FbxValueType::Vector));
        EXPECT_EQ(position[0], double(kRepeats - 1));
        for (int k = 0; k < kRepeats; ++k) EXPECT_EQ(mReader->FindObjectById(700 + 2 * k), nullptr) << k;
        EXPECT_NE(mReader->FindObjectById(800), nullptr);
    }
}

}  // namespace vuvuvu::fbx7_producer_cameras_test
