#pragma once
// The identity of a binary section and the password it may carry.
//
// A section written by us begins with "FileId" (16 bytes) and "CreationTime"; the 16
// bytes after its top-level null record (the footer code) tie the two together:
//     FileId      = Mix(kFileIdSeed, T)
//     footer code = Mix(Mix(FileId, kFooterKey), T)
// where T is the compact time text of the creation time and Mix chains bytes:
//     out[0] = in[0] ^ key[0] ^ kMixInitialByte,  out[i] = out[i-1] ^ key[i] ^ in[i].
// A reader undoes the footer code down to FileId's seed and compares. The constants
// are ours; files from other writers simply do not match (see FbxFieldFile).
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/fieldfile/FbxNodeIdScrambling.h"

namespace vuvuvu {

struct FbxSectionIdentity {
    static constexpr int kBytes = 16;
    static const unsigned char kFileIdSeed[kBytes];
    static const unsigned char kFooterKey[kBytes];
    static constexpr unsigned char kMixInitialByte = 0xF5;

    // Year, month, day, hour, minute, second, millisecond (each clamped as in time
    // stamps) as 16 digits: hundredths, second, minute, hour, day, month, year.
    static void CompactTimeText(const int32_t time[7], char text[kBytes + 1]);
    // The same fields, clamped alike, as "YYYY-MM-DD hh:mm:ss:mmm" (23 characters), the
    // form "CreationTime" records hold.
    static constexpr int kCreationTimeChars = 23;
    static void CreationTimeText(const int32_t time[7], char text[kCreationTimeChars + 1]);

    static void Mix(const unsigned char in[kBytes], const unsigned char key[kBytes],
                    unsigned char out[kBytes]);
    static void Unmix(const unsigned char in[kBytes], const unsigned char key[kBytes],
                      unsigned char out[kBytes]);

    // True when the footer code unmixes (time text, footer key, time text) to what the
    // identity unmixes (time text) to.
    static bool FooterMatches(const unsigned char identity[kBytes], const unsigned char footerCode[kBytes],
                              const char timeText[kBytes + 1]);
};

}  // namespace vuvuvu
