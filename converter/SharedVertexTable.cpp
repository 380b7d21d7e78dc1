#include "converter/SharedVertexTable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "converter/ExtractionError.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace tarvik {

namespace {

// The float fields that take part in the comparison, in one fixed order.
template <typename Visit>
void ForEachFloat(const ModelVertex& vertex, Visit visit) {
    for (float value : vertex.position) visit(value);
    for (float value : vertex.uv) visit(value);
    for (float value : vertex.normal) visit(value);
    for (float value : vertex.boneWeight) visit(value);
}

bool HasNaN(const ModelVertex& vertex) {
    bool found = false;
    ForEachFloat(vertex, [&](float value) { found = found || std::isnan(value); });
    return found;
}

uint64_t Mix(uint64_t hash, uint32_t word) {
    return (hash ^ word) * 0x9E3779B97F4A7C15ull;
}

}  // namespace

uint64_t SharedVertexTable::HashOf(const ModelVertex& vertex) {
    uint64_t hash = 0x6A09E667F3BCC909ull;
    // -0 and +0 compare equal, so they must hash alike.
    ForEachFloat(vertex, [&](float value) {
        hash = Mix(hash, std::bit_cast<uint32_t>(value == 0.0f ? 0.0f : value));
    });
    for (int32_t bone : vertex.boneIndex) hash = Mix(hash, static_cast<uint32_t>(bone));
    return hash ^ (hash >> 29);
}

SharedVertexTable::SlotBlocks::SlotBlocks(size_t size, Form form) {
    // Made aside, so that a refused block frees those made before it.
    SlotBlocks made;
    const size_t blockSlots = std::min(size, kBlockMask + 1);
    // Every block's place comes first, so that no block is made before one can own it.
    made.mBlocks.resize(size / blockSlots);
    // Written rather than left to the system's zeroed pages: probes then find the
    // slots present, not each first touch of a page a fault.
    if (form == Form::eWhole) made.mWhole.assign(size, 0);
    for (size_t k = 0; k < made.mBlocks.size(); ++k)
        made.mBlocks[k] = form == Form::eWhole
                              ? made.mWhole.data() + k * blockSlots
                              : static_cast<uint64_t*>(vuvuvu::FbxAllocZeroed(blockSlots, sizeof(uint64_t)));
    made.mSize = size;
    swap(made);
}

SharedVertexTable::SlotBlocks::~SlotBlocks() {
    if (mWhole.empty())
        for (uint64_t* block : mBlocks) vuvuvu::FbxFreeMemory(block);
}

void SharedVertexTable::SlotBlocks::swap(SlotBlocks& other) noexcept {
    mBlocks.swap(other.mBlocks);
    mWhole.swap(other.mWhole);
    std::swap(mSize, other.mSize);
}

SharedVertexTable::SharedVertexTable() : mFreeRoom(&vuvuvu::FbxHeapFreeRoom) {}

void SharedVertexTable::Grow(size_t size) {
    const size_t bytes = size * sizeof(uint64_t);
    const bool whole = (mSlots.empty() && bytes >= vuvuvu::kFbxLargeBlockBytes) || mFreeRoom() < bytes / 2;
    SlotBlocks slots(size, whole ? SlotBlocks::Form::eWhole : SlotBlocks::Form::eBlocks);
    const size_t mask = size - 1;
    for (size_t at = 0; at < mSlots.size(); ++at) {
        const uint64_t entry = mSlots[at];
        if (entry == 0) continue;
        size_t slot = size_t(entry >> 32) & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = entry;
    }
    mSlots.swap(slots);
}

size_t SharedVertexTable::SizeFor(size_t records) const {
    // The table stays at most half full; the size stays at most 2^32.
    const size_t needed = std::min(mFilled + records, size_t(INT32_MAX)) * 2 + 2;
    size_t size = mSlots.empty() ? 1024 : mSlots.size();
    while (size < needed) size *= 2;
    return size;
}

void SharedVertexTable::Reserve(size_t records) {
    const size_t size = SizeFor(records);
    if (size != mSlots.size()) Grow(size);
}

SharedVertexTable::Probe SharedVertexTable::Prepare(const ModelVertex& candidate) const {
    // A NaN matches nothing: the candidate is a new record that nothing can find again.
    if (HasNaN(candidate)) return {};
    const uint64_t tag = HashOf(candidate) & 0xFFFFFFFFull;
    if (!mSlots.empty()) __builtin_prefetch(&mSlots[size_t(tag) & (mSlots.size() - 1)]);
    return {tag << 32, true};
}

int32_t SharedVertexTable::FindOrAppend(LargeList<ModelVertex>& vertices, const ModelVertex& candidate,
                                        Probe probe) {
    const uint64_t tag = probe.tag;
    size_t slot = 0;
    if (probe.findable) {
        if (GrowsBeforeFind()) Grow(mSlots.empty() ? 1024 : mSlots.size() * 2);
        const size_t mask = mSlots.size() - 1;
        slot = size_t(tag >> 32) & mask;
        for (uint64_t entry; (entry = mSlots[slot]) != 0; slot = (slot + 1) & mask) {
            if ((entry & ~0xFFFFFFFFull) != tag) continue;
            const ModelVertex& present = vertices[(entry & 0xFFFFFFFFull) - 1];
            if (Same(present, candidate)) return present.vertexIndex;
        }
    }
    if (vertices.size() >= size_t(INT32_MAX) - 1) throw ExtractionError("model too large");
    const int32_t index = static_cast<int32_t>(vertices.size());
    vertices.push_back(candidate);
    vertices.back().vertexIndex = index;
    if (probe.findable) {
        mSlots[slot] = tag | (static_cast<uint64_t>(index) + 1);
        ++mFilled;
    }
    return index;
}

}  // namespace tarvik
