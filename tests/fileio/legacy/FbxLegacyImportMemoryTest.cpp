// Memory running out during an FBX 6.1, 6.0 or 5.8 import, binary or text, with
// arrays decoded on one thread or four: each import fails with code 2 or reads, the
// scene and the manager go under the same limit, and the leak checker finds nothing
// left behind. A sweep imports the file once for each point it tries, so its cost
// grows with the square of one import's allocations (1,000 to 4,000 here, 34,000 for
// the text scene with a thumbnail): the small take files are tried at every
// allocation, so every point of their read is shown failing cleanly; the larger
// files at every stride-th, points spread through the whole read but not each of its
// allocations. All the cases take about half a minute under the sanitizers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxImportMemorySweep.h"

namespace vuvuvu::legacy_import_memory_test {

struct LegacySweepCase {
    const char* file;
    int32_t major, minor;
    int32_t threads;
    // 1 tries every allocation; the larger files take every stride-th.
    int stride;
    // The whole import fails on the file's own account (see FbxImportFileFault).
    bool faulty = false;
};

// Small files with takes, every allocation, and larger ones (time warps, channel
// layers, take files; compressed arrays; embedded media) by a stride. Text files and
// the take files (which hold no array) decode nothing on threads, so four threads
// only revisit their reads by a stride.
const LegacySweepCase kLegacySweepCases[] = {
    {"crosstakes6_6100.fbx", 6, 1, 1, 1},
    {"crosstakes6_6100.fbx", 6, 1, 4, 7},
    {"crosstakes6_ascii_6100.fbx", 6, 1, 1, 1},
    {"crosstakes6_ascii_6100.fbx", 6, 1, 4, 7},
    {"crosstakes6_6000.fbx", 6, 0, 1, 1},
    {"crosstakes6_6000.fbx", 6, 0, 4, 7},
    {"crosstakes6_ascii_6000.fbx", 6, 0, 1, 1},
    {"crosstakes6_ascii_6000.fbx", 6, 0, 4, 7},
    {"takes5_5800.fbx", 5, 8, 1, 1},
    {"takes5_5800.fbx", 5, 8, 4, 7},
    {"takes5_ascii_5800.fbx", 5, 8, 1, 1},
    {"takes5_ascii_5800.fbx", 5, 8, 4, 7},
    {"takes6doc_6100.fbx", 6, 1, 1, 1},
    {"takes6doc_ascii_6100.fbx", 6, 1, 1, 1},
    {"takes6doc_6100.fbx", 6, 1, 4, 5},
    {"converter6_6100.fbx", 6, 1, 4, 3},
    {"converter6_6100.fbx", 6, 1, 1, 5},
    {"converter6_ascii_6100.fbx", 6, 1, 1, 5},
    {"extras6_ascii_6100.fbx", 6, 1, 1, 5},
    // Scene thumbnails, which go with the document info under the limit; the odd
    // takes' one comes from a take, and the channel without a name is left out, which
    // the import reports and reads on from.
    {"scene5_5800.fbx", 5, 8, 1, 1},
    {"scene5_ascii_5800.fbx", 5, 8, 1, 199},
    {"takes6odd_6100.fbx", 6, 1, 1, 3},
    // Objects instancing others, which go first under the limit; the documents'
    // references to other files stay unresolved, and the import stands.
    {"models6_6100.fbx", 6, 1, 1, 5},
    {"models6_ascii_6100.fbx", 6, 1, 1, 5},
    {"doc6_6100.fbx", 6, 1, 1, 5},
    {"doc6_ascii_6100.fbx", 6, 1, 1, 5},
};

class FbxLegacyImportMemoryTest : public ::testing::TestWithParam<LegacySweepCase> {};

TEST_P(FbxLegacyImportMemoryTest, MemoryRunningOutAnywhereFailsTheImportCleanly) {
    const LegacySweepCase& c = GetParam();
    const std::string path = testing::FixturePath(c.file);
    {
        // The case reaches the reader it stands for.
        testing::FbxSweptImport probe(path, c.threads);
        int32_t major = 0, minor = 0, revision = 0;
        probe.importer->GetFileVersion(major, minor, revision);
        ASSERT_EQ(major, c.major);
        ASSERT_EQ(minor, c.minor);
    }
    // Every 32nd point imports on a manager of its own, torn down under the limit.
    const testing::FbxImportSweepResult result =
        testing::FbxSweepImportAllocations(path, c.threads, c.stride, 32, c.faulty);
    // The sweep ends at the first import that reads, well past the read's start.
    EXPECT_GT(result.firstRead, 400);
}

INSTANTIATE_TEST_SUITE_P(EveryLegacyReader, FbxLegacyImportMemoryTest, ::testing::ValuesIn(kLegacySweepCases),
                         [](const ::testing::TestParamInfo<LegacySweepCase>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.')) + "_" +
                                    std::to_string(info.param.threads) + "threads";
                             return name;
                         });

}  // namespace vuvuvu::legacy_import_memory_test
