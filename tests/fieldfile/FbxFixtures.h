#pragma once
// Test files come from tests/fixtures/fbxwriter.py, run once per test program into
// a fresh temporary folder that is removed at exit.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace vuvuvu::testing {

class FixtureFolder {
public:
    static FixtureFolder& Get() {
        static FixtureFolder folder;
        return folder;
    }

    const std::filesystem::path& Path() const { return mPath; }

    // Runs the writer with extra arguments; true when it succeeded.
    static bool RunWriter(const std::string& arguments) {
        std::string command = "python3 \"" VUVUVU_FIXTURES_DIR "/fbxwriter.py\" " + arguments;
        return std::system(command.c_str()) == 0;
    }

    ~FixtureFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

private:
    FixtureFolder() {
        std::random_device device;
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        mPath = std::filesystem::temp_directory_path() /
                ("vuvuvu-fixtures-" + std::to_string(stamp) + "-" + std::to_string(device()));
        std::filesystem::create_directories(mPath);
        mWritten = RunWriter(std::string("\"").append(mPath.string()).append("\""));
    }

public:
    bool mWritten = false;

private:
    std::filesystem::path mPath;
};

inline std::string FixturePath(const std::string& name) {
    FixtureFolder& folder = FixtureFolder::Get();
    EXPECT_TRUE(folder.mWritten) << "the fixture writer failed";
    return (folder.Path() / name).string();
}

inline std::string ScratchPath(const std::string& name) {
    return (FixtureFolder::Get().Path() / name).string();
}

inline std::vector<unsigned char> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace vuvuvu::testing
