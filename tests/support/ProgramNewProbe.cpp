// program_new_probe <case> [<arguments>]: a program on vuvuvu::program, its operator new
// routed through the library, showing what that operator new does in one case:
//   handlers     blocks made before main, freed after the program has set memory
//                handlers of its own that keep a header before each block (a pool's
//                way): they go back to the free that made them, never to the new
//                handlers. Prints "freed".
//   new-handler  a block a memory line refuses calls the std::new_handler, which makes
//                room, and is asked for again. Prints "handler <calls> <made>".
//   library <fbx file> <preset file>
//                the program sets such handlers for a while around all it does with
//                the library (a manager, a preset written and read through libxml2, an
//                import), and puts the defaults back once the manager is gone. Prints
//                "read" or "not read", and the blocks of its handlers still live then;
//                any of them freed later goes to the defaults' free, which aborts.
//   library-kept <fbx file> <preset file>
//                the same with the handlers kept to the end: no block made before
//                they were set goes to them, the library's own from before main
//                neither.
// Exits 0 when the case ran through, 3 when a handler was given a block it never
// made, 2 for a wrong command line.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "vuvuvu/FbxProgramStart.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

// Made by static initialisers, before main and before any handler is set.
std::vector<std::unique_ptr<std::string>> gEarly = [] {
    std::vector<std::unique_ptr<std::string>> early;
    for (int i = 0; i < 16; ++i) early.push_back(std::make_unique<std::string>(200, char('a' + i)));
    return early;
}();

constexpr uint64_t kPoolTag = 0x706f6f6c626c6b21u;
constexpr size_t kHeader = 16;  // the tag, then the size asked for
std::atomic<long> gPoolLive{0};

void* PoolMalloc(size_t size) {
    char* raw = static_cast<char*>(std::malloc(size + kHeader));
    if (!raw) return nullptr;
    std::memcpy(raw, &kPoolTag, sizeof kPoolTag);
    const uint64_t asked = size;
    std::memcpy(raw + sizeof kPoolTag, &asked, sizeof asked);
    ++gPoolLive;
    return raw + kHeader;
}
void* PoolCalloc(size_t count, size_t size) {
    void* block = count && size > SIZE_MAX / count - kHeader ? nullptr : PoolMalloc(count * size);
    if (block) std::memset(block, 0, count * size);
    return block;
}
void PoolFree(void* block) {
    if (!block) return;
    char* raw = static_cast<char*>(block) - kHeader;
    uint64_t tag;
    std::memcpy(&tag, raw, sizeof tag);
    if (tag != kPoolTag) {
        std::printf("foreign block freed\n");
        std::fflush(stdout);
        std::_Exit(3);
    }
    --gPoolLive;
    std::free(raw);
}
void* PoolRealloc(void* block, size_t size) {
    void* moved = PoolMalloc(size);
    if (moved && block) {
        uint64_t asked;
        std::memcpy(&asked, static_cast<char*>(block) - kHeader + sizeof kPoolTag, sizeof asked);
        std::memcpy(moved, block, asked < size ? asked : size);
        PoolFree(block);
    }
    return moved;
}

constexpr vuvuvu::FbxMemoryHandlers kPool{&PoolMalloc, &PoolCalloc, &PoolRealloc, &PoolFree};

int FreeEarlyUnderOwnHandlers() {
    const vuvuvu::FbxMemoryHandlers previous = vuvuvu::FbxGetMemoryHandlers();
    if (!vuvuvu::FbxSetMemoryHandlers(kPool)) return 1;
    // A library block goes to the pool, and back; then the program's early blocks go.
    vuvuvu::FbxFreeMemory(vuvuvu::FbxAllocMemory(64));
    gEarly.clear();
    gEarly.shrink_to_fit();
    auto late = std::make_unique<std::string>(300, 'z');
    late.reset();
    vuvuvu::FbxSetMemoryHandlers(previous);
    std::printf("freed\n");
    return 0;
}

char* gSpare = nullptr;
int gHandlerCalls = 0;

void GiveBackTheSpare() {
    ++gHandlerCalls;
    if (!gSpare) throw std::bad_alloc();
    delete[] gSpare;
    gSpare = nullptr;
}

int NewHandlerMakesRoom() {
    constexpr size_t kMiB = size_t{1} << 20;
    vuvuvu::FbxMemoryLine line(int64_t(4 * kMiB));
    if (!line.IsOpen()) return 1;
    gSpare = new char[3 * kMiB];
    std::set_new_handler(&GiveBackTheSpare);
    char* made = nullptr;
    try {
        made = new char[2 * kMiB];
    } catch (const std::bad_alloc&) {
    }
    std::set_new_handler(nullptr);
    std::printf("handler %d %s\n", gHandlerCalls, made ? "made" : "refused");
    delete[] made;
    delete[] gSpare;
    return 0;
}

int UseTheLibraryUnderOwnHandlers(const char* fbx, const char* preset, bool kept) {
    const vuvuvu::FbxMemoryHandlers previous = vuvuvu::FbxGetMemoryHandlers();
    if (!vuvuvu::FbxSetMemoryHandlers(kPool)) return 1;
    bool read = false;
    {
        vuvuvu::FbxOwnedManager manager(vuvuvu::FbxObjectManager::Create());
        vuvuvu::FbxIOSettings* settings = vuvuvu::FbxIOSettings::Create(manager.get(), "IOSRoot");
        vuvuvu::FbxImporter* importer = vuvuvu::FbxImporter::Create(manager.get(), "");
        read = settings->WriteXmlPreset(preset) && settings->ReadXmlPreset(preset) &&
               importer->InitializeByName(fbx, -1, settings) &&
               importer->Import(vuvuvu::FbxScene::Create(manager.get(), ""));
    }
    const long live = gPoolLive;
    if (!kept) vuvuvu::FbxSetMemoryHandlers(previous);
    std::printf("%s, %ld blocks of the handlers live\n", read ? "read" : "not read", live);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    vuvuvu::FbxStartProgram();
    if (argc == 2 && std::strcmp(argv[1], "handlers") == 0) return FreeEarlyUnderOwnHandlers();
    if (argc == 2 && std::strcmp(argv[1], "new-handler") == 0) return NewHandlerMakesRoom();
    if (argc == 4 && std::strcmp(argv[1], "library") == 0)
        return UseTheLibraryUnderOwnHandlers(argv[2], argv[3], false);
    if (argc == 4 && std::strcmp(argv[1], "library-kept") == 0)
        return UseTheLibraryUnderOwnHandlers(argv[2], argv[3], true);
    return 2;
}
