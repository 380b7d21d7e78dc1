// The built tarvik program, run as a user runs it: its console lines, exit status
// and the files it leaves. Every failure prints its one line, ends with -1 (255
// to the shell) and writes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace {

constexpr int kFailed = kTarvikFailed;

using Lines = std::vector<std::string>;

// One run per case, each its own test: a run of the sanitized program takes about
// half a second.
struct ProgramCase {
    const char* label;
    std::vector<std::string> arguments;
    Lines lines;
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.label;
}

// A folder of inputs that cannot be converted; a run must leave exactly the files
// that were there before.
class TarvikRun : public ::testing::TestWithParam<ProgramCase> {
protected:
    void SetUp() override {
        const std::filesystem::path root = mFolder.Path();
        std::filesystem::create_directory(root / "folder.fbx");
        mFolder.Write("text.fbx", "this is no scene\n");
        mFolder.Write("empty.fbx", "");
        // Binary and text files cut in half, and text files cut after `cutAfter`, with
        // `then` added: a top-level name whose brace could stand on the next line.
        const struct {
            const char* fixture;
            const char* name;
            const char* cutAfter;
            const char* then;
        } cuts[] = {{"scene7_7400.fbx", "truncated.fbx", nullptr, ""},
                    {"converter7_ascii_7400.fbx", "truncated_text.fbx", nullptr, ""},
                    {"converter7_ascii_7400.fbx", "truncated_name.fbx", "\nConne", ""},
                    {"converter7_ascii_7400.fbx", "truncated_takes.fbx", "\nTakes:", "\n"}};
        for (const auto& cut : cuts) {
            const std::vector<unsigned char> scene =
                vuvuvu::testing::ReadWholeFile(vuvuvu::testing::FixturePath(cut.fixture));
            ASSERT_GT(scene.size(), 1000u);
            size_t at = scene.size() / 2;
            if (cut.cutAfter) {
                const std::string text(scene.begin(), scene.end());
                at = text.find(cut.cutAfter);
                ASSERT_NE(at, std::string::npos) << cut.cutAfter;
                at += std::string(cut.cutAfter).size();
            }
            std::vector<unsigned char> kept(scene.begin(), scene.begin() + static_cast<std::ptrdiff_t>(at));
            kept.insert(kept.end(), cut.then, cut.then + std::string(cut.then).size());
            vuvuvu::testing::WriteWholeFile((root / cut.name).string(), kept);
        }
        // A text file cut inside its header comment holds no statement; the earlier
        // run's outputs beside it stay.
        mFolder.Write("header_only.fbx", "; FBX 7.4.0 project file\n; -----");
        for (const char* output : {".bin", ".bin.txt", ".anm", ".anm.txt"})
            mFolder.Write(std::string("header_only.fbx") + output, "earlier run");
        std::filesystem::copy_file(vuvuvu::testing::FixturePath("enciphered_7400.fbx"), root / "locked.fbx");
        // Skinned scenes whose every compressed array fails to decode.
        for (const char* version : {"7500", "6100", "5800"}) {
            std::filesystem::copy_file(
                vuvuvu::testing::FixturePath("all_arrays_damaged_" + std::string(version) + ".fbx"),
                root / ("damaged" + std::string(version) + ".fbx"));
        }
        // Curves whose key flags lost their count: the read reports corrupted animation.
        std::filesystem::copy_file(vuvuvu::testing::FixturePath("converter7_keyflags_zeroed_7500.fbx"),
                                   root / "keyflags.fbx");
        // The same scene embedding two files, extracted before the read fails: into a
        // media folder of its own, and into one that was there with a file the run did
        // not make and one it writes again.
        for (const char* name : {"media.fbx", "media_kept.fbx"}) {
            std::filesystem::copy_file(
                vuvuvu::testing::FixturePath("converter7_keyflags_zeroed_media_7500.fbx"), root / name);
        }
        // A scene read whole, media and all, whose extraction fails.
        std::filesystem::copy_file(vuvuvu::testing::FixturePath("converter7_badmapping_media_7500.fbx"),
                                   root / "media_extract.fbx");
        std::filesystem::create_directory(root / "media_kept.fbm");
        mFolder.Write("media_kept.fbm/keep.txt", "not the run's");
        mFolder.Write("media_kept.fbm/skin.png", "an earlier picture");
        mBefore = FilesIn(root);
    }
    void TearDown() override { EXPECT_EQ(FilesIn(mFolder.Path()), mBefore); }

    vuvuvu::testing_support::TempFolder mFolder;
    std::set<std::string> mBefore;
};

TEST_P(TarvikRun, PrintsItsLinesAndFails) {
    const ProgramRun run = RunTarvik(mFolder.Path(), GetParam().arguments);
    EXPECT_EQ(run.lines, GetParam().lines);
    EXPECT_EQ(run.status, kFailed);
    EXPECT_EQ(run.errors, "");
}

