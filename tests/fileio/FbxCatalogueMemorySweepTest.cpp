// Memory running out at any point of an import of the catalogue's fixtures, every
// generation: every allocation let through up to N and the rest refused, the manager
// torn down under the same limit. Each import fails with code 2, meets the file's own
// fault or reads; the sanitizers and the leak checker find nothing.
//
// The in-ctest part sweeps a pose file of each generation, whose entries every pose
// read adds one by one, by a stride. The whole catalogue is too long for ./test.sh:
// it is a disabled test that tools/oom-sweep.sh runs, one process per file, each
// file by every allocation up to a cap of points and by a stride beyond. Asked for
// a tail, the tool sweeps instead every point of the last allocations of each file
// whose scene holds characters, control sets, constraints, poses or selection sets
// (where nodes and the objects that hold them link both ways), and the manager's
// start-up at every point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxImportMemorySweep.h"
#include "vuvuvu/rigging/FbxConstraint.h"
#include "vuvuvu/rigging/FbxSelectionSet.h"

namespace vuvuvu::catalogue_memory_sweep_test {
namespace {

// How the whole import of the file ends, with memory enough.
struct WholeImport {
    bool opens = false;
    int allocations = 0;
    // Those of the manager's teardown after it.
    int teardownAllocations = 0;
    bool faulty = false;
    testing::FbxImportFileFault fault;
    // The scene holds objects that a node and its holder link both ways.
    bool linksNodes = false;
};

bool HoldsObjectsOf(const FbxScene& scene, FbxClassHandle handle) {
    return FbxCountSourcesOfClass(scene, handle) > 0;
}

WholeImport ImportWhole(const std::string& path) {
    WholeImport whole;
    FbxOwnedManager manager(FbxObjectManager::Create());
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "");
    // A file that does not open has no import to sweep.
    if (!importer->InitializeByName(path.c_str(), -1, FbxIOSettings::Create(manager.get(), "IOSRoot")))
        return whole;
    whole.opens = true;
    {
        const testing::FbxAllocationLimit limit(testing::FbxAllocationLimit::kUnlimited);
        const bool read = importer->Import(scene);
        whole.allocations = limit.Used();
        whole.faulty = !read;
    }
    whole.fault = {importer->GetStatus().Code(), importer->GetStatus().MessageText()};
    // Characters are constraints too.
    whole.linksNodes = scene->GetCharacterCount() > 0 || scene->GetControlSetPlugCount() > 0 ||
                       scene->GetPoseCount() > 0 || scene->GetCharacterPoseCount() > 0 ||
                       HoldsObjectsOf(*scene, FbxConstraint::ClassId) ||
                       HoldsObjectsOf(*scene, FbxSelectionSet::ClassId);
    const testing::FbxAllocationLimit limit(testing::FbxAllocationLimit::kUnlimited);
    manager.reset();
    whole.teardownAllocations = limit.Used();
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

// Every allowance from `tail` allocations before the end of the import to the end
// of the teardown after it.
std::vector<int> TailAllowances(const WholeImport& whole, int tail) {
    std::vector<int> allowances;
    const int last = whole.allocations + whole.teardownAllocations;
    for (int allowed = std::max(0, whole.allocations - tail); allowed <= last; ++allowed)
        allowances.push_back(allowed);
    return allowances;
}

// Sweeps the file; the points tried. A failure names the allowance. With a tail,
// only a file that links nodes both ways, by every point of its tail.
int SweepFile(const std::string& name, int points, int tail = 0) {
    const std::string path = testing::FixturePath(name);
    const WholeImport whole = ImportWhole(path);
    if (!whole.opens || (tail > 0 && !whole.linksNodes)) return 0;
    int tried = 0;
    for (const int allowed : tail > 0 ? TailAllowances(whole, tail) : Allowances(whole.allocations, points)) {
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

int PositiveSetting(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : otherwise;
}

// Run by tools/oom-sweep.sh; VUVUVU_SWEEP_POINTS caps the points of one file,
// VUVUVU_SWEEP_TAIL asks for the tail instead.
TEST_P(FbxCatalogueMemorySweep, DISABLED_MemoryRunningOutAnywhereFailsTheImportCleanly) {
    const int tried = SweepFile(GetParam(), PositiveSetting("VUVUVU_SWEEP_POINTS", 250),
                                PositiveSetting("VUVUVU_SWEEP_TAIL", 0));
    RecordProperty("points", tried);
    std::printf("points swept: %d\n", tried);
}

// A manager made with every allocation let through up to N and the rest refused
// is made whole or throws, and either way goes without memory and leaves nothing.
// Run by tools/oom-sweep.sh with a tail, in a process of its own, so that what the
// first manager of a process sets up once is swept too.
TEST(FbxStartUpMemorySweep, DISABLED_AManagerRefusedMemoryAnywhereIsMadeOrLeavesNothing) {
    // Every point from 1 up to the first that makes a manager, and at least to 300.
    constexpr int kAtLeast = 300;
    constexpr int kMost = 100000;
    int firstMade = 0;
    int allowed = 1;
    for (; allowed <= kMost && (allowed <= kAtLeast || !firstMade); ++allowed) {
        SCOPED_TRACE(std::to_string(allowed) + " allocations allowed");
        const testing::FbxAllocationLimit limit(allowed);
        try {
            const FbxOwnedManager manager(FbxObjectManager::Create());
            if (manager && !firstMade) firstMade = allowed;
        } catch (const std::bad_alloc&) {
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(firstMade, 0) << "no manager was made";
    // With memory enough, a manager is made and its scenes work.
    const FbxOwnedManager manager(FbxObjectManager::Create());
    ASSERT_TRUE(manager);
    EXPECT_NE(FbxScene::Create(manager.get(), "scene"), nullptr);
    std::printf("points swept: %d\nfirst manager made at: %d\n", allowed - 1, firstMade);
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
