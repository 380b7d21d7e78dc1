// libFuzzer target over the whole import as the converter runs it: the input is a
// file, a new manager with new settings, scene and importer reads it (the importer
// picks the FBX 7, 6 or 5 reader by the file's version), and FbxSceneWalk goes
// through the scene. Media an FBX 7 file embeds are extracted into a folder beside
// the input, removed after every input.
//
// What is kept between inputs (FbxFuzzReuse.h) is what cannot carry one input into
// the next: the process-wide tables, the class templates and settings put back as
// built. The scene is new for every input: emptying one leaves its own properties
// and objects outside it, so a crash would depend on the inputs before.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/FbxFuzzInput.h"
#include "fuzz/FbxFuzzReuse.h"
#include "fuzz/FbxSceneWalk.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

uint64_t gSink = 0;

// A folder of this process's own for the input file, gone again when the process
// ends (the converter's tests run this target too).
class ProcessFolder {
public:
    ProcessFolder() : mPath(vuvuvu::fuzz::WorkRoot() / ("vuvuvu-fuzz-import-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(mPath);
    }
    ~ProcessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

const std::filesystem::path& WorkFolder() {
    static const ProcessFolder folder;
    return folder.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vuvuvu::fuzz::ReusedSettings reusedSettings;
    const std::string input = (WorkFolder() / "input.fbx").string();
    if (!vuvuvu::fuzz::WriteInputFile(input, data, size)) return 0;
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = reusedSettings.AsBuilt();
    FbxScene* scene = FbxScene::Create(manager.get(), "");
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    if (importer->InitializeByName(input.c_str(), -1, settings) && importer->Import(scene, false))
        gSink += vuvuvu::fuzz::FbxSceneWalk(*scene).Run();
    std::error_code ignored;
    std::filesystem::remove_all(WorkFolder() / "input.fbm", ignored);
    return 0;
}
