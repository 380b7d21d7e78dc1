// The field file finds its media folder through the registry of reference paths.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/fieldfile/FbxMediaFixtures.h"
#include "tests/support/FbxPermissionBitsBind.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

TEST(FbxRefPathRegistryMediaTest, FieldFileMediaFolderComesFromTheRegisteredProjects) {
    const std::string fixture = testing::MediaFixture("media_7400.fbx");
    testing_support::TempFolder temp;
    const std::string root = FbxFilePath::Normalise(temp.Path().string().c_str()).Text();
    fs::create_directories(temp.Path() / "in");
    const std::string scene = root + "/in/scene.fbx";
    fs::copy_file(fixture, scene);

    FbxRefPathRegistry registry;
    registry.AddNamedPath("EmbeddedFileProject", (root + "/project/").c_str());
    registry.AddNamedPath("TemporaryFileProject", (root + "/temporary").c_str());
    // The media folder the scene gets, made on the way; empty when the scene would not open.
    const auto openedMediaFolder = [&]() -> std::string {
        FbxErrorState status;
        FbxFieldFile file(FbxRecordWidth::eNarrow, status);
        file.SetVersion7Mode(true);
        file.SetReadContext(&registry);
        const bool opened = file.OpenProject(scene.c_str(), nullptr, true, true, nullptr);
        EXPECT_TRUE(opened) << status.MessageText();
        return opened ? file.MediaFolder(true).Text() : std::string();
    };
    {
        const std::string media = openedMediaFolder();
        ASSERT_FALSE(media.empty());
        EXPECT_EQ(media.rfind(root + "/project/", 0), 0u) << media;
        EXPECT_EQ(media.substr(media.size() - 11), "/scene.fbm/") << media;
        EXPECT_TRUE(fs::is_directory(media));
    }
    // A project folder that cannot be made, nor the one beside the scene (in a folder
    // the user may not write), hands over to the temporary project.
    temp.Write("blocked", "a file");
    registry.AddNamedPath("EmbeddedFileProject", (root + "/blocked").c_str());
    fs::permissions(temp.Path() / "in", fs::perms(0555));
    {
        std::string media;
        {
            const testing::PermissionBitsBind bind;
            media = openedMediaFolder();
        }
        fs::permissions(temp.Path() / "in", fs::perms(0755));
        ASSERT_FALSE(media.empty());
        EXPECT_EQ(media.rfind(root + "/temporary/", 0), 0u) << media;
        EXPECT_TRUE(fs::is_directory(media));
    }
}

}  // namespace
}  // namespace vuvuvu
