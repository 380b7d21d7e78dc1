// How the import answers on each file named: one line per file, strict checks and
// relaxed ones, "<file> strict <read|failed> <code> relaxed <read|failed> <code>".
// Run through tools/import-answers.sh, which builds it against a build tree's
// libraries, so that two trees' answers over the fixture catalogue can be compared.

#include <cstdio>

#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

void PrintAnswer(const char* path, bool relaxed) {
    using namespace vuvuvu;
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck", relaxed);
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "");
    const bool opened = importer->InitializeByName(path, -1, settings);
    const bool read = opened && importer->Import(scene);
    std::printf(" %s %s %d", relaxed ? "relaxed" : "strict",
                !opened ? "unopened"
                : read  ? "read"
                        : "failed",
                int(importer->GetStatus().Code()));
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::printf("%s", argv[i]);
        PrintAnswer(argv[i], false);
        PrintAnswer(argv[i], true);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
