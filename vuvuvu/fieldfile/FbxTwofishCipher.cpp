/*
 * A block cipher of Twofish's structure, with a 16-byte key and 16-byte blocks. SetKey must run
 * first: it turns the key into 40 subkeys and four lookup tables, which encryption and decryption
 * then only read. Each of the 16 rounds passes half of the block through G and mixes the result
 * into the other half. Key words load little-endian but block words big-endian, and byte lanes
 * count from the top of a word; changing any one of these changes the output.
 */
#include "vuvuvu/fieldfile/internal/FbxTwofishCipher.h"

#include "vuvuvu/base/files/FbxByteOrder.h"

namespace vuvuvu {

namespace {

using Byte = unsigned char;

// Expands both byte permutations from their 4-bit tables, so a substitution costs one lookup.
struct Permutations {
    Byte q[2][256];

    Permutations() {
        // The 4-bit tables that define the fixed permutations q0 and q1.
        static const Byte kNibbles[2][4][16] = {
            {{8, 1, 7, 13, 6, 15, 3, 2, 0, 11, 5, 9, 14, 12, 10, 4},
             {14, 12, 11, 8, 1, 2, 3, 5, 15, 4, 10, 6, 7, 0, 9, 13},
             {11, 10, 5, 14, 6, 13, 9, 0, 12, 8, 15, 3, 2, 4, 7, 1},
             {13, 7, 15, 4, 1, 2, 6, 14, 9, 11, 3, 0, 8, 5, 12, 10}},
            {{2, 8, 11, 13, 15, 7, 6, 14, 3, 1, 9, 4, 0, 10, 12, 5},
             {1, 14, 2, 11, 4, 12, 3, 7, 6, 13, 10, 5, 15, 9, 0, 8},
             {4, 12, 7, 5, 1, 6, 9, 10, 0, 14, 13, 8, 2, 11, 3, 15},
             {11, 9, 5, 1, 12, 3, 13, 14, 6, 4, 7, 15, 2, 0, 8, 10}},
        };
        // Rotates four bits right by one: 1 becomes 8, and 14 becomes 7.
        auto rotateNibble = [](unsigned v) { return ((v >> 1) | (v << 3)) & 0xF; };
        for (int which = 0; which < 2; ++which) {
            const auto& t = kNibbles[which];
            for (unsigned x = 0; x < 256; ++x) {
                unsigned a = x >> 4, b = x & 0xF;
                unsigned a1 = a ^ b, b1 = (a ^ rotateNibble(b) ^ (a << 3)) & 0xF;
                unsigned a2 = t[0][a1], b2 = t[1][b1];
                unsigned a3 = a2 ^ b2, b3 = (a2 ^ rotateNibble(b2) ^ (a2 << 3)) & 0xF;
                q[which][x] = Byte((t[3][b3] << 4) | t[2][a3]);
            }
        }
    }
};

const Permutations& Q() {
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race to it.
    static const Permutations permutations;
    return permutations;
}

// Which permutation each lane passes through, innermost first (two key words).
constexpr int kLaneOrder[4][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 0}};
// MDS matrix column of each lane, top row first.
constexpr Byte kMdsColumns[4][4] = {
    {0x01, 0x5B, 0xEF, 0xEF}, {0xEF, 0xEF, 0x5B, 0x01}, {0x5B, 0xEF, 0x01, 0xEF}, {0x5B, 0x01, 0xEF, 0x5B}};

// Carry-less multiplication modulo 0x169: bits of b select shifted copies of a, which are added by
// XOR. Reducing as soon as bit 8 appears keeps x within a byte, so 0x80 times 2 gives 0x100 ^
// 0x169 = 0x69.
Byte MultiplyMds(Byte a, Byte b) {
    unsigned product = 0, x = a;
    for (unsigned y = b; y; y >>= 1) {
        if (y & 1) product ^= x;
        x <<= 1;
        if (x & 0x100) x ^= 0x169;
    }
    return Byte(product);
}

uint32_t MdsColumnTimes(int lane, Byte value) {
    uint32_t word = 0;
    for (int row = 0; row < 4; ++row)
        word |= uint32_t(MultiplyMds(kMdsColumns[lane][row], value)) << (8 * row);
    return word;
}

// Byte lanes are counted from the most significant end of a word.
inline Byte Lane(uint32_t word, int lane) {
    return Byte(word >> (24 - 8 * (lane & 3)));
}

// The count must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined.
inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}
inline uint32_t RotateRight(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// One lane through its three permutations with the two key bytes between them.
Byte LaneSubstitute(int lane, Byte x, uint32_t outerKey, uint32_t innerKey) {
    const Permutations& p = Q();
    Byte y = p.q[kLaneOrder[lane][0]][x] ^ Lane(innerKey, lane);
    y = p.q[kLaneOrder[lane][1]][y] ^ Lane(outerKey, lane);
    return p.q[kLaneOrder[lane][2]][y];
}

// Used by the key schedule alone, with the same byte fed to all four lanes.
uint32_t H(Byte x, uint32_t outerKey, uint32_t innerKey) {
    uint32_t word = 0;
    for (int lane = 0; lane < 4; ++lane)
        word ^= MdsColumnTimes(lane, LaneSubstitute(lane, x, outerKey, innerKey));
    return word;
}

// Remainder of the Reed-Solomon code over GF(2^8) mod x^8+x^6+x^3+x^2+1, one byte step.
uint32_t ReedSolomonStep(uint32_t x) {
    uint32_t b = x >> 24;
    // The leading byte times x, reduced by 0x14D when its top bit falls out.
    uint32_t g2 = ((b << 1) ^ ((b & 0x80) ? 0x14D : 0)) & 0xFF;
    // The byte divided by x, plus g2. For b = 1, g2 is 2 and g3 is 0xA6 ^ 2 = 0xA4.
    uint32_t g3 = ((b >> 1) & 0x7F) ^ ((b & 1) ? (0x14D >> 1) : 0) ^ g2;
    return (x << 8) ^ (g3 << 24) ^ (g2 << 16) ^ (g3 << 8) ^ b;
}

// Folds eight key bytes into four. The odd word goes through all eight steps and the even one
// through the last four, so the arguments cannot be swapped.
uint32_t ReedSolomon(uint32_t even, uint32_t odd) {
    uint32_t r = odd;
    for (int i = 0; i < 4; ++i) r = ReedSolomonStep(r);
    r ^= even;
    for (int i = 0; i < 4; ++i) r = ReedSolomonStep(r);
    return r;
}

}  // namespace

