// Running out of memory anywhere in the import ends the run with its one line, which
// names what it was reading and that the system refused it (no line is open over
// handlers a program set: a higher limit would not help), and -1, and leaves no
// manager or object behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "converter/ConvertMain.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace tarvik::testing {
namespace {

// The allocation of that number (from 0) fails, as a large request does when
// memory runs short; those before and after it succeed, so the teardown that
// follows the failure has the little memory it needs.
int gAllocationsBeforeFailure = -1;
void* FailingOnceMalloc(size_t size) {
    return gAllocationsBeforeFailure-- == 0 ? nullptr : std::malloc(size);
}
void* FailingOnceRealloc(void* block, size_t size) {
    return gAllocationsBeforeFailure-- == 0 ? nullptr : std::realloc(block, size);
}

// Puts the runtime's handlers back however the test ends.
struct FailingOnceHandlers {
    explicit FailingOnceHandlers(int allocationsBefore) {
        gAllocationsBeforeFailure = allocationsBefore;
        vuvuvu::FbxMemoryHandlers failing = vuvuvu::FbxGetMemoryHandlers();
        failing.malloc = FailingOnceMalloc;
        failing.realloc = FailingOnceRealloc;
        mBefore = vuvuvu::FbxGetMemoryHandlers();
        vuvuvu::FbxSetMemoryHandlers(failing);
    }
    ~FailingOnceHandlers() { vuvuvu::FbxSetMemoryHandlers(mBefore); }
    vuvuvu::FbxMemoryHandlers mBefore;
};

TEST(ConvertMainMemory, RunningOutInTheImportFailsCleanly) {
    const std::string path = vuvuvu::testing::FixturePath("scene7_7400.fbx");
    const char* arguments[] = {"tarvik", path.c_str()};
    // From the manager's first allocation to deep inside the read.
    for (int allocations : {0, 1, 5, 50, 100, 500}) {
        SCOPED_TRACE(allocations);
        ::testing::internal::CaptureStdout();
        int status = 0;
        {
            FailingOnceHandlers failing(allocations);
            status = ConvertMain(2, arguments);
        }
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, -1);
        const std::string last = "Failed Import " + path +
                                 ": scene read past the memory the system gives (short of the run's limit)\n";
        ASSERT_GE(output.size(), last.size()) << output;
        EXPECT_EQ(output.substr(output.size() - last.size()), last) << output;
        EXPECT_EQ(vuvuvu::FbxObjectManager::LiveCount(), 0);
    }
}

}  // namespace
}  // namespace tarvik::testing
