/*
 * Checks the texts and paths that an opened field file derives from its creation time and its
 * location on disk. Time fields are first formatted straight from integers, then read back from a
 * fixture that stores the same moment. The path tests copy that fixture into a temporary folder,
 * because the expected results depend on where the opened file lies. The last test opens the same
 * bytes from memory, where there is no location to build on.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FbxFixtures.h"
#include "FbxMediaFixtures.h"
#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/FbxMemoryFile.h"
#include "vuvuvu/fieldfile/internal/FbxSectionIdentity.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using testing::Contents;
using testing::FixtureFolder;
using testing::MediaFixture;
using testing_support::TempFolder;

TEST(FbxFieldFilePathsTest, TimeTextsClampEveryField) {
    struct Case {
        int32_t time[7];
        const char* creation;
        const char* compact;  // hundredths, second, minute, hour, day, month, year
    };
    // The input runs from year down to milliseconds. A negative field counts by its size, so
    // minute -5 gives 05; then it is held to its range, so month 0 becomes 01 and hour 24 becomes
    // 23. INT32_MIN has no positive int32_t counterpart, yet must still end at the upper bound.
    // The compact text keeps only hundredths: 123 ms gives 12, and 9 ms gives 00.
    const Case cases[] = {
        {{2024, 5, 1, 12, 30, 45, 123}, "2024-05-01 12:30:45:123", "1245301201052024"},
        {{2024, 0, 0, 0, -5, 0, 0}, "2024-01-01 00:05:00:000", "0000050001012024"},
        {{12345, 13, 32, 24, 60, 60, 1000}, "9999-12-31 23:59:59:999", "9959592331129999"},
        {{-7, -3, -2, -1, -1, -1, -9}, "0007-03-02 01:01:01:009", "0001010102030007"},
        {{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
         "9999-12-31 23:59:59:999",
         "9959592331129999"},
    };
    for (const Case& c : cases) {
        // Both buffers hold exactly the text plus its terminating NUL, which EXPECT_STREQ needs to
        // find the end.
        char creation[FbxSectionIdentity::kCreationTimeChars + 1];
        char compact[FbxSectionIdentity::kBytes + 1];
        FbxSectionIdentity::CreationTimeText(c.time, creation);
        FbxSectionIdentity::CompactTimeText(c.time, compact);
        EXPECT_STREQ(creation, c.creation);
        EXPECT_STREQ(compact, c.compact);
    }
}

TEST(FbxFieldFilePathsTest, CreatorAndTimeTextsOfAnOpenedFile) {
    EXPECT_STREQ(FbxFieldFile::CreatorText(false).Text(), "VUV UVU/DAZ Ovavida version 2020.3.7");
    EXPECT_STREQ(FbxFieldFile::CreatorText(true).Text(), "VUV UVU/DAZ Ovavida version 2020.3.7 build=0");

    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eNarrow, status);
    file.SetVersion7Mode(true);
    // Before a file is opened the fields read as zero, but month and day still show 01, the lowest
    // value the format allows.
    EXPECT_STREQ(file.CreationTimeText().Text(), "0000-01-01 00:00:00:000");
    ASSERT_TRUE(file.OpenProject(MediaFixture("media_7400.fbx").c_str(), nullptr, true, true, nullptr))
        << status.MessageText();
    EXPECT_STREQ(file.CreationTimeText().Text(), "2024-05-01 12:30:45:123");
    EXPECT_STREQ(file.CompactTimeText().Text(), "1245301201052024");
}

// The names are as the file stores them, their backslashes separators; the file's
// own folder is a path of this system, where a backslash is a letter of a name.
TEST(FbxFieldFilePathsTest, PathsRelativeToTheFileFolder) {
    // The second name tells the two kinds of path apart: converting backslashes in the joined
    // path, rather than in the stored name alone, would turn "b\s" into "b/s" and miss the real
    // folder.
    for (const char* folder : {"sub", "b\\s"}) {
        SCOPED_TRACE(folder);
        TempFolder temp;
        fs::create_directories(temp.Path() / folder);
        const std::string root = temp.Path().string();
        const std::string here = root + "/" + folder;
        const std::string scene = here + "/scene.fbx";
        fs::copy_file(MediaFixture("media_7400.fbx"), scene);

        FbxErrorState status;
        FbxFieldFile file(FbxRecordWidth::eNarrow, status);
        file.SetVersion7Mode(true);
        ASSERT_TRUE(file.OpenProject(scene.c_str(), nullptr, true, true, nullptr)) << status.MessageText();
        EXPECT_EQ(std::string(file.Folder().Text()), here);
        EXPECT_EQ(std::string(file.ResolveRelativePath("tex/a.png").Text()), here + "/tex/a.png");
        EXPECT_EQ(std::string(file.ResolveRelativePath("tex\\a.png").Text()), here + "/tex/a.png");
        // "." and ".." steps are folded out of the result, whichever separator the name uses.
        EXPECT_EQ(std::string(file.ResolveRelativePath("./tex/../b.png").Text()), here + "/b.png");
        EXPECT_EQ(std::string(file.ResolveRelativePath(".\\tex\\..\\b.png").Text()), here + "/b.png");
        EXPECT_EQ(std::string(file.ResolveRelativePath("../c.png").Text()), root + "/c.png");
        EXPECT_EQ(std::string(file.ResolveRelativePath("..\\c.png").Text()), root + "/c.png");
        EXPECT_STREQ(file.ResolveRelativePath("/abs/d.png").Text(), "/abs/d.png");
        EXPECT_STREQ(file.ResolveRelativePath("\\abs\\d.png").Text(), "/abs/d.png");
        // A drive letter marks the name as absolute here too, so the file's folder is not put in
        // front; only the separators change.
        EXPECT_STREQ(file.ResolveRelativePath("C:\\abs\\d.png").Text(), "C:/abs/d.png");
        // The opposite direction. Neither target was created, so the answer does not depend on the
        // files existing.
        EXPECT_STREQ(file.RelativeToFileFolder((here + "/tex/a.png").c_str()).Text(), "tex/a.png");
        EXPECT_STREQ(file.RelativeToFileFolder((root + "/other/b.png").c_str()).Text(), "../other/b.png");
    }
}

TEST(FbxFieldFilePathsTest, FolderNamedAfterTheFile) {
    TempFolder temp;
    std::string root = temp.Path().string();
    std::string scene = root + "/scene.fbx";
    fs::copy_file(MediaFixture("media_7400.fbx"), scene);

    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eNarrow, status);
    file.SetVersion7Mode(true);
    ASSERT_TRUE(file.OpenProject(scene.c_str(), nullptr, true, true, nullptr)) << status.MessageText();
    // With false the folder is only looked up: an absent one gives an empty text and, as the code
    // check below shows, no error.
    EXPECT_STREQ(file.MakeFileFolder(false, ".fbm").Text(), "");
    EXPECT_FALSE(fs::exists(root + "/scene.fbm"));
    EXPECT_EQ(std::string(file.MakeFileFolder(true, ".fbm").Text()), root + "/scene.fbm/");
    EXPECT_TRUE(fs::is_directory(root + "/scene.fbm"));
    // The same lookup now succeeds because the call before it made the folder.
    EXPECT_EQ(std::string(file.MakeFileFolder(false, ".fbm").Text()), root + "/scene.fbm/");
    EXPECT_EQ(status.Code(), 0);

    // This lookup has no create flag; it stays empty until "scene.fbd" exists beside the file.
    EXPECT_STREQ(file.ProjectFolderPath().Text(), "");
    fs::create_directory(root + "/scene.fbd");
    EXPECT_EQ(std::string(file.ProjectFolderPath().Text()), root + "/scene.fbd/");

    // A folder that cannot be made is reported; the path comes back all the same.
    temp.Write("scene.blocked", "a file where the folder would go");
    // A returned path is therefore no proof that the folder exists; a caller that asks for
    // creation has to check the status.
    EXPECT_EQ(std::string(file.MakeFileFolder(true, ".blocked").Text()), root + "/scene.blocked/");
    EXPECT_EQ(status.Code(), eFbxUnknownError);
    EXPECT_EQ(std::string(status.MessageText()), "Unable to create directory '" + root + "/scene.blocked/'");
}

TEST(FbxFieldFilePathsTest, AFileWithoutAPathHasNoFolderOfItsOwn) {
    std::vector<unsigned char> bytes = testing::ReadWholeFile(MediaFixture("media_7400.fbx"));
    FbxMemoryFile memory(bytes.data(), int64_t(bytes.size()));
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eNarrow, status);
    file.SetVersion7Mode(true);
    ASSERT_TRUE(file.OpenFile(&memory, nullptr, true, true, nullptr)) << status.MessageText();
    // Even a request to create makes nothing without a path to name the folder after.
    EXPECT_STREQ(file.MakeFileFolder(true, ".fbm").Text(), "");
    // With no folder to join or compare with, names come back unchanged in both directions, and
    // this is not an error.
    EXPECT_STREQ(file.ResolveRelativePath("a.png").Text(), "a.png");
    EXPECT_STREQ(file.RelativeToFileFolder("x/a.png").Text(), "x/a.png");
    EXPECT_EQ(status.Code(), 0);
}

}  // namespace
}  // namespace vuvuvu
