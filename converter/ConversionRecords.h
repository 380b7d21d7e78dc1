#pragma once
// What the converter takes out of a scene, as plain values: nothing here points
// into the scene library, so the scene is gone before any output file is written.
// The import driver fills one ConversionContext; the writers only read it. What the
// run is asked for (ConversionOptions) sits apart from what it finds.
//
// Texts are byte strings as the scene library returns names (no terminator); they
// are written as an int32 length and the bytes. Matrices are 16 floats row by row,
// element [r][c] at 4r + c, for points as row vectors (p' = p x M), translation in
// row 3.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "converter/LargeList.h"
#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace tarvik {

// Lets the name maps below be searched with a string_view, without a copy.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

using Matrix4f = std::array<float, 16>;

struct ModelVertex {
    float position[3] = {0.0f, 0.0f, 0.0f};   // after the X mirror
    float uv[2] = {0.0f, 0.0f};               // u and 1 - v
    float normal[3] = {0.0f, 0.0f, 0.0f};     // after the X mirror
    int32_t boneIndex[4] = {-1, -1, -1, -1};  // into ConversionContext::bones; -1: empty slot
    float boneWeight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Not written: leading slots whose bone index is not -1, and the record's own
    // position in ConversionContext::vertices.
    int32_t influenceCount = 0;
    int32_t vertexIndex = 0;
};

struct MeshEntry {
    std::string materialName;  // empty when the mesh has no material
    std::string textureName;   // the texture's file name, or "Texture<mesh index>.dds"
    int32_t polygonCount = 0;  // after triangulation
};

struct BoneEntry {
    std::string name;          // the skeleton's node's name; empty for a skeleton without node
    int32_t parentIndex = -1;  // into ConversionContext::bones, -1 when none
    Matrix4f matrix = {};      // bind matrix; all zeros when no skin cluster names the bone
};

// One matrix per sampled frame; every track holds exactly frameCount of them.
struct BoneTrack {
    std::vector<Matrix4f> frames;
};

// Material name to texture name. A name is entered once, with the first texture
// found for it; iteration visits the entries in the order they were entered, so
// the model summary lists materials the same way on every platform.
class MaterialMap {
public:
    using Entry = std::pair<std::string, std::string>;

    // False, changing nothing, when the name is already entered.
    bool InsertAbsent(std::string_view material, std::string_view texture) {
        auto [slot, inserted] = mIndex.try_emplace(std::string(material), mEntries.size());
        if (!inserted) return false;
        mEntries.emplace_back(slot->first, std::string(texture));
        return true;
    }
    // Null when the name is not entered.
    const std::string* Find(std::string_view material) const {
        auto found = mIndex.find(material);
        return found == mIndex.end() ? nullptr : &mEntries[found->second].second;
    }
    size_t Size() const { return mEntries.size(); }
    std::vector<Entry>::const_iterator begin() const { return mEntries.begin(); }
    std::vector<Entry>::const_iterator end() const { return mEntries.end(); }

private:
    TextMap<size_t> mIndex;
    std::vector<Entry> mEntries;
};

// Bone names to the first bone of that name, for every bone that has a node: the
// skeleton's parents, the skin clusters and the mesh pass look bones up by name
// through it. Bones without node (empty name, nothing to be found by) stay out.
class BoneNameIndex {
public:
    void Clear() { mFirst.clear(); }
    // Keeps the first index given for a name.
    void Add(std::string_view name, int32_t bone) { mFirst.try_emplace(std::string(name), bone); }
    // -1 when no bone has that name.
    int32_t Find(std::string_view name) const {
        auto found = mFirst.find(name);
        return found == mFirst.end() ? -1 : found->second;
    }

private:
    TextMap<int32_t> mFirst;
};

// The inputs of one run: set before the scene is read, never changed by it.
struct ConversionOptions {
    bool ueModel = false;     // "--uemodel"
    bool rootNoMove = false;  // "--rootnomove"
    // The input file's size, which bounds the sampled animation and the surfaces' grids.
    uint64_t inputBytes = 0;
    // What the whole process may hold, as TARVIK_MEMORY_LIMIT sets it; 0 when unset.
    int64_t memoryLimit = 0;
};

// The environment variable that sets what the whole process may hold, and what a
// message of a run refused for memory says after its reason, so the user finds it.
inline constexpr const char* kMemoryLimitVariable = "TARVIK_MEMORY_LIMIT";
inline constexpr const char* kMemoryRemedy = " (TARVIK_MEMORY_LIMIT raises it)";

// The bytes the run's heap may hold at once, for a file of that many bytes: the
// limit of its memory line and of its account. What the whole process may hold is
// `setLimit` where the user set one (ConversionOptions::memoryLimit), else 64 x the
// file's size + 256 MiB; the program's reserve comes off it, what the line cannot
// count: where the line holds the heap, what the process holds resident when this is
// asked and a margin for what it may yet make resident beside the line
// (ConvertMain.cpp, where the line is opened, gives the figures and their
// measurement). A set limit is above the reserve (ReadMemoryLimit). 0 where the
// line holds the heap and the process's peak resident size passed what it may hold
// already (before main, say): the run cannot end under it.
int64_t RunMemoryLimit(uint64_t inputBytes, int64_t setLimit = 0);

struct ConversionContext {
    ConversionOptions options;
    // The run's one ledger: the read spends its arrays and what it builds from them,
    // the conversion the least its surfaces' grids and triangles hold, the extraction
    // its lists and the sampler its frames, each giving back what it frees. MeasureInput
    // opens it at RunMemoryLimit; unlimited until then.
    vuvuvu::FbxMemoryAccount memory;
    // The run's memory line, where one is open (not owned; null for none): each stage
    // past the read starts the account from what the line counts live
    // (CountAccountFromLine).
    const vuvuvu::FbxMemoryLine* memoryLine = nullptr;
    LargeList<ModelVertex> vertices;  // unique vertices of all meshes, in order of first appearance
    LargeList<int32_t> indices;       // three vertex indices per triangle, meshes in mesh order
    std::vector<BoneEntry> bones;     // one per FbxSkeleton of the scene, in the scene's order
    int32_t frameCount = 0;
    std::vector<BoneTrack> tracks;  // track i belongs to bone i
    std::vector<MeshEntry> meshes;  // one per FbxMesh of the scene, in the scene's order
    MaterialMap materials;
    int32_t meshCount = 0;
    int32_t vertexCount = 0;
    int32_t polygonCount = 0;  // sum over all meshes
    int32_t skeletonCount = 0;

    // Filled with bones by CollectSkeleton; never written to a file.
    BoneNameIndex boneByName;
};

// Has the account count as spent what the run's open line counts live now, nothing
// else: a stage then refuses at once only what would pass the line beside what the
// process really holds, not beside the sum of what earlier stages spent (a read
// spends each decoded array for good, though its buffer goes). False, the account
// as it was, where no line is open.
bool CountAccountFromLine(ConversionContext& context);

}  // namespace tarvik
