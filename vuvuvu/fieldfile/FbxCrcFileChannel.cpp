/*
 * Computes a 32-bit CRC over a whole channel, highest bit first, and checks it against a fixed
 * residue. The constructor builds the table that Update uses for each byte, and ComputeCrc feeds
 * Update in blocks.
 */
#include "vuvuvu/fieldfile/internal/FbxCrcFileChannel.h"

#include <algorithm>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;
constexpr uint64_t kReadBlockBytes = 65536;

}  // namespace

FbxCrcFileChannel::FbxCrcFileChannel(int64_t baseOffset, FbxFileChannel* parent, FbxChannelState state)
    : FbxFileChannel(baseOffset, parent, state) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        // Entry 1 starts as 0x01000000, reaches 0x80000000 after seven shifts, and the eighth
        // turns it into the polynomial itself.
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ kPolynomial : r << 1;
        mTable[i] = r;
    }
}

uint32_t FbxCrcFileChannel::Update(uint32_t crc, const void* data, uint64_t size) const {
    auto* bytes = static_cast<const unsigned char*>(data);
    for (uint64_t i = 0; i < size; ++i) crc = (crc << 8) ^ mTable[(crc >> 24) ^ bytes[i]];
    return crc;
}

uint32_t FbxCrcFileChannel::ComputeCrc() {
    // The caller's position is put back at the end, so a check can be made between reads.
    int64_t kept = Tell();
    Seek(0, FbxSeekOrigin::eEnd);
    int64_t size = Tell();
    Seek(0);
    uint32_t crc = 0xFFFFFFFF;
    // Whole blocks through the chain: the same sum as byte by byte, without a call per byte.
    FbxOwnedBlock<unsigned char> block(static_cast<unsigned char*>(FbxAllocMemory(kReadBlockBytes)));
    uint64_t remaining = size > 0 ? uint64_t(size) : 0;
    while (remaining > 0) {
        uint64_t got = Read(block.get(), std::min(remaining, kReadBlockBytes));
        if (got == 0) break;
        crc = Update(crc, block.get(), got);
        remaining -= got;
    }
    Seek(kept);
    return crc;
}

bool FbxCrcFileChannel::ChecksumOk() {
    // The sum is compared with a constant, not with a stored value; outside the reading state
    // nothing is read at all.
    return mState == FbxChannelState::eReading && ComputeCrc() == kResidue;
}

}  // namespace vuvuvu
