// The built tarvik on whole FBX 7 and FBX 6 scenes from the fixture writers
// (tests/fixtures/fbxconverter.py, fbxconverter6.py); the first also writes the files tarvik must
// produce, worked out from the file format and the converter's rules alone. A run
// goes through the reader, the material split, the triangulation, every extraction
// step and both writers; the outputs are compared byte for byte, except the sampled
// animation, whose sines and curve arithmetic may differ in the last places.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes ExpectedFile(const std::string& name) {
    return vuvuvu::testing::ReadWholeFile(vuvuvu::testing::FixturePath(name));
}

std::vector<std::string> ExpectedLines(const std::string& name) {
    const Bytes text = ExpectedFile(name);
    std::istringstream stream(std::string(text.begin(), text.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

uint32_t WordAt(const Bytes& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The animation file: the counts exactly, each matrix element within a few units of
// the last place (a millionth of the value, or of 1 near 0).
::testing::AssertionResult SameAnimation(const Bytes& actual, const Bytes& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size();
    if (expected.size() < 8) return ::testing::AssertionFailure() << "the expected file is cut";
    const uint32_t frames = WordAt(expected, 0);
    size_t at = 0;
    auto sameWord = [&](const char* what) {
        if (WordAt(actual, at) == WordAt(expected, at)) return true;
        ADD_FAILURE() << what << " at byte " << at << ": " << WordAt(actual, at) << " instead of "
                      << WordAt(expected, at);
        return false;
    };
    if (!sameWord("frame count")) return ::testing::AssertionFailure();
    at = 4;
    if (!sameWord("track count")) return ::testing::AssertionFailure();
    for (at = 8; at < expected.size();) {
        if (!sameWord("matrix count")) return ::testing::AssertionFailure();
        at += 4;
        for (uint32_t k = 0; k < frames * 16 && at < expected.size(); ++k, at += 4) {
            float a, b;
            std::memcpy(&a, &actual[at], 4);
            std::memcpy(&b, &expected[at], 4);
            if (!(std::fabs(a - b) <= 1e-6f * std::fmax(1.0f, std::fabs(b))))
                return ::testing::AssertionFailure() << "element " << k % 16 << " of frame " << k / 16
                                                     << " (byte " << at << "): " << a << " instead of " << b;
        }
    }
    return ::testing::AssertionSuccess();
}

// Converts scene.fbx in the folder with the options and checks every console line
// and file against the expected files named `model` and `animation`.
void ExpectConversion(const std::filesystem::path& folder, const std::vector<std::string>& options,
                      const std::vector<std::string>& optionLines, const std::string& model,
                      const std::string& animation) {
    std::vector<std::string> arguments = {"scene.fbx"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProgramRun run = RunTarvik(folder, arguments);
    std::vector<std::string> lines = optionLines;
    lines.push_back("Start Import scene.fbx");
    for (const std::string& line : ExpectedLines("converter7.expected.import.txt")) lines.push_back(line);
    lines.insert(lines.end(),
                 {"Finish Import.", "Start Convert scene.fbx.bin", "Output Textfile.",
                  "Start Convert scene.fbx.anm", "Output Textfile.", "Finish Convert To BinaryFile."});
    EXPECT_EQ(run.lines, lines);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"scene.fbx", "scene.fbx.bin", "scene.fbx.bin.txt",
                                                      "scene.fbx.anm", "scene.fbx.anm.txt"}));
    auto output = [&](const std::string& name) {
        return vuvuvu::testing::ReadWholeFile((folder / name).string());
    };
    EXPECT_EQ(output("scene.fbx.bin"), ExpectedFile(model));
    EXPECT_EQ(output("scene.fbx.bin.txt"), ExpectedFile("converter7.expected.bin.txt"));
    EXPECT_TRUE(SameAnimation(output("scene.fbx.anm"), ExpectedFile(animation)));
    EXPECT_EQ(output("scene.fbx.anm.txt"), ExpectedFile("converter7.expected.anm.txt"));
}

// Each form of the scene is copied into a fresh folder as scene.fbx and converted
// there.
class TarvikConversion : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::filesystem::copy_file(vuvuvu::testing::FixturePath(GetParam()), mFolder.Path() / "scene.fbx");
    }

    vuvuvu::testing_support::TempFolder mFolder;
};

TEST_P(TarvikConversion, WritesTheModelAndAnimationFilesOfTheScene) {
    ExpectConversion(mFolder.Path(), {}, {}, "converter7.expected.bin", "converter7.expected.anm");
}

// The engine rotation turns vertices, bind matrices and every frame; the root
// bone's track then loses its translation.
TEST_P(TarvikConversion, TurnsForTheEngineAndHoldsTheRootInPlace) {
    ExpectConversion(mFolder.Path(), {"--rootnomove", "--uemodel"},
                     {"Enable UEModel Option.", "Enable Root NoMove Option."},
                     "converter7.expected.uemodel.bin", "converter7.expected.uemodel.anm");
}

// The FBX 6 forms (tests/fixtures/fbxconverter6.py) say the same scene with a take
// block: tarvik writes the same files for them.
INSTANTIATE_TEST_SUITE_P(Forms, TarvikConversion,
                         ::testing::Values("converter7_7400.fbx", "converter7_7500.fbx",
                                           "converter7_ascii_7400.fbx", "converter6_6100.fbx",
                                           "converter6_plain_6100.fbx", "converter6_ascii_6100.fbx",
                                           "converter6_counted_ascii_6100.fbx"));

