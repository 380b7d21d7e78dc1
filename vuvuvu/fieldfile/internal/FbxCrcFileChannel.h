#pragma once
// A channel that checks a whole file's CRC-32/BZIP2 trailer: the last four bytes hold
// the complement of the CRC of everything before them, most significant byte first,
// so the register over all bytes ends at a fixed residue.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {

class FbxCrcFileChannel : public FbxFileChannel {
public:
    static constexpr uint32_t kResidue = 0xC704DD7B;

    FbxCrcFileChannel(int64_t baseOffset = 0, FbxFileChannel* parent = nullptr,
                      FbxChannelState state = FbxChannelState::eClosed);

    // The register (no final complement) over every byte of the file; the position is kept.
    uint32_t ComputeCrc();
    bool ChecksumOk();

    // Feeds bytes into a register, for callers that sum as they go.
    uint32_t Update(uint32_t crc, const void* data, uint64_t size) const;

private:
    uint32_t mTable[256];
};

}  // namespace vuvuvu
