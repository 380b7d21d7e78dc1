// libFuzzer target: one whole FBX 7 import (open, header content, document read) of
// the input as a file, binary or text alike, with embedded media extracted into a
// folder beside it that is removed after every run.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "vuvuvu/FbxAllSubsystems.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

std::filesystem::path WorkFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vuvuvu-fuzz-fbx7-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vuvuvu;
    const std::filesystem::path input = WorkFolder() / "input.fbx";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    importer->SetIOSettings(FbxIOSettings::Create(manager, "IOSRoot"));
    FbxScene* scene = FbxScene::Create(manager, "scene");
    {
        FbxFileReaderV7 reader(*manager, *importer, 0, importer->GetStatus());
        if (reader.FileOpenWithFlags(input.c_str(), eFbxOpenParseGlobalSettings | eFbxOpenParseDefinitions)) {
            reader.GetReadOptions(true);
            reader.Read(scene);
            reader.FileClose();
        }
    }
    manager->Destroy();
    std::error_code ignored;
    std::filesystem::remove_all(WorkFolder() / "input.fbm", ignored);
    return 0;
}
