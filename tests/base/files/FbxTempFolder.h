/*
 * Ties a uniquely named folder to an object's lifetime, for tests that need real files.
 */
#pragma once
// A fresh folder below the system's temporary folder, removed with everything in it
// when the test ends.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vuvuvu::testing_support {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vuvuvu-test-XXXXXX").string();
        // mkdtemp fills in the six X's in place. If it fails, mPath stays empty: a test can check
        // for that, and the destructor then removes nothing.
        if (mkdtemp(pattern.data())) mPath = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
    }
    // A copy would delete the folder while the other object still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::string File(const std::string& name) const { return (mPath / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(mPath / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path mPath;
};

}  // namespace vuvuvu::testing_support
