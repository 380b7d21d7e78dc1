// The library's standard containers take their memory from its handlers, not from
// the program's operator new: a caller counting the handlers (a memory line) sees
// what an import holds, whether or not it routes its own operator new. Every file
// of the fixture catalogue is read through the importer, the handlers and operator
// new counted apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/programnew/FbxCountedNew.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// What a read may still take from operator new, every file: a container template's
// text, which the XML reader holds in a std::string while it parses it (882 bytes in
// 4 blocks for extras7_7400.fbx). Before the library's containers took the handlers,
// the catalogue's largest was 7,883 bytes in 134 blocks, 1,439 in 47 for an FBX 5
// character.
constexpr int64_t kReadNewBytes = 1 << 10;

struct SplitRead {
    std::string file;
    int64_t newBytes = 0;
    int64_t newBlocks = 0;
    int64_t handlerBytes = 0;  // asked of the handlers in all
    int64_t handlerPeak = 0;
};

// A whole import, from the manager's creation to its destruction.
SplitRead ReadSplit(const std::filesystem::path& path) {
    SplitRead read;
    read.file = path.filename().string();
    const std::string name = path.string();
    testing::FbxLiveBytes live;
    testing::FbxCountedNew counted;
    {
        const FbxOwnedManager manager(FbxObjectManager::Create());
        FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
        FbxImporter* importer = FbxImporter::Create(manager.get(), "");
        FbxScene* scene = FbxScene::Create(manager.get(), "Scene");
        if (importer->InitializeByName(name.c_str(), -1, settings)) importer->Import(scene);
    }
    read.newBytes = counted.Bytes();
    read.newBlocks = counted.Blocks();
    read.handlerBytes = live.Asked();
    read.handlerPeak = live.Peak();
    return read;
}

TEST(FbxLibraryContainersTest, ContainersTakeTheHandlers) {
    testing::FbxLiveBytes live;
    testing::FbxCountedNew counted;
    {
        FbxHandlerVector<int64_t> numbers;
        for (int64_t i = 0; i < 1000; ++i) numbers.push_back(i);
        FbxHandlerUnorderedMap<int64_t, int64_t> byNumber;
        for (int64_t i : numbers) byNumber[i] = -i;
        FbxHandlerMap<int64_t, FbxHandlerString> named;
        named[7] = FbxHandlerString(100, 'x');
        FbxHandlerDeque<int64_t> queue(numbers.begin(), numbers.end());
        EXPECT_EQ(byNumber[999], -999);
        EXPECT_EQ(queue.back(), 999);
    }
    EXPECT_EQ(counted.Bytes(), 0);
    EXPECT_GT(live.Asked(), int64_t(1000 * sizeof(int64_t)));
    EXPECT_EQ(live.Now(), 0);
}

TEST(FbxLibraryContainersTest, CatalogueReadsTakeNothingFromOperatorNew) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(testing::FixtureFolder::Get().Path()))
        if (entry.is_regular_file() && entry.path().extension() == ".fbx") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    SplitRead worst, largest;
    for (const std::filesystem::path& path : files) {
        const SplitRead read = ReadSplit(path);
        EXPECT_LE(read.newBytes, kReadNewBytes) << read.file << ": " << read.newBytes << " bytes in "
                                                << read.newBlocks << " blocks from operator new";
        if (read.newBytes > worst.newBytes) worst = read;
        if (read.handlerBytes > largest.handlerBytes) largest = read;
    }
    std::printf(
        "%zu files; most from operator new: %s, %lld bytes in %lld blocks (handlers: %lld asked, peak %lld); "
        "most through the handlers: %s, %lld asked, peak %lld (operator new: %lld)\n",
        files.size(), worst.file.c_str(), (long long)worst.newBytes, (long long)worst.newBlocks,
        (long long)worst.handlerBytes, (long long)worst.handlerPeak, largest.file.c_str(),
        (long long)largest.handlerBytes, (long long)largest.handlerPeak, (long long)largest.newBytes);
}

}  // namespace
}  // namespace vuvuvu
