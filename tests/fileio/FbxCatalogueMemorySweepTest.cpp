// Memory running out at any point of an import of the catalogue's fixtures, every
// generation: every allocation let through up to N and the rest refused, the manager
// torn down under the same limit. Each import fails with code 2, meets the file's own
// fault or reads; the sanitizers and the leak checker find nothing.
//
// The in-ctest part sweeps a pose file of each generation, whose entries every pose
// read adds one by one, by a stride. The whole catalogue is too long for ./test.sh:
// it is a disabled test that tools/oom-sweep.sh runs, one process per file, each
// file by every allocation up to a cap of points and by a stride beyond.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxImportMemorySweep.h"

namespace vuvuvu::catalogue_memory_sweep_test {
namespace {

// How the whole import of the file ends, with memory enough.
struct WholeImport {
    bool opens = false;
    int allocations = 0;
    bool faulty = false;
    testing::FbxImportFileFault fault;
};

WholeImport ImportWhole(const std::string& path) {
    WholeImport whole;
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "");
    // A file that does not open has no import to sweep.
    if (!importer->InitializeByName(path.c_str(), -1, FbxIOSettings::Create(manager.get(), "IOSRoot")))
        return whole;
    whole.opens = true;
    const testing::FbxAllocationLimit limit(testing::FbxAllocationLimit::kUnlimited);
    const bool read = importer->Import(scene);
    whole.allocations = limit.Used();
    whole.faulty = !read;
    whole.fault = {importer->GetStatus().Code(), importer->GetStatus().MessageText()};
    return whole;
}

// The allowances a sweep of `allocations` tries within `points`: every one while they
// fit, else a stride that still starts at 0 and ends past the last.
std::vector<int> Allowances(int allocations, int points) {
    std::vector<int> allowances;
    const int stride = std::max(1, (allocations + points - 1) / points);
    for (int allowed = 0; allowed <= allocations; allowed += stride) allowances.push_back(allowed);
    return allowances;
}

// Sweeps the file; the points tried. A failure names the allowance.
int SweepFile(const std::string& name, int points) {
    const std::string path = testing::FixturePath(name);
    const WholeImport whole = ImportWhole(path);
    if (!whole.opens) return 0;
    int tried = 0;
    for (const int allowed : Allowances(whole.allocations, points)) {
        SCOPED_TRACE(name + ", " + std::to_string(allowed) + " of " + std::to_string(whole.allocations) +
                     " allocations allowed");
        testing::FbxImportWithAllocations(path, 1, allowed, whole.faulty ? &whole.fault : nullptr);
        ++tried;
        if (::testing::Test::HasFailure()) break;
    }
    return tried;
}

// A pose file of each generation, by a stride over its import's allocations.
TEST(FbxCatalogueMemorySweepTest, PosesOfEveryGenerationSurviveMemoryRunningOut) {
    for (const char* name :
         {"poses5_early_5000.fbx", "poses5_later_5800.fbx", "poses6_6100.fbx", "rig7_7400.fbx"}) {
        EXPECT_GT(SweepFile(name, 150), 100) << name;
    }
}

// The catalogue's files, by name, sorted: each writer's folder is copied flat.
std::vector<std::string> CatalogueFiles() {
    std::set<std::string> names;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(VUVUVU_FIXTURE_CATALOG_DIR, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".fbx") names.insert(it->path().filename());
    }
    return {names.begin(), names.end()};
}

class FbxCatalogueMemorySweep : public ::testing::TestWithParam<std::string> {};

// Run by tools/oom-sweep.sh; VUVUVU_SWEEP_POINTS caps the points of one file.
TEST_P(FbxCatalogueMemorySweep, DISABLED_MemoryRunningOutAnywhereFailsTheImportCleanly) {
    const char* cap = std::getenv("VUVUVU_SWEEP_POINTS");
    const int points = cap && std::atoi(cap) > 0 ? std::atoi(cap) : 250;
    const int tried = SweepFile(GetParam(), points);
    RecordProperty("points", tried);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FbxCatalogueMemorySweep, ::testing::ValuesIn(CatalogueFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace vuvuvu::catalogue_memory_sweep_test
