// The C library without the memory for the input's stream (its own malloc refused
// inside fopen): the run fails naming the system's memory, not the line's, with
// nothing written; never as a file that cannot be read.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "converter/ConvertMain.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

// This program's fopen: while the switch is on, opening a file named "in.fbx" for
// reading fails as glibc's does when its malloc is refused; everything else reaches
// the C library, an open for reading told to gOnStreamOpenForReading first.
namespace {
std::atomic<bool> gInputStreamOutOfMemory{false};
}  // namespace

extern "C" std::FILE* fopen(const char* path, const char* mode) {
    using Open = std::FILE* (*)(const char*, const char*);
    static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen"));
    const char* leaf = path ? std::strrchr(path, '/') : nullptr;
    leaf = leaf ? leaf + 1 : path;
    const bool reading = mode && mode[0] == 'r' && !std::strchr(mode, '+');
    if (const auto told = tarvik::testing::gOnStreamOpenForReading.load(); told && path && reading)
        told(path);
    if (gInputStreamOutOfMemory && leaf && std::strcmp(leaf, "in.fbx") == 0 && mode && mode[0] == 'r') {
        errno = ENOMEM;
        return nullptr;
    }
    return next ? next(path, mode) : nullptr;
}

namespace tarvik::testing {
namespace {

TEST(TarvikInputStream, NoMemoryForTheInputsStreamNamesTheMemory) {
    for (const char* fixture : {"converter7_7400.fbx", "converter6_6100.fbx"}) {
        SCOPED_TRACE(fixture);
        vuvuvu::testing_support::TempFolder folder;
        std::filesystem::copy_file(vuvuvu::testing::FixturePath(fixture), folder.Path() / "in.fbx");
        const std::string input = folder.File("in.fbx");
        const char* arguments[] = {"tarvik", input.c_str()};
        ::testing::internal::CaptureStdout();
        gInputStreamOutOfMemory = true;
        const int status = ConvertMain(2, arguments);
        gInputStreamOutOfMemory = false;
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, -1);
        EXPECT_EQ(output, "Failed Import " + input +
                              ": scene read past the memory the system gives (short of the run's limit)\n");
        EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"in.fbx"}));
    }
}

// The reader opens the input by its name more than once (each reader kind's probe, the
// read). A save between two of those opens (a new file renamed over the name, here one
// that is no scene) fails the run saying so, at whichever open it falls: never a bare
// "Failed Import", nor a read of the new file. So does the input cut short in place
// there (to half its size): never where the cut file ends, which is not the input the
// user gave.
enum class Change { eSave, eCut };
std::atomic<int> gReaderOpens{0};
std::atomic<int> gChangeAtReaderOpen{0};  // 0: none
std::atomic<Change> gChange{Change::eSave};
std::string gChangedInputPath;

void CountOpenAndChange(const char* path) {
    const char* leaf = std::strrchr(path, '/');
    if (std::strcmp(leaf ? leaf + 1 : path, "in.fbx") != 0) return;
    if (++gReaderOpens != gChangeAtReaderOpen) return;
    if (gChange == Change::eSave) {
        std::filesystem::rename(gChangedInputPath + ".new", gChangedInputPath);
    } else {
        std::filesystem::resize_file(gChangedInputPath, std::filesystem::file_size(gChangedInputPath) / 2);
    }
}

// One run over a copy of the scene, the input changed at its reader's open `changeAt`
// (0: never): its exit status and console.
struct ChangedRun {
    int status;
    std::string output;
};
ChangedRun RunChangedAt(const vuvuvu::testing_support::TempFolder& folder, int changeAt) {
    std::filesystem::copy_file(vuvuvu::testing::FixturePath("converter7_7400.fbx"), folder.Path() / "in.fbx");
    folder.Write("in.fbx.new", "this is no scene\n");
    gChangedInputPath = folder.File("in.fbx");
    const char* arguments[] = {"tarvik", gChangedInputPath.c_str()};
    gReaderOpens = 0;
    gChangeAtReaderOpen = changeAt;
    ::testing::internal::CaptureStdout();
    const int status = ConvertMain(2, arguments);
    return {status, ::testing::internal::GetCapturedStdout()};
}

TEST(TarvikInputStream, AChangeBetweenTheReadersOpensSaysWhatHappenedToTheInput) {
    // Taken off however the test ends (a failed ASSERT returns early): the later tests
    // of this program open files named in.fbx too.
    struct HookOff {
        ~HookOff() { gOnStreamOpenForReading = nullptr; }
    } hookOff;
    gOnStreamOpenForReading = CountOpenAndChange;
    int opens = 0;
    {
        vuvuvu::testing_support::TempFolder folder;
        const ChangedRun whole = RunChangedAt(folder, 0);
        ASSERT_EQ(whole.status, 0) << whole.output;
        opens = gReaderOpens;
    }
    ASSERT_GE(opens, 2);
    const struct {
        Change change;
        const char* said;
    } changes[] = {
        {Change::eSave, ": the input was replaced or removed while the run read it\n"},
        {Change::eCut, ": the input was cut while the run read it\n"},
    };
    for (const auto& change : changes) {
        gChange = change.change;
        for (int changeAt = 1; changeAt <= opens; ++changeAt) {
            SCOPED_TRACE(change.said);
            SCOPED_TRACE(changeAt);
            vuvuvu::testing_support::TempFolder folder;
            const ChangedRun run = RunChangedAt(folder, changeAt);
            EXPECT_EQ(run.status, -1);
            EXPECT_TRUE(run.output.ends_with("Failed Import " + gChangedInputPath + change.said))
                << run.output;
            std::set<std::string> left = {"in.fbx"};
            if (change.change == Change::eCut) left.insert("in.fbx.new");
            EXPECT_EQ(FilesIn(folder.Path()), left);
        }
    }
}

}  // namespace
}  // namespace tarvik::testing
