#pragma once
// How section passwords are stored, which a reader of another writer's files may set.

#include <cstdint>

namespace vuvuvu {

// Password texts of sections ("NodeId") are stored scrambled:
//     stored[0] = text[0] ^ initial byte,  stored[i] = text[i] ^ stored[i-1] ^ key[i % 5].
struct FbxNodeIdScrambling {
    static constexpr unsigned char kDefaultInitialByte = 0x04;
    static constexpr char kDefaultKey[6] = "vuVUv";

    unsigned char initialByte = kDefaultInitialByte;
    char key[5] = {kDefaultKey[0], kDefaultKey[1], kDefaultKey[2], kDefaultKey[3], kDefaultKey[4]};

    // In place, over length bytes.
    void Unscramble(char* text, int64_t length) const;
};

}  // namespace vuvuvu