void FbxTwofishCipher::SetKey(const unsigned char key[kKeyBytes]) {
    uint32_t m[4];
    for (int i = 0; i < 4; ++i) m[i] = FbxLoadLittleEndian32(key + 4 * i);
    // Each pass makes two subkeys from the bytes 2i and 2i + 1. Subkeys 0 to 3 whiten the input, 4
    // to 7 the output, and 8 to 39 serve the rounds, two each.
    for (int i = 0; i < 20; ++i) {
        uint32_t a = H(Byte(2 * i), m[0], m[2]);
        uint32_t b = RotateLeft(H(Byte(2 * i + 1), m[1], m[3]), 8);
        mSubkeys[2 * i] = a + b;
        mSubkeys[2 * i + 1] = RotateLeft(a + 2 * b, 9);
    }
    uint32_t outer = ReedSolomon(m[2], m[3]);
    uint32_t inner = ReedSolomon(m[0], m[1]);
    for (int lane = 0; lane < 4; ++lane) {
        for (int x = 0; x < 256; ++x) {
            // Substitution and matrix step are worked out for every byte value now, which leaves G
            // four lookups and three XORs.
            mLaneTables[lane][x] = MdsColumnTimes(lane, LaneSubstitute(lane, Byte(x), outer, inner));
        }
    }
}

// A rotation of 3 sends lanes 3, 0, 1, 2 to tables 0 to 3, as if the word had first been rotated
// right by 8 bits.
uint32_t FbxTwofishCipher::G(uint32_t word, int rotation) const {
    return mLaneTables[0][Lane(word, rotation)] ^ mLaneTables[1][Lane(word, rotation + 1)] ^
           mLaneTables[2][Lane(word, rotation + 2)] ^ mLaneTables[3][Lane(word, rotation + 3)];
}

void FbxTwofishCipher::EncryptBlock(const unsigned char in[kBlockBytes],
                                    unsigned char out[kBlockBytes]) const {
    const uint32_t* k = mSubkeys;
    uint32_t x[4];
    // The whole block is loaded before any output is stored, so both may be the same memory.
    for (int i = 0; i < 4; ++i) x[i] = FbxLoadBigEndian32(in + 4 * i) ^ k[i];
    for (int round = 0; round < 16; ++round) {
        uint32_t t0 = G(x[0], 0);
        uint32_t t1 = G(x[1], 3);
        uint32_t next2 = RotateRight(x[2] ^ (t0 + t1 + k[8 + 2 * round]), 1);
        uint32_t next3 = RotateLeft(x[3], 1) ^ (t0 + 2 * t1 + k[9 + 2 * round]);
        // The halves change places, so the words just altered feed G in the next round.
        x[2] = x[0];
        x[3] = x[1];
        x[0] = next2;
        x[1] = next3;
    }
    // Reading from x[2] onward undoes the swap of the last round.
    for (int i = 0; i < 4; ++i) FbxStoreBigEndian32(x[(i + 2) & 3] ^ k[4 + i], out + 4 * i);
}

void FbxTwofishCipher::DecryptBlock(const unsigned char in[kBlockBytes],
                                    unsigned char out[kBlockBytes]) const {
    const uint32_t* k = mSubkeys;
    uint32_t x[4];
    for (int i = 0; i < 4; ++i) x[(i + 2) & 3] = FbxLoadBigEndian32(in + 4 * i) ^ k[4 + i];
    // Rounds run backwards because their subkeys must: round 15 used k[38] and k[39].
    for (int round = 15; round >= 0; --round) {
        uint32_t previous0 = x[2];
        uint32_t previous1 = x[3];
        // G is never inverted. Its inputs passed through the round unchanged, so the same sums are
        // recomputed and XORed away.
        uint32_t t0 = G(previous0, 0);
        uint32_t t1 = G(previous1, 3);
        // Mirrors the encryption order: there this word was rotated right after the XOR, so here
        // it rotates left before it, and the other word the opposite way.
        uint32_t previous2 = RotateLeft(x[0], 1) ^ (t0 + t1 + k[8 + 2 * round]);
        uint32_t previous3 = RotateRight(x[1] ^ (t0 + 2 * t1 + k[9 + 2 * round]), 1);
        x[0] = previous0;
        x[1] = previous1;
        x[2] = previous2;
        x[3] = previous3;
    }
    for (int i = 0; i < 4; ++i) FbxStoreBigEndian32(x[i] ^ k[i], out + 4 * i);
}

}  // namespace vuvuvu