// Options are compared whole and case-sensitively; the lines of the given ones
// come once each, after every unknown one.
INSTANTIATE_TEST_SUITE_P(
    Options, TarvikRun,
    ::testing::Values(
        ProgramCase{"path only", {"scene.fbx"}, {"scene.fbx Are Not Found."}},
        ProgramCase{"other case, longer text, empty",
                    {"scene.fbx", "--UEMODEL", "--uemodel=1", "--rootnomovex", ""},
                    {"Invalid Option [--UEMODEL].", "Invalid Option [--uemodel=1].",
                     "Invalid Option [--rootnomovex].", "Invalid Option [].", "scene.fbx Are Not Found."}},
        ProgramCase{"repeated, either order",
                    {"scene.fbx", "--rootnomove", "--uemodel", "--uemodel", "-x", "--rootnomove"},
                    {"Invalid Option [-x].", "Enable UEModel Option.", "Enable Root NoMove Option.",
                     "scene.fbx Are Not Found."}},
        ProgramCase{"option first is the path",
                    {"--uemodel", "scene.fbx"},
                    {"Invalid Option [scene.fbx].", "--uemodel Are Not Found."}},
        ProgramCase{"no argument", {}, {"Usage: tarvik <file.fbx> [--uemodel] [--rootnomove]"}}));

INSTANTIATE_TEST_SUITE_P(
    PathsThatNameNothing, TarvikRun,
    ::testing::Values(
        ProgramCase{"missing file", {"absent.fbx"}, {"absent.fbx Are Not Found."}},
        ProgramCase{"missing folder on the way", {"absent/scene.fbx"}, {"absent/scene.fbx Are Not Found."}},
        ProgramCase{"a file on the way", {"text.fbx/scene.fbx"}, {"text.fbx/scene.fbx Are Not Found."}},
        ProgramCase{"name too long", {std::string(5000, 'n')}, {std::string(5000, 'n') + " Are Not Found."}},
        ProgramCase{"empty path", {""}, {" Are Not Found."}}));

INSTANTIATE_TEST_SUITE_P(
    InputsTheImporterRefuses, TarvikRun,
    ::testing::Values(
        ProgramCase{"folder", {"folder.fbx"}, {"Failed Import folder.fbx: Is a directory"}},
        ProgramCase{
            "not a scene",
            {"text.fbx"},
            {"Failed Import text.fbx: not an FBX file (no FBX reader here takes its header or version)"}},
        ProgramCase{"empty file", {"empty.fbx"}, {"Failed Import empty.fbx: not an FBX file (it is empty)"}},
        // The password is asked for only when the content is read.
        ProgramCase{
            "wrong password", {"locked.fbx"}, {"Start Import locked.fbx", "Failed Import locked.fbx"}},
        // Converting what is left would write a model without the lost arrays.
        ProgramCase{"FBX 7 arrays that do not decode",
                    {"damaged7500.fbx"},
                    {"Start Import damaged7500.fbx", "Failed Import damaged7500.fbx"}},
        ProgramCase{"FBX 6 arrays that do not decode",
                    {"damaged6100.fbx"},
                    {"Start Import damaged6100.fbx", "Failed Import damaged6100.fbx"}},
        ProgramCase{"FBX 5 arrays that do not decode",
                    {"damaged5800.fbx"},
                    {"Start Import damaged5800.fbx", "Failed Import damaged5800.fbx"}},
        // An error the read records and reads on from fails the import.
        ProgramCase{"key flags of no count",
                    {"keyflags.fbx"},
                    {"Start Import keyflags.fbx", "Failed Import keyflags.fbx"}},
        // What the failed read extracted goes; what was there stays.
        ProgramCase{"media extracted into a new folder",
                    {"media.fbx"},
                    {"Start Import media.fbx", "Failed Import media.fbx"}},
        ProgramCase{"media extracted into a folder that was there",
                    {"media_kept.fbx"},
                    {"Start Import media_kept.fbx", "Failed Import media_kept.fbx"}},
        ProgramCase{"media extracted by a read whose extraction fails",
                    {"media_extract.fbx"},
                    {"Start Import media_extract.fbx",
                     "Failed Extract media_extract.fbx: normals: mapping mode not supported"}},
        ProgramCase{"only a header comment",
                    {"header_only.fbx"},
                    {"Start Import header_only.fbx",
                     "Failed Import header_only.fbx: the file ends at byte 32, before its first record"}}));

// Each says where the file ends: its size, and what the cut fell in.
TEST_F(TarvikRun, ATruncatedFileFailsWhereverTheCutFalls) {
    const struct {
        const char* name;
        const char* where;
    } cuts[] = {
        {"truncated.fbx", ", inside the record \"Objects\" at byte "},
        {"truncated_text.fbx", ", inside the block opened at byte "},
        {"truncated_name.fbx", ", inside a record whose values go on"},
        {"truncated_takes.fbx", ", inside a record whose values go on"},
    };
    for (const auto& cut : cuts) {
        const std::string name = cut.name;
        const ProgramRun run = RunTarvik(mFolder.Path(), {name});
        ASSERT_FALSE(run.lines.empty()) << name;
        const std::string ends = "Failed Import " + name + ": the file ends at byte " +
                                 std::to_string(std::filesystem::file_size(mFolder.Path() / name)) +
                                 cut.where;
        EXPECT_TRUE(run.lines.back().starts_with(ends)) << run.lines.back();
        EXPECT_EQ(run.status, kFailed) << name;
        EXPECT_EQ(run.errors, "") << name;
    }
}

}  // namespace
}  // namespace tarvik::testing
