/*
 * Reads camera and IK effector records from small scene fixtures and checks what arrives in memory
 * and on disk. The precompute tests clear the media folder, open and read the fixture through the
 * shared reader, then list the folder and its surroundings, so their results rest on real files
 * left by that read. The effector test looks at the properties of a marker read from a record,
 * then calls the attribute reader directly with a deliberately damaged reference. Clearing has to
 * come before the read, since a leftover from an earlier run would look like a fresh result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxCameraStereo.h"
#include "vuvuvu/scenegraph/FbxMarker.h"

namespace vuvuvu::fbx7_camera_extras_test {

using testing::FixturePath;
using testing::kSceneForms;

class FbxCameraExtrasReadTest : public testing::FbxReaderV7Test {
protected:
    // The fixture's media folder, emptied so that each form writes its own.
    std::filesystem::path FreshMediaFolder(const std::string& fixture) {
        // The stem drops just the last extension, so camera_extras7_7400.fbx gives
        // camera_extras7_7400.fbm in the same directory. Removing a folder that does not exist is
        // no error.
        const std::filesystem::path path(FixturePath(fixture));
        const std::filesystem::path media = path.parent_path() / (path.stem().string() + ".fbm");
        std::filesystem::remove_all(media);
        return media;
    }

    // A folder that was never made gives an empty list, so callers need no check of their own.
    // Directory iteration has no fixed order, hence the sort before the list is compared as a
    // whole.
    static std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
        std::vector<std::string> files;
        if (!std::filesystem::exists(folder)) return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder).string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

// Named files are written by their file names, inside the media folder whatever
// their folders say; a camera without a name writes nothing.
TEST_F(FbxCameraExtrasReadTest, StereoPrecomputedFilesLandInTheMediaFolderOnly) {
    for (const char* form : kSceneForms) {
        Renew();
        SCOPED_TRACE(form);
        const std::string fixture = std::string("camera_extras7") + form;
        const std::filesystem::path media = FreshMediaFolder(fixture);
        const std::filesystem::path outside = std::filesystem::path(FixturePath(fixture)).parent_path();
        // Without this check a stray file from elsewhere would make the later checks outside the
        // media folder fail for the wrong reason.
        ASSERT_FALSE(std::filesystem::exists(outside / "climb_precomp.txt"));
        ASSERT_TRUE(OpenSection(fixture));
        ASSERT_TRUE(ReadObjects());

        ASSERT_NE(dynamic_cast<FbxCameraStereo*>(mReader->FindObjectById(500)), nullptr);
        EXPECT_EQ(FilesBelow(media), (std::vector<std::string>{"climb_precomp.txt", "rig_precomp.txt"}));
        std::ifstream written(media / "rig_precomp.txt", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 32u);
        // The cast matters from k = 18 on, where the expected value is 129 and a signed char would
        // read as negative. The last byte, k = 31, is 220, so the modulo never wraps within these
        // 32 bytes.
        for (size_t k = 0; k < bytes.size(); ++k) EXPECT_EQ(uint8_t(bytes[k]), (k * 7 + 3) % 256) << k;
        EXPECT_FALSE(std::filesystem::exists(outside / "climb_precomp.txt"));
        EXPECT_FALSE(std::filesystem::exists(outside.parent_path() / "climb_precomp.txt"));
        std::filesystem::remove_all(media);
    }
}

TEST_F(FbxCameraExtrasReadTest, ExtractionSwitchedOffWritesNoPrecomputedFile) {
    const std::string fixture = "camera_extras7_7400.fbx";
    const std::filesystem::path media = FreshMediaFolder(fixture);
    // Set before the file is opened, so that the whole read runs with the option off.
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", false);
    ASSERT_TRUE(OpenSection(fixture));
    ASSERT_TRUE(ReadObjects());
    // The camera must still be read; otherwise a read that skipped it would also leave no files
    // and the test would prove nothing.
    ASSERT_NE(mReader->FindObjectById(500), nullptr);
    EXPECT_FALSE(std::filesystem::exists(media));
}

// The four IK properties, with their data types and animatable, whether the record
// names them or not, and also when the effector read was already missing one.
TEST_F(FbxCameraExtrasReadTest, IKEffectorsEndWithAllFourProperties) {
    struct IKProperty {
        const char* name;
        const FbxDataTypeRef* type;
        double value;  // from the record, else 0
    };
    const IKProperty kProperties[] = {{"IK Reach Translation", &FbxIKReachTranslationDataType, 0.5},
                                      {"IK Reach Rotation", &FbxIKReachRotationDataType, 0.0},
                                      {"IK Pull", &FbxNumberDataType, 0.25},
                                      {"IK Pull Hips", &FbxNumberDataType, 0.0}};
    // The assertion on a missing property returns from this lambda, not from the test. With
    // fromRecord false even IK Reach Translation and IK Pull must read 0, though the table gives
    // them 0.5 and 0.25.
    const auto expectAll = [&](const FbxMarker& marker, bool fromRecord) {
        EXPECT_EQ(marker.GetType(), FbxMarker::eEffectorIK);
        for (const IKProperty& ik : kProperties) {
            SCOPED_TRACE(ik.name);
            const FbxPropertyRef property =
                marker.RootProperty().FindChildByName(ik.name, FbxNameMatch::eExact);
            ASSERT_TRUE(property.IsValid());
            EXPECT_TRUE(property.GetDataType() == *ik.type);
            EXPECT_TRUE(property.TestFlag(eFbxPropertyAnimatable));
            // Exact comparison is fine here, since 0.5, 0.25 and 0 have exact binary forms.
            EXPECT_EQ(property.GetDouble(), fromRecord ? ik.value : 0.0);
        }
    };
    for (const char* form : kSceneForms) {
        Renew();
        SCOPED_TRACE(form);
        ASSERT_TRUE(OpenSection(std::string("camera_extras7") + form));
        ASSERT_TRUE(ReadObjects());
        const auto* marker = dynamic_cast<const FbxMarker*>(mReader->FindObjectById(503));
        ASSERT_NE(marker, nullptr);
        expectAll(*marker, true);
    }

    // An instance of a referenced effector keeps its kind, so nothing would remake
    // the property that the referenced one lost.
    Renew();
    ASSERT_TRUE(OpenSection("camera_extras7_7400.fbx"));
    FbxMarker* referenced = FbxMarker::Create(mManager, "Referenced");
    // The kind is set first so that IK Pull is there to be destroyed; the assertion after the
    // removal confirms that the reference really lacks it.
    referenced->SetType(FbxMarker::eEffectorIK);
    referenced->RootProperty().FindChildByName("IK Pull", FbxNameMatch::eExact).DisconnectAllAndDestroy();
    ASSERT_FALSE(referenced->RootProperty().FindChildByName("IK Pull", FbxNameMatch::eExact).IsValid());
    FbxObject* read =
        mReader->ReadNodeAttribute(FbxCharString("IKEffector"), FbxCharString("Copy"), 900, referenced);
    auto* copy = dynamic_cast<FbxMarker*>(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, referenced);
    // The new marker comes from the reference and not from a record with values, so each of the
    // four properties must exist and read 0.
    expectAll(*copy, false);
}

}  // namespace vuvuvu::fbx7_camera_extras_test
