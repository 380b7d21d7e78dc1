// The built tarvik on a face rig: no output holds a blend shape, so a face whose
// shapes, held, would take more than its file allows converts all the same, to the
// very files of the same face without shapes, in each form a reader takes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/ExtractionTestSupport.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace {

using extraction_test::ReadFileBytes;

// fbxhostile.py --faces: each face beside its twin without shapes, written once per
// test program.
const std::filesystem::path& FacesFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path written = vuvuvu::testing::ScratchPath("faces");
        EXPECT_TRUE(WriteFixtureScenes(written, "fbxhostile.py", "--faces"));
        return written;
    }();
    return folder;
}

struct FaceForm {
    const char* label;
    const char* fixture;
};

void PrintTo(const FaceForm& form, std::ostream* out) {
    *out << form.label;
}

class TarvikFaceShapes : public ::testing::TestWithParam<FaceForm> {
protected:
    // Converts the fixture as "face.fbx" in a folder of its own; the outputs stay there.
    ProgramRun Convert(const std::string& fixture, const std::string& folderName) {
        const std::filesystem::path folder = mFolder.Path() / folderName;
        std::filesystem::create_directory(folder);
        std::filesystem::copy_file(FacesFolder() / fixture, folder / "face.fbx");
        return RunTarvik(folder, {"face.fbx"});
    }

    vuvuvu::testing_support::TempFolder mFolder;
};

TEST_P(TarvikFaceShapes, ConvertsToTheFilesOfTheFaceWithoutShapes) {
    const FaceForm& form = GetParam();
    const ProgramRun plain = Convert(std::string("noshapes_") + form.fixture, "plain");
    const ProgramRun shaped = Convert(form.fixture, "shaped");
    ASSERT_EQ(plain.status, 0) << plain.errors;
    EXPECT_EQ(shaped.status, 0) << shaped.errors;
    EXPECT_EQ(shaped.errors, "");
    EXPECT_EQ(shaped.lines, plain.lines);
    const std::set<std::string> files = {"face.fbx", "face.fbx.bin", "face.fbx.bin.txt"};
    EXPECT_EQ(FilesIn(mFolder.Path() / "shaped"), files);
    for (const char* output : {"face.fbx.bin", "face.fbx.bin.txt"}) {
        SCOPED_TRACE(output);
        const std::vector<unsigned char> expected =
            ReadFileBytes((mFolder.Path() / "plain" / output).string());
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(ReadFileBytes((mFolder.Path() / "shaped" / output).string()) == expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, TarvikFaceShapes,
                         ::testing::Values(FaceForm{"FBX 7.4 binary", "face_7400.fbx"},
                                           FaceForm{"FBX 7.4 text", "face_ascii_7400.fbx"},
                                           FaceForm{"FBX 6.1 binary", "face_6100.fbx"},
                                           FaceForm{"FBX 5.8 binary", "face_5800.fbx"}));

}  // namespace
}  // namespace tarvik::testing
