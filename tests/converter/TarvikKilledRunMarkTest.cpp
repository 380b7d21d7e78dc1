// A run killed where process numbers are handed out again (a container's first run is
// process 2 in every one) leaves a mark naming a process that may be alive later: the
// next run, holding the input's lock, knows no other run on it is going, and puts the
// folder right.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;

std::string ThisBootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string boot;
    std::getline(in, boot);
    return boot;
}

TEST(TarvikKilledRunMark, AFolderMarkedByALiveProcessGoesWhileTheRunHoldsTheLock) {
    const std::string boot = ThisBootId();
    ASSERT_EQ(boot.size(), 36u);
    for (const pid_t named : {pid_t(1), getpid()}) {
        SCOPED_TRACE("process " + std::to_string(named));
        const vuvuvu::testing_support::TempFolder folder;
        fs::copy_file(vuvuvu::testing::FixturePath("converter7_7400.fbx"), folder.Path() / "in.fbx");
        folder.Write("in.fbx.bin", "earlier bin");
        const fs::path run = folder.Path() / ".in.fbx.tarvik-Ab12Cd";
        fs::create_directories(run / "new");
        fs::permissions(run, fs::perms::owner_all);
        folder.Write(".in.fbx.tarvik-Ab12Cd/tarvik-run",
                     "tarvik-run " + std::to_string(named) + " " + boot + "\nfor in.fbx\n");
        folder.Write(".in.fbx.tarvik-Ab12Cd/new/in.fbx.bin", "a killed run's bin");
        const ProgramRun converted = RunTarvik(folder.Path(), {"in.fbx"});
        EXPECT_EQ(converted.status, 0) << converted.errors;
        EXPECT_EQ(converted.errors.find("is still going"), std::string::npos) << converted.errors;
        EXPECT_FALSE(fs::exists(run));
        std::ifstream output(folder.Path() / "in.fbx.bin", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
        EXPECT_NE(bytes, "earlier bin");
        EXPECT_NE(bytes, "a killed run's bin");
    }
}

}  // namespace
}  // namespace tarvik::testing
