// The libFuzzer targets of fuzz/ are compiled into this program, each entry point
// under a name of its own (tests/CMakeLists.txt), so that they cannot rot unseen
// between fuzz builds: each runs once over one small scene in every form the
// readers take, or over field files behind their mode byte, or over value texts.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace vuvuvu::testing