// A flaw the read repairs in data tarvik never reads (a smoothing element one flag
// short, a colour element one colour short, an edge past the corners) leaves its code
// in the import's status, and the scene converts as the sound one.
INSTANTIATE_TEST_SUITE_P(Repaired, TarvikConversion,
                         ::testing::Values("converter7_repaired_smoothing_7400.fbx",
                                           "converter7_repaired_colors_7400.fbx",
                                           "converter7_repaired_edges_7400.fbx"));

// tarvik confined by `taskset` to one core, two or eight (as many as this process may
// use) inflates the arrays on that many threads, and writes the same files byte for byte.
TEST(TarvikCores, WritesTheSameFilesOnAnyNumberOfCores) {
    cpu_set_t usable;
    CPU_ZERO(&usable);
    ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &usable)) cpus.push_back(cpu);
    std::vector<Bytes> first;
    for (size_t cores : {size_t(1), size_t(2), size_t(8)}) {
        std::string list;
        for (size_t k = 0; k < std::min(cores, cpus.size()); ++k)
            list += (k ? "," : "") + std::to_string(cpus[k]);
        SCOPED_TRACE("cores " + list);
        vuvuvu::testing_support::TempFolder folder;
        std::filesystem::copy_file(vuvuvu::testing::FixturePath("converter7_packed_7500.fbx"),
                                   folder.Path() / "scene.fbx");
        const ProgramRun run = RunTarvik(folder.Path(), {"scene.fbx"}, "taskset -c " + list + " ");
        EXPECT_EQ(run.status, 0) << run.errors;
        std::vector<Bytes> outputs;
        for (const char* name : {"scene.fbx.bin", "scene.fbx.bin.txt", "scene.fbx.anm", "scene.fbx.anm.txt"})
            outputs.push_back(vuvuvu::testing::ReadWholeFile((folder.Path() / name).string()));
        EXPECT_GT(outputs[0].size(), 40000u);
        if (first.empty()) {
            first = outputs;
        } else {
            EXPECT_TRUE(outputs == first);
        }
    }
}

// A run that fails: its lines, -1, and only the files it may leave.
struct FailingRun {
    const char* label;
    const char* fixture;
    std::string prelude;  // shell commands before tarvik starts
    std::vector<std::string> lines;
    std::set<std::string> files;
};

void PrintTo(const FailingRun& c, std::ostream* out) {
    *out << c.label;
}

class TarvikFailure : public ::testing::TestWithParam<FailingRun> {
protected:
    vuvuvu::testing_support::TempFolder mFolder;
};

TEST_P(TarvikFailure, ReportsItAndLeavesNoPartialFile) {
    const FailingRun& c = GetParam();
    std::filesystem::copy_file(vuvuvu::testing::FixturePath(c.fixture), mFolder.Path() / "scene.fbx");
    const ProgramRun run = RunTarvik(mFolder.Path(), {"scene.fbx"}, c.prelude);
    EXPECT_EQ(run.lines, c.lines);
    EXPECT_EQ(run.status, kTarvikFailed);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(FilesIn(mFolder.Path()), c.files);
}

// A full disk, as a file size limit (in blocks of 512 or 1,024 bytes, by shell): the
// model file (4,415 bytes) passes 2 blocks, the animation file (11,540 bytes) 10.
// The limit's signal is ignored, so the write fails as on a full disk.
const std::vector<std::string> kImportLines = {
    "Start Import scene.fbx", "Not Found TextureFile. Replace to [Texture0.dds]", "Finish Import."};

std::vector<std::string> Joined(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    WriteFailures, TarvikFailure,
    ::testing::Values(FailingRun{"model file",
                                 "converter7_7400.fbx",
                                 "trap '' XFSZ; ulimit -f 2; ",
                                 Joined(kImportLines, {"Start Convert scene.fbx.bin",
                                                       "Failed Convert scene.fbx.bin: File too large"}),
                                 {"scene.fbx"}},
                      FailingRun{"animation file",
                                 "converter7_7400.fbx",
                                 "trap '' XFSZ; ulimit -f 10; ",
                                 Joined(kImportLines, {"Start Convert scene.fbx.bin", "Output Textfile.",
                                                       "Start Convert scene.fbx.anm",
                                                       "Failed Convert scene.fbx.anm: File too large"}),
                                 {"scene.fbx"}}));

// Scenes whose normals the extraction cannot read end the run before any file.
INSTANTIATE_TEST_SUITE_P(
    BadInput, TarvikFailure,
    ::testing::Values(FailingRun{"normals by polygon",
                                 "converter7_badmapping_7400.fbx",
                                 "",
                                 {"Start Import scene.fbx",
                                  "Failed Extract scene.fbx: normals: mapping mode not supported"},
                                 {"scene.fbx"}},
                      FailingRun{"normal index past the values",
                                 "converter7_badindex_7400.fbx",
                                 "",
                                 {"Start Import scene.fbx",
                                  "Failed Extract scene.fbx: normals: index outside its values"},
                                 {"scene.fbx"}}));

// A take that runs on to 100,000 s asks for six million frames of three bones, more
// than its 19 KB could back: refused before any track is sampled.
INSTANTIATE_TEST_SUITE_P(
    SpanPastItsFile, TarvikFailure,
    ::testing::Values(FailingRun{
        "span of a day and more",
        "converter7_longspan_7400.fbx",
        "",
        {"Start Import scene.fbx", "Not Found TextureFile. Replace to [Texture0.dds]",
         "Failed Extract scene.fbx: animation span too long for the file: 5999970 frames x "
         "3 bones"},
        {"scene.fbx"}}));

}  // namespace
}  // namespace tarvik::testing
