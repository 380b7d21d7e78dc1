// libFuzzer target over the whole program: the input is a file that ConvertMain
// converts as `tarvik <absolute path>` would, its outputs (and the media an FBX 7
// file extracts) landing beside it. The input lies a few folders deep in a private
// folder, and after every input each folder above it must hold only what it held
// before: anything else was written outside the input's folder, and the target
// stops. (The working folder stays the caller's: libFuzzer reads its corpus by the
// paths it was given.)

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "converter/ConvertMain.h"
#include "fuzz/FbxFuzzInput.h"
#include "fuzz/FbxFuzzReuse.h"

namespace {

namespace fs = std::filesystem;

// private/a/b/c/in/input.fbx
class PrivateFolder {
public:
    PrivateFolder() {
        mRoot = vuvuvu::fuzz::WorkRoot() / ("tarvik-fuzz-convert-" + std::to_string(getpid()));
        fs::remove_all(mRoot);
        mInputFolder = mRoot / "a" / "b" / "c" / "in";
        fs::create_directories(mInputFolder);
    }
    // Gone with the process (the converter's tests run this target too).
    ~PrivateFolder() {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    std::string InputPath() const { return (mInputFolder / "input.fbx").string(); }

    // Stops the run when anything appeared outside the input's folder; then empties
    // that folder for the next input.
    void Check() const {
        ExpectOnly(mRoot, {"a"});
        ExpectOnly(mRoot / "a", {"b"});
        ExpectOnly(mRoot / "a" / "b", {"c"});
        ExpectOnly(mRoot / "a" / "b" / "c", {"in"});
        for (const fs::directory_entry& entry : fs::directory_iterator(mInputFolder))
            fs::remove_all(entry.path());
    }

private:
    static void ExpectOnly(const fs::path& folder, std::initializer_list<const char*> names) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            bool expected = false;
            for (const char* allowed : names) expected = expected || name == allowed;
            if (!expected) {
                std::fprintf(stderr, "written outside the input's folder: %s\n", entry.path().c_str());
                std::abort();
            }
        }
    }

    fs::path mRoot;
    fs::path mInputFolder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The process-wide tables and class templates, kept between the conversions.
    vuvuvu::fuzz::ProcessManager();
    static const PrivateFolder folder;
    const std::string input = folder.InputPath();
    if (!vuvuvu::fuzz::WriteInputFile(input, data, size)) return 0;
    const char* const argv[] = {"tarvik", input.c_str()};
    tarvik::ConvertMain(2, argv);
    folder.Check();
    return 0;
}
