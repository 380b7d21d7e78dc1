#pragma once
// Test files come from the fixture writers of tests/fixtures/, run once at build time
// into the build tree; each test program copies that catalogue into a fresh temporary
// folder, removed at exit, where the tests also write files of their own.

#include <gtest/gtest.h>

#include <algorithm>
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
        std::string command = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/fbxwriter.py\" " + arguments;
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
        mWritten = CopyCatalog();
    }

    // One folder per writer; copied rather than read in place, since tests write files
    // beside the fixtures and programs run side by side.
    bool CopyCatalog() {
        std::error_code error;
        bool copied = false;
        for (std::filesystem::directory_iterator writer(VUVUVU_FIXTURE_CATALOG_DIR, error), end;
             !error && writer != end; writer.increment(error)) {
            if (!writer->is_directory()) continue;
            std::filesystem::copy(
                writer->path(), mPath,
                std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive,
                error);
            copied = !error;
        }
        return copied && !error;
    }

public:
    bool mWritten = false;

private:
    std::filesystem::path mPath;
};

inline std::string FixturePath(const std::string& name) {
    FixtureFolder& folder = FixtureFolder::Get();
    EXPECT_TRUE(folder.mWritten) << "no fixture catalogue in " VUVUVU_FIXTURE_CATALOG_DIR;
    return (folder.Path() / name).string();
}

inline std::string ScratchPath(const std::string& name) {
    return (FixtureFolder::Get().Path() / name).string();
}

// In one read: some files here run to megabytes.
inline std::vector<unsigned char> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<unsigned char> bytes(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

// The offset just past the first place the bytes hold the text; the bytes' size when
// they hold none.
inline size_t OffsetAfter(const std::vector<unsigned char>& bytes, const std::string& text) {
    const auto found = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return found == bytes.end() ? bytes.size() : size_t(found - bytes.begin()) + text.size();
}

inline std::vector<unsigned char> FromHex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline void WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace vuvuvu::testing
