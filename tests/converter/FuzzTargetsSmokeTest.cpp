// The libFuzzer targets of fuzz/ are compiled into this program, each entry point
// under a name of its own (tests/CMakeLists.txt), so that they cannot rot unseen
// between fuzz builds: each runs once over one small scene in every form the
// readers take, or over field files behind their mode byte, or over value texts; and
// each runs once over every seed a fuzzing run starts from, so that a target that
// stops on its own seed (a reference that no longer holds, a fault) fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/fieldfile/FbxFixtures.h"

extern "C" int FbxFieldBlockFuzzOneInput(const uint8_t* data, size_t size);
extern "C" int FbxFieldFileFuzzOneInput(const uint8_t* data, size_t size);
extern "C" int FbxTextValueFuzzOneInput(const uint8_t* data, size_t size);
extern "C" int FbxImportFuzzOneInput(const uint8_t* data, size_t size);
extern "C" int TarvikConvertFuzzOneInput(const uint8_t* data, size_t size);

namespace vuvuvu::testing {
namespace {

std::vector<unsigned char> FixtureBytes(const char* name, int mode = -1) {
    std::vector<unsigned char> bytes = ReadWholeFile(FixturePath(name));
    EXPECT_FALSE(bytes.empty()) << name;
    if (mode >= 0) bytes.insert(bytes.begin(), static_cast<unsigned char>(mode));
    return bytes;
}

TEST(FuzzTargets, RunOverOneInputOfEachForm) {
    using Target = int (*)(const uint8_t*, size_t);
    for (const char* scene : {"decisions7_7400.fbx", "decisions7_7500.fbx", "decisions7_ascii_7400.fbx",
                              "decisions6_p60_6100.fbx", "decisions5_5800.fbx"}) {
        SCOPED_TRACE(scene);
        const std::vector<unsigned char> bytes = FixtureBytes(scene);
        EXPECT_EQ(FbxImportFuzzOneInput(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(TarvikConvertFuzzOneInput(bytes.data(), bytes.size()), 0);
    }
    const struct {
        Target target;
        const char* file;
        int mode;
    } kFieldCases[] = {{FbxFieldBlockFuzzOneInput, "nested_7500.fbx", 1},
                       {FbxFieldBlockFuzzOneInput, "values_swapped_7400.fbx", 2},
                       {FbxFieldFileFuzzOneInput, "same_ascii_7400.fbx", 0},
                       {FbxFieldFileFuzzOneInput, "same_7500.fbx", 1}};
    for (const auto& field : kFieldCases) {
        SCOPED_TRACE(field.file);
        const std::vector<unsigned char> bytes = FixtureBytes(field.file, field.mode);
        EXPECT_EQ(field.target(bytes.data(), bytes.size()), 0);
    }
    for (const std::string text : {"-1.0,4294967295.0,\"2.5\"", " 12", "1.#INF,nan(1),0x1p3"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FbxTextValueFuzzOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0);
    }
}

// The seeds fuzz/write_seeds.py writes from this build's fixture catalogue, each
// folder's files through its targets, as a fuzzing run reads them first. The two
// whole-file targets take the scenes in turn: each scene is imported under the
// sanitizers once, walked or converted, and both targets meet every writer's scenes,
// at half the CPU time of both on each (25 CPU-seconds).
TEST(FuzzTargets, EveryTargetTakesItsOwnSeeds) {
    FixtureFolder::Get();
    const testing_support::TempFolder folder;
    const std::string seeds = folder.File("seeds");
    const std::string command =
        "\"" VUVUVU_PYTHON "\" \"" FUZZ_SEED_WRITER "\" \"" + seeds + "\" \"" VUVUVU_FIXTURE_CATALOG_DIR "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    using Target = int (*)(const uint8_t*, size_t);
    const struct {
        const char* kind;
        std::vector<Target> inTurn;
    } kSeeds[] = {{"block", {FbxFieldBlockFuzzOneInput}},
                  {"file", {FbxFieldFileFuzzOneInput}},
                  {"import", {FbxImportFuzzOneInput, TarvikConvertFuzzOneInput}},
                  {"text", {FbxTextValueFuzzOneInput}}};
    for (const auto& kind : kSeeds) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(seeds + "/" + kind.kind))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        EXPECT_GT(files.size(), kind.inTurn.size()) << kind.kind;
        for (size_t k = 0; k < files.size(); ++k) {
            SCOPED_TRACE(files[k].string());
            const std::vector<unsigned char> bytes = ReadWholeFile(files[k].string());
            EXPECT_EQ(kind.inTurn[k % kind.inTurn.size()](bytes.data(), bytes.size()), 0);
        }
    }
}

}  // namespace
}  // namespace vuvuvu::testing
