// The FBX 7 document read over 1,000,000 "GenericNode" records and 1,000,000 "OO"
// connections (each node under the one before it, the first under the scene root),
// in a 64-bit binary file the library's field writer makes. A second case reads a
// 100,000-deep chain of "Model" nodes whose links come in their worst order (every
// pair first, then the pairs joined from the top), where a cycle check that walks
// every ancestor of each new parent would cost the square of the depth.
//
// Timed in the same run, taking turns: ours is the whole read (every pass, the
// strict validation included). The floor calls nothing of the library: it maps
// the file whole, walks its Definitions, Objects and Connections records itself,
// makes a plain object (a name, its parent and its children in order) for each
// record in one array sized by the declared count, keeps them by id in a
// std::unordered_map and makes the same links, skipping a link already made. In
// the chain the floor refuses a link that would close a cycle as ours does, with
// a union-find over the nodes. Both must end with the same number of links (the
// same depth for the chain). Each run starts from a fresh manager; times are
// processor time; the median ratio of the runs is reported with its spread.
// Ratio = ours / floor.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/FbxBenchRatio.h"
#include "bench/FbxBenchTempFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

constexpr int32_t kObjectCount = 1000000;
constexpr int kRuns = 5;

// One object type in Definitions, `count` records of it with empty blocks (ids from
// 1000) and the given "OO" links (child id, parent id; 0 is the scene root), in order.
bool WriteFlatDocument(const std::string& path, const char* type, const char* name, const char* subtype,
                       int32_t count, const std::vector<std::pair<int64_t, int64_t>>& links) {
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eWide, status);
    file.SetVersion7Mode(true);
    if (!file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7500, true, false,
                                 nullptr))
        return false;
    file.BeginWriteField("Definitions");
    file.BeginWriteBlock();
    file.BeginWriteField("ObjectType");
    file.WriteStringValue(type);
    file.BeginWriteBlock();
    file.WriteIntField("Count", count);
    file.EndWriteBlock();
    file.EndWriteField();
    file.EndWriteBlock();
    file.EndWriteField();
    file.BeginWriteField("Objects");
    file.BeginWriteBlock();
    for (int32_t k = 0; k < count; ++k) {
        file.BeginWriteField(type);
        file.WriteInt64Value(1000 + k);
        file.WriteStringValue(name);
        file.WriteStringValue(subtype);
        file.BeginWriteBlock();
        file.EndWriteBlock();
        file.EndWriteField();
    }
    file.EndWriteBlock();
    file.EndWriteField();
    file.BeginWriteField("Connections");
    file.BeginWriteBlock();
    for (const auto& [source, destination] : links) {
        file.BeginWriteField("C");
        file.WriteStringValue("OO");
        file.WriteInt64Value(source);
        file.WriteInt64Value(destination);
        file.EndWriteField();
    }
    file.EndWriteBlock();
    file.EndWriteField();
    return file.Close();
}

bool WriteDocument(const std::string& path) {
    std::vector<std::pair<int64_t, int64_t>> links;
    links.reserve(size_t(kObjectCount));
    for (int32_t k = 0; k < kObjectCount; ++k) links.emplace_back(1000 + k, k == 0 ? 0 : 999 + k);
    return WriteFlatDocument(path, "GenericNode", "GenericNode::G", "", kObjectCount, links);
}

// What both sides must end with: the links below generic nodes and the root.
int64_t CountLinks(FbxScene& scene) {
    int64_t links = scene.GetRootNode()->GetSourceObjectCount();
    for (int32_t i = 0; i < scene.GetSourceObjectCount(); ++i) {
        const FbxObject* object = scene.GetSourceObject(i);
        if (object->IsA(FbxGenericNode::ClassId)) links += object->GetSourceObjectCount();
    }
    return links;
}

struct Session {
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxOwned<FbxFileReaderV7> reader;

    explicit Session(const std::string& path) {
        importer->SetIOSettings(FbxIOSettings::Create(manager, "IOSRoot"));
        reader = FbxMakeOwned<FbxFileReaderV7>(*manager, *importer, 0, importer->GetStatus());
        reader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain);
        reader->GetReadOptions(true);
    }
    ~Session() {
        reader.reset();
        manager->Destroy();
    }
};

