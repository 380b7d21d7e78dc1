#pragma once
// The converter's work written out plainly, for the floors of its benchmarks: the
// model file's vertex records shared through a hand-written hash table,
// little-endian output words and one sampled frame's matrix.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vuvuvu::bench {

inline uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Words appended little-endian, a run at a time.
inline void PutWords(std::vector<unsigned char>& out, const uint32_t* words, size_t count) {
    const size_t at = out.size();
    out.resize(at + count * 4);
    unsigned char* bytes = out.data() + at;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
            bytes[i * 4 + size_t(k)] = static_cast<unsigned char>(words[i] >> (8 * k));
}

inline void PutWord(std::vector<unsigned char>& out, uint32_t word) {
    PutWords(out, &word, 1);
}

struct PlainVertex {
    uint32_t words[16];  // as written: 8 floats, 4 bone indices, 4 weights
};

inline bool IsFloatWord(int k) {
    return k < 8 || k >= 12;
}

inline bool SameVertex(const PlainVertex& a, const PlainVertex& b) {
    for (int k = 0; k < 16; ++k) {
        const bool same = IsFloatWord(k)
                              ? std::bit_cast<float>(a.words[k]) == std::bit_cast<float>(b.words[k])
                              : a.words[k] == b.words[k];
        if (!same) return false;
    }
    return true;
}

// Each distinct record's index, as one would share records by hand: open
// addressing over a power-of-two table of (hash, index) slots, linear probing,
// kept at most half full. Floats compare as numbers, so -0 hashes as +0.
class PlainVertexTable {
public:
    explicit PlainVertexTable(size_t expected) {
        vertices.reserve(expected);
        Grow(expected * 2);
    }

    int32_t IndexOf(const PlainVertex& v) {
        const uint32_t hash = Hash(v);
        for (size_t at = hash & mMask;; at = (at + 1) & mMask) {
            Slot& slot = mSlots[at];
            if (slot.index < 0) {
                slot = {hash, int32_t(vertices.size())};
                vertices.push_back(v);
                if (vertices.size() * 2 > mSlots.size()) Grow(mSlots.size() * 2);
                return int32_t(vertices.size()) - 1;
            }
            if (slot.hash == hash && SameVertex(vertices[size_t(slot.index)], v)) return slot.index;
        }
    }

    std::vector<PlainVertex> vertices;

private:
    struct Slot {
        uint32_t hash;
        int32_t index;
    };

    static uint32_t Hash(const PlainVertex& v) {
        uint64_t h = 0;
        for (int k = 0; k < 16; ++k) {
            const uint32_t word = IsFloatWord(k) && (v.words[k] & 0x7FFFFFFFu) == 0 ? 0 : v.words[k];
            h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        }
        return uint32_t(h >> 32);
    }

    void Grow(size_t wanted) {
        size_t size = 16;
        while (size < wanted) size *= 2;
        mSlots.assign(size, Slot{0, -1});
        mMask = size - 1;
        for (size_t i = 0; i < vertices.size(); ++i) {
            const uint32_t hash = Hash(vertices[i]);
            size_t at = hash & mMask;
            while (mSlots[at].index >= 0) at = (at + 1) & mMask;
            mSlots[at] = {hash, int32_t(i)};
        }
    }

    std::vector<Slot> mSlots;
    size_t mMask = 0;
};

// Appends the vertex as the model file holds it: the weights of its leading filled
// slots divided by their single-precision sum, unless that sum is 0.
inline void PutNormalisedVertex(std::vector<unsigned char>& out, PlainVertex v) {
    int32_t count = 0;
    while (count < 4 && int32_t(v.words[8 + count]) != -1) ++count;
    float sum = 0.0f;
    for (int k = 0; k < count; ++k) sum += std::bit_cast<float>(v.words[12 + k]);
    if (sum != 0.0f)
        for (int k = 0; k < count; ++k) v.words[12 + k] = Bits(std::bit_cast<float>(v.words[12 + k]) / sum);
    PutWords(out, v.words, 16);
}

struct PlainQuaternion {
    float x, y, z, w;
};

inline PlainQuaternion PlainProduct(const PlainQuaternion& a, const PlainQuaternion& q) {
    return {a.w * q.x + a.x * q.w + a.y * q.z - a.z * q.y, a.w * q.y - a.x * q.z + a.y * q.w + a.z * q.x,
            a.w * q.z + a.x * q.y - a.y * q.x + a.z * q.w, a.w * q.w - a.x * q.x - a.y * q.y - a.z * q.z};
}

// One frame's matrix from rotation x, y, z (degrees) and translation x, y, z, with
// unit scale and no pre-rotation: one quaternion per axis, their product, its
// matrix, the X mirror.
inline void PlainFrameMatrix(const float (&value)[6], float* out) {
    PlainQuaternion turn[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float half = value[axis] * 0.017453292f * 0.5f;
        const float s = std::sin(half), c = std::cos(half);
        turn[axis] = {axis == 0 ? s : 0.0f * s, axis == 1 ? s : 0.0f * s, axis == 2 ? s : 0.0f * s, c};
    }
    const PlainQuaternion q = PlainProduct(turn[2], PlainProduct(turn[1], turn[0]));
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
    const float m[9] = {((xx - yy) - zz) + ww,       2 * (q.w * q.z + q.y * q.x), 2 * (q.z * q.x - q.w * q.y),
                        2 * (q.y * q.x - q.w * q.z), ((yy - xx) - zz) + ww,       2 * (q.z * q.y + q.w * q.x),
                        2 * (q.z * q.x + q.w * q.y), 2 * (q.z * q.y - q.w * q.x), ((-xx - yy) + zz) + ww};
    const float rows[16] = {m[0],  -m[1], -m[2], 0, -m[3],     m[4],     m[5],     0,
                            -m[6], m[7],  m[8],  0, -value[3], value[4], value[5], 1};
    std::memcpy(out, rows, sizeof rows);
}

// The animation file's bytes: per bone, per frame at the running sum of sixtieths of
// a second from 0 (in ticks of 1/141,120,000 s), the matrix of the rotation and
// translation that `channels(bone, ticks, values)` gives.
template <typename Channels>
std::vector<unsigned char> PlainAnimationFile(int32_t bones, int32_t frames, Channels channels) {
    std::vector<unsigned char> out;
    out.reserve(8 + size_t(bones) * (4 + size_t(frames) * 64));
    PutWord(out, uint32_t(frames));
    PutWord(out, uint32_t(bones));
    for (int32_t b = 0; b < bones; ++b) {
        PutWord(out, uint32_t(frames));
        double seconds = 0.0;
        for (int32_t f = 0; f < frames; ++f) {
            const int64_t ticks = int64_t(seconds * 141120000.0 + 0.005);
            seconds += 0.016666666666666666;
            float value[6], matrix[16];
            channels(b, ticks, value);
            PlainFrameMatrix(value, matrix);
            for (float element : matrix) PutWord(out, Bits(element));
        }
    }
    return out;
}

}  // namespace vuvuvu::bench
