// import_under_line <file> <limit>: imports the file, its media extracted, with every
// block of the process under a memory line of that many bytes, the process started
// as tarvik's is (vuvuvu::FbxStartProgram: its operator new and libxml2 through the
// library's allocator).
// Prints "read <peak bytes>" or "refused"; exits 0 when the import read the file, 1
// when it did not, 2 for a wrong command line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "vuvuvu/FbxProgramStart.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

int main(int argc, char** argv) {
    vuvuvu::FbxStartProgram();
    if (argc != 3) return 2;
    const int64_t limit = std::strtoll(argv[2], nullptr, 10);
    bool read = false;
    int64_t peak = 0;
    {
        vuvuvu::FbxMemoryLine line(limit);
        try {
            vuvuvu::FbxOwnedManager manager(vuvuvu::FbxObjectManager::Create());
            vuvuvu::FbxIOSettings* settings = vuvuvu::FbxIOSettings::Create(manager.get(), "IOSRoot");
            settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
            vuvuvu::FbxImporter* importer = vuvuvu::FbxImporter::Create(manager.get(), "");
            read = importer->InitializeByName(argv[1], -1, settings) &&
                   importer->Import(vuvuvu::FbxScene::Create(manager.get(), ""));
        } catch (const std::bad_alloc&) {
            read = false;
        }
        peak = line.Peak();
    }
    if (read) {
        std::printf("read %lld\n", static_cast<long long>(peak));
    } else {
        std::printf("refused\n");
    }
    return read ? 0 : 1;
}
