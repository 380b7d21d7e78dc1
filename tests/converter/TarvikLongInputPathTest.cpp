// The built tarvik on an input whose whole path is longer than any system call takes
// (4,096 bytes and more), named from its own folder or by a relative path that a call
// still takes: the file opens, so it converts, FBX 7, 6 and 5 alike. The same input
// named by its whole path cannot be opened, and the run says the system's reason.
// The folders are made, entered and removed through their descriptors, as no call
// takes their paths whole.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace {

constexpr int kLevels = 17;    // folders of 250-byte names: past 4,096 bytes below any folder
constexpr int kLevelsUp = 10;  // the input's path from there: 2,516 bytes

const std::string kName(250, 'd');

std::string RelativePath(int levels, const std::string& file) {
    std::string path;
    for (int k = 0; k < levels; ++k) path += kName + "/";
    return path + file;
}

// Everything below the open folder, removed by names relative to it.
void RemoveBelow(int folder) {
    DIR* listing = fdopendir(dup(folder));
    if (!listing) return;
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        const bool isFolder =
            fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        entries.emplace_back(name, isFolder);
    }
    closedir(listing);
    for (const auto& [name, isFolder] : entries) {
        if (isFolder) {
            const int below = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (below >= 0) {
                RemoveBelow(below);
                close(below);
            }
        }
        unlinkat(folder, name.c_str(), isFolder ? AT_REMOVEDIR : 0);
    }
}

// kLevels folders below a temporary one, each open, the fixture at their foot as in.fbx.
class DeepFolders {
public:
    explicit DeepFolders(const char* fixture) {
        mLevels.push_back(open(mTop.Path().c_str(), O_RDONLY | O_DIRECTORY));
        for (int k = 0; k < kLevels && mLevels.back() >= 0; ++k) {
            mkdirat(mLevels.back(), kName.c_str(), 0755);
            mLevels.push_back(openat(mLevels.back(), kName.c_str(), O_RDONLY | O_DIRECTORY));
        }
        const std::vector<unsigned char> bytes =
            vuvuvu::testing::ReadWholeFile(vuvuvu::testing::FixturePath(fixture));
        const int file = openat(mLevels.back(), "in.fbx", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        mPlaced = file >= 0 && write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (file >= 0) close(file);
    }
    ~DeepFolders() {
        if (mLevels.front() >= 0) RemoveBelow(mLevels.front());
        for (const int level : mLevels)
            if (level >= 0) close(level);
    }
    bool Placed() const { return mPlaced && int(mLevels.size()) == kLevels + 1; }
    std::string WholePath() const { return mTop.Path().string() + "/" + RelativePath(kLevels, "in.fbx"); }

    // tarvik run on `input` from the folder `level` folders below the top.
    ProgramRun RunFrom(int level, const std::string& input) const {
        const int folder = mLevels[size_t(level)];
        return RunInChild([folder, &input] {
            if (fchdir(folder) == 0) execl(TARVIK_PROGRAM, TARVIK_PROGRAM, input.c_str(), nullptr);
        });
    }

private:
    vuvuvu::testing_support::TempFolder mTop;
    std::vector<int> mLevels;
    bool mPlaced = false;
};

std::string LastLine(const ProgramRun& run) {
    return run.lines.empty() ? std::string() : run.lines.back();
}

TEST(TarvikLongInputPath, AFileThatOpensConvertsWhateverTheLengthOfItsWholePath) {
    for (const char* fixture :
         {"converter7_7400.fbx", "converter7_ascii_7400.fbx", "converter6_6100.fbx", "v5doc_rig_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        const DeepFolders folders(fixture);
        ASSERT_TRUE(folders.Placed());
        ASSERT_GE(folders.WholePath().size(), size_t(4096));
        const ProgramRun fromItsFolder = folders.RunFrom(kLevels, "in.fbx");
        EXPECT_EQ(fromItsFolder.status, 0) << LastLine(fromItsFolder);
        EXPECT_EQ(LastLine(fromItsFolder), "Finish Convert To BinaryFile.");
        const std::string relative = RelativePath(kLevelsUp, "in.fbx");
        ASSERT_EQ(relative.size(), size_t(2516));
        const ProgramRun fromAbove = folders.RunFrom(kLevels - kLevelsUp, relative);
        EXPECT_EQ(fromAbove.status, 0) << LastLine(fromAbove);
        EXPECT_EQ(LastLine(fromAbove), "Finish Convert To BinaryFile.");
        const ProgramRun byWholePath = folders.RunFrom(0, folders.WholePath());
        EXPECT_EQ(byWholePath.status, kTarvikFailed);
        EXPECT_TRUE(LastLine(byWholePath).ends_with(": File name too long")) << LastLine(byWholePath);
    }
}

}  // namespace
}  // namespace tarvik::testing
