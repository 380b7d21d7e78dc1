#pragma once
// Twofish with a 128-bit key, 16 rounds, one 16-byte block at a time, in the byte
// order our enciphered files use: block words are read and written most significant
// byte first and the byte lanes of data and key words are counted from the most
// significant end, while the key words are the key bytes read little-endian. The
// results therefore differ from the published test vectors on purpose.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

namespace vuvuvu {

class FbxTwofishCipher {
public:
    static constexpr int kBlockBytes = 16;
    static constexpr int kKeyBytes = 16;

    FbxTwofishCipher() = default;
    explicit FbxTwofishCipher(const unsigned char key[kKeyBytes]) { SetKey(key); }

    void SetKey(const unsigned char key[kKeyBytes]);
    void EncryptBlock(const unsigned char in[kBlockBytes], unsigned char out[kBlockBytes]) const;
    void DecryptBlock(const unsigned char in[kBlockBytes], unsigned char out[kBlockBytes]) const;

private:
    uint32_t G(uint32_t word, int rotation) const;

    uint32_t mSubkeys[40] = {};
    // Key-dependent S-box of each byte lane, already multiplied by its MDS column.
    uint32_t mLaneTables[4][256] = {};
};

}  // namespace vuvuvu
