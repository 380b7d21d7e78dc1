#pragma once
// A fresh manager with a scene and an FBX 7 reader that has a file open plainly with
// its first section, for benchmarks that drive the section readers; everything is
// destroyed with it.

#include <string>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::bench {

struct ReaderV7Session {
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxOwned<FbxFileReaderV7> reader =
        FbxMakeOwned<FbxFileReaderV7>(*manager, *importer, 0, importer->GetStatus());

    explicit ReaderV7Session(const std::string& path) {
        reader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain);
        reader->LoadReadOptions();
        reader->GetFieldFile()->OpenFirstSection();
    }
    ~ReaderV7Session() {
        reader.reset();
        manager->Destroy();
    }
};

}  // namespace vuvuvu::bench