// Processor time, which other work on a shared machine disturbs less than the wall clock.
template <typename Body>
double Seconds(Body body) {
    const std::clock_t start = std::clock();
    body();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

double ReadOurs(const std::string& path, int64_t& links) {
    Session session(path);
    bool ok = false;
    const double seconds = Seconds([&] { ok = session.reader->Read(session.scene); });
    links = ok ? CountLinks(*session.scene) : -1;
    return seconds;
}

// ---- the floor: the file's records walked here, 64-bit record fields (version 7500 on)

uint64_t FileU64(const unsigned char* file, uint64_t at) {
    uint64_t value;
    std::memcpy(&value, &file[at], 8);
    return value;
}

// One record: its name, its values from `values` on, and its nested records
// between `nested` and `end`.
struct PlainRecord {
    std::string_view name;
    uint64_t values, nested, end;
};

// The record at `position` (before `end`), stepping past it; false at the null
// record that closes a list.
bool NextRecord(const unsigned char* file, uint64_t& position, uint64_t end, PlainRecord& record) {
    if (position + 25 > end) return false;
    const uint64_t recordEnd = FileU64(file, position);
    if (recordEnd == 0) return false;
    const uint64_t valueBytes = FileU64(file, position + 16);
    const unsigned char nameLength = file[position + 24];
    record.name = std::string_view(reinterpret_cast<const char*>(&file[position + 25]), nameLength);
    record.values = position + 25 + nameLength;
    record.nested = record.values + valueBytes;
    record.end = recordEnd;
    position = recordEnd;
    return true;
}

// The values of a record in order; the type codes are those the writer gives them.
struct PlainValues {
    const unsigned char* file;
    uint64_t at;

    int64_t Int64() {
        int64_t value;
        std::memcpy(&value, &file[at + 1], 8);
        at += 9;
        return value;
    }
    std::string_view String() {
        uint32_t length;
        std::memcpy(&length, &file[at + 1], 4);
        const std::string_view text(reinterpret_cast<const char*>(&file[at + 5]), length);
        at += 5 + length;
        return text;
    }
};

// The object's own name from "Name\x00\x01Class" as binary files hold it.
std::string_view ObjectName(std::string_view stored) {
    const size_t separator = stored.find(std::string_view("\x00\x01", 2));
    return separator == std::string_view::npos ? stored : stored.substr(0, separator);
}

// A scene object read plainly: its name, its parent and its children in order.
struct PlainDocumentObject {
    std::string name;
    int32_t parent = -1, firstChild = -1, lastChild = -1, nextSibling = -1;  // indices; -1 for none
};

// The plain scene a floor reads into: the root node (id 0) first, then the
// objects in file order, found by id through a hash map.
struct PlainDocument {
    std::vector<PlainDocumentObject> objects;
    std::unordered_map<int64_t, int32_t> byId;

    // Joins the child under its parent unless it is there already (no node of
    // these files is ever moved).
    void Link(int32_t child, int32_t parent) {
        PlainDocumentObject& from = objects[size_t(child)];
        if (from.parent == parent) return;
        PlainDocumentObject& to = objects[size_t(parent)];
        from.parent = parent;
        (to.lastChild < 0 ? to.firstChild : objects[size_t(to.lastChild)].nextSibling) = child;
        to.lastChild = child;
    }
};

struct Unmap {
    uint64_t size;
    void operator()(void* mapped) const { ::munmap(mapped, size); }
};

// Makes an object of every `type` record under Objects (room made for the
// count Definitions declares, no more than the file's bytes can hold), then
// calls link(child index, parent index) for every "OO" connection in order.
template <typename Link>
void ReadPlainDocument(const std::string& path, std::string_view type, PlainDocument& document, Link link) {
    // The file mapped whole, as a plain reader takes it.
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor < 0) std::abort();
    struct stat status;
    if (::fstat(descriptor, &status) != 0) std::abort();
    const uint64_t size = uint64_t(status.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    ::close(descriptor);
    if (mapped == MAP_FAILED) std::abort();
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    const std::unique_ptr<void, Unmap> mapping(mapped, Unmap{size});
    const unsigned char* file = static_cast<const unsigned char*>(mapped);
    if (size < 27) std::abort();
    uint32_t version;
    std::memcpy(&version, &file[23], 4);
    if (version < 7500) std::abort();
    document.objects.push_back({"RootNode"});
    document.byId.emplace(0, 0);
    PlainRecord top;
    for (uint64_t position = 27; NextRecord(file, position, size, top);) {
        PlainRecord record;
        if (top.name == "Definitions") {
            for (uint64_t at = top.nested; NextRecord(file, at, top.end, record);) {
                PlainRecord count;
                if (record.name != "ObjectType" || PlainValues{file, record.values}.String() != type)
                    continue;
                for (uint64_t inner = record.nested; NextRecord(file, inner, record.end, count);) {
                    if (count.name != "Count") continue;
                    int32_t declared;
                    std::memcpy(&declared, &file[count.values + 1], 4);
                    const uint64_t room = std::min<uint64_t>(uint64_t(std::max(declared, 0)), size / 25);
                    document.objects.reserve(size_t(room) + 1);
                    document.byId.reserve(size_t(room) + 1);
                }
            }
        } else if (top.name == "Objects") {
            for (uint64_t at = top.nested; NextRecord(file, at, top.end, record);) {
                if (record.name != type) continue;
                PlainValues values{file, record.values};
                const int64_t id = values.Int64();
                if (document.byId.emplace(id, int32_t(document.objects.size())).second)
                    document.objects.push_back({std::string(ObjectName(values.String()))});
            }
        } else if (top.name == "Connections") {
            for (uint64_t at = top.nested; NextRecord(file, at, top.end, record);) {
                if (record.name != "C") continue;
                PlainValues values{file, record.values};
                if (values.String() != "OO") continue;
                const auto child = document.byId.find(values.Int64());
                const auto parent = document.byId.find(values.Int64());
                if (child != document.byId.end() && parent != document.byId.end())
                    link(child->second, parent->second);
            }
        }
    }
}

double ReadFloor(const std::string& path, int64_t& links) {
    PlainDocument document;
    const double seconds = Seconds([&] {
        ReadPlainDocument(path, "GenericNode", document,
                          [&](int32_t child, int32_t parent) { document.Link(child, parent); });
    });
    links = 0;
    for (const PlainDocumentObject& object : document.objects) links += object.parent >= 0;
    return seconds;
}

void BM_Fbx7DocumentRead(benchmark::State& state) {
    const std::string path = bench::RunOwnTempPath("vuvuvu-bench-fbx7-document", ".fbx");
    if (!WriteDocument(path)) {
        state.SkipWithError("the benchmark file could not be written");
        return;
    }
    for (auto _ : state) {
        bench::MeasureReadsInTurns(state, kRuns, path, &ReadOurs, &ReadFloor,
                                   [](int64_t links) { return links == kObjectCount; });
    }
    std::filesystem::remove(path);
    state.counters["objects"] = kObjectCount;
}
BENCHMARK(BM_Fbx7DocumentRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int32_t kChainDepth = 100000;

// Parent id of chain node k (ids from 1000; 0 is the scene root), in file order.
std::vector<std::pair<int64_t, int64_t>> WorstOrderChainLinks() {
    std::vector<std::pair<int64_t, int64_t>> links;
    links.emplace_back(1000, 0);
    for (int32_t k = 1; k < kChainDepth; k += 2) links.emplace_back(1000 + k, 999 + k);
    for (int32_t k = 2; k < kChainDepth; k += 2) links.emplace_back(1000 + k, 999 + k);
    return links;
}

bool WriteChain(const std::string& path) {
    return WriteFlatDocument(path, "Model", "Model::N", "Null", kChainDepth, WorstOrderChainLinks());
}

// The depth below the root of the deepest node: the chain's length when it holds.
int64_t ChainDepth(FbxScene& scene) {
    int64_t deepest = 0;
    for (int32_t i = 0; i < scene.GetNodeCount(); ++i) {
        int64_t depth = 0;
        const FbxNode* node = scene.GetNode(i);
        if (!node || node->GetChildCount() != 0) continue;
        for (; node && node != scene.GetRootNode(); node = node->GetParent()) ++depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

// The floor reads the chain file into plain nodes, each link checked for a cycle
// through a union-find of the trees made so far (every node of the file has one
// link, so a new child is the top of its own tree).
double ChainFloor(const std::string& path, int64_t& depth) {
    PlainDocument document;
    std::vector<int32_t> tree;  // union-find: an index up, itself at the top
    const auto top = [&tree](int32_t i) {
        while (tree[size_t(i)] != i) i = tree[size_t(i)] = tree[size_t(tree[size_t(i)])];
        return i;
    };
    const double seconds = Seconds([&] {
        ReadPlainDocument(path, "Model", document, [&](int32_t child, int32_t parent) {
            // Connections come after every object: each node its own tree at the first link.
            if (tree.size() != document.objects.size()) {
                tree.resize(document.objects.size());
                for (size_t i = 0; i < tree.size(); ++i) tree[i] = int32_t(i);
            }
            const int32_t childTop = top(child), parentTop = top(parent);
            if (childTop == parentTop) return;
            tree[size_t(childTop)] = parentTop;
            document.Link(child, parent);
        });
    });
    // The depth below the root of the deepest node, untimed.
    std::vector<int64_t> depthOf(document.objects.size(), -1);
    depthOf[0] = 0;
    depth = 0;
    for (size_t i = 1; i < document.objects.size(); ++i) {
        std::vector<size_t> path;
        size_t node = i;
        while (depthOf[node] < 0 && document.objects[node].parent >= 0) {
            path.push_back(node);
            node = size_t(document.objects[node].parent);
        }
        if (depthOf[node] < 0) continue;  // not under the root
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            depthOf[*it] = depthOf[node] + int64_t(path.rend() - it);
        depth = std::max(depth, depthOf[i]);
    }
    return seconds;
}

void BM_Fbx7WorstOrderChainRead(benchmark::State& state) {
    const std::string path = bench::RunOwnTempPath("vuvuvu-bench-fbx7-chain", ".fbx");
    if (!WriteChain(path)) {
        state.SkipWithError("the benchmark file could not be written");
        return;
    }
    for (auto _ : state) {
        bench::MeasureRatioInTurns(
            state, kRuns,
            [&] {
                Session session(path);
                bool ok = false;
                const double seconds = Seconds([&] { ok = session.reader->Read(session.scene); });
                return std::make_pair(seconds, ok ? ChainDepth(*session.scene) : int64_t(-1));
            },
            [&] {
                int64_t depth = 0;
                const double seconds = ChainFloor(path, depth);
                return std::make_pair(seconds, depth);
            },
            [](int64_t depth) { return depth == kChainDepth; });
    }
    std::filesystem::remove(path);
    state.counters["depth"] = kChainDepth;
}
BENCHMARK(BM_Fbx7WorstOrderChainRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
