#pragma once
// The vertex sharing of the mesh pass: a corner reuses the record equal to it in
// position, uv, normal, bone indices and raw weights, so co-located corners with
// other influences keep their own. Floats compare as numbers: -0 equals +0 and
// NaN equals nothing. An open-addressing table of record indexes over the vertex
// list stands in for a scan from the first record.

#include <cstdint>
#include <vector>

#include "converter/ConversionRecords.h"

namespace tarvik {

class SharedVertexTable {
public:
    // The room the heap holds free, which the table asks as it grows
    // (vuvuvu::FbxHeapFreeRoom unless given).
    using FreeRoom = size_t (*)();
    SharedVertexTable();
    explicit SharedVertexTable(FreeRoom freeRoom) : mFreeRoom(freeRoom) {}

    // A candidate's hash, taken once. Prepare also loads the slot its probe starts
    // at, so that a caller preparing a group of candidates before finding them has
    // their slots in cache by then; the table may grow in between.
    struct Probe {
        uint64_t tag = 0;
        bool findable = false;  // false for a candidate holding a NaN
    };
    Probe Prepare(const ModelVertex& candidate) const;

    // The comparison the table finds records by.
    static bool Same(const ModelVertex& a, const ModelVertex& b) {
        for (int k = 0; k < 4; ++k)
            if (a.boneIndex[k] != b.boneIndex[k]) return false;
        return a.position[0] == b.position[0] && a.position[1] == b.position[1] &&
               a.position[2] == b.position[2] && a.uv[0] == b.uv[0] && a.uv[1] == b.uv[1] &&
               a.normal[0] == b.normal[0] && a.normal[1] == b.normal[1] && a.normal[2] == b.normal[2] &&
               a.boneWeight[0] == b.boneWeight[0] && a.boneWeight[1] == b.boneWeight[1] &&
               a.boneWeight[2] == b.boneWeight[2] && a.boneWeight[3] == b.boneWeight[3];
    }

    // Room for this many more records before the table grows.
    void Reserve(size_t records);
    // The bytes the slots take now, and once Reserve(records) has made its room.
    uint64_t Bytes() const { return uint64_t(mSlots.size()) * sizeof(uint64_t); }
    uint64_t BytesAfterReserve(size_t records) const { return uint64_t(SizeFor(records)) * sizeof(uint64_t); }
    // Whether FindOrAppend grows the table before it takes the probe, and the bytes
    // the slots take once it has.
    bool GrowsOnFind(Probe probe) const { return probe.findable && GrowsBeforeFind(); }
    uint64_t BytesAfterFind(Probe probe) const {
        if (!GrowsOnFind(probe)) return Bytes();
        return uint64_t(mSlots.empty() ? 1024 : mSlots.size() * 2) * sizeof(uint64_t);
    }

    // The index of the record in vertices equal to the candidate; without one the
    // candidate is appended, its vertexIndex set. Throws ExtractionError ("model too
    // large") when the list would reach INT32_MAX records.
    int32_t FindOrAppend(LargeList<ModelVertex>& vertices, const ModelVertex& candidate) {
        return FindOrAppend(vertices, candidate, Prepare(candidate));
    }
    // The same with the candidate's probe from Prepare.
    int32_t FindOrAppend(LargeList<ModelVertex>& vertices, const ModelVertex& candidate, Probe probe);

private:
    static uint64_t HashOf(const ModelVertex& vertex);
    size_t SizeFor(size_t records) const;
    // A findable candidate's search first grows a table it would fill past half.
    bool GrowsBeforeFind() const { return (mFilled + 1) * 2 > mSlots.size(); }
    void Grow(size_t size);

    // Zeroed slots, reached in blocks of 2^16 (a smaller table in one block of its size).
    // Where the heap holds free room for half of them or more (what the meshes and the
    // table's smaller sizes gave back), each block is made on its own, below the size
    // the heap maps by itself once held to memory lines (1 MiB,
    // vuvuvu::FbxHoldHeapToLines), and takes that room before the system's: the heap
    // grows by half the slots at most. Any other table takes one block, given back to
    // the system when the table grows or ends: blocks would grow the heap by more, and
    // it keeps that room once they are freed. A table made from empty at the size that
    // gets large pages (kFbxLargeBlockBytes) takes one block too: probes spread over it
    // then rarely miss the TLB.
    class SlotBlocks {
    public:
        enum class Form { eWhole, eBlocks };

        SlotBlocks() = default;
        SlotBlocks(size_t size, Form form);
        ~SlotBlocks();
        SlotBlocks(const SlotBlocks&) = delete;
        SlotBlocks& operator=(const SlotBlocks&) = delete;
        void swap(SlotBlocks& other) noexcept;

        size_t size() const { return mSize; }
        bool empty() const { return mSize == 0; }
        uint64_t& operator[](size_t slot) { return mBlocks[slot >> kBlockShift][slot & kBlockMask]; }
        const uint64_t& operator[](size_t slot) const {
            return mBlocks[slot >> kBlockShift][slot & kBlockMask];
        }

    private:
        static constexpr int kBlockShift = 16;
        static constexpr size_t kBlockMask = (size_t{1} << kBlockShift) - 1;
        LargeList<uint64_t*> mBlocks;
        // The slots of a table made whole, which mBlocks point into; else empty.
        LargeList<uint64_t> mWhole;
        size_t mSize = 0;
    };

    // Per slot the low 32 bits of the record's hash above its index + 1 (0 for a free
    // slot): a probe compares hashes before it touches a record, and the table grows
    // without hashing again. The size is a power of two, at most 2^32.
    SlotBlocks mSlots;
    size_t mFilled = 0;
    FreeRoom mFreeRoom;
};

}  // namespace tarvik
