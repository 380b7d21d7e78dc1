/*
 * Writes time stamps as fixed-width digits and checks a footer code against a section's identity
 * bytes with a chained XOR. The compact time text doubles as a key of that XOR, so its digits must
 * be identical wherever the same time is used. Mix and Unmix are inverses under one key, and
 * FooterMatches works by undoing mixes alone. Password unscrambling uses the same kind of chain
 * with a short repeating key.
 */
#include "vuvuvu/fieldfile/internal/FbxSectionIdentity.h"

#include <algorithm>
#include <cstring>

namespace vuvuvu {

const unsigned char FbxSectionIdentity::kFileIdSeed[kBytes] = {
    0x20, 0xba, 0x06, 0x4c, 0x34, 0x85, 0x7c, 0x1d, 0x74, 0x2b, 0xbf, 0x39, 0xc9, 0x08, 0x81, 0x22};
const unsigned char FbxSectionIdentity::kFooterKey[kBytes] = {0xad, 0xb5, 0x25, 0x45, 0xab, 0x4f, 0x2f, 0x18,
                                                              0x58, 0x24, 0x9d, 0x75, 0x00, 0x6c, 0xdc, 0x6e};

namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    // The sign is dropped before the range applies, so -5 counts as 5. The 64-bit step is needed
    // because INT32_MIN has no positive 32-bit counterpart.
    int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
    return int32_t(std::clamp<int64_t>(magnitude, low, high));
}

void PutDigits(char* out, int32_t value, int digits) {
    for (int k = digits - 1; k >= 0; --k) {
        out[k] = char('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

// Smallest unit first: {2024, 3, 5, 14, 7, 9, 256} becomes "2509071405032024", with the 256 cut to
// hundredths.
void FbxSectionIdentity::CompactTimeText(const int32_t time[7], char text[kBytes + 1]) {
    PutDigits(text + 0, Clamp(time[6], 0, 999) / 10, 2);
    PutDigits(text + 2, Clamp(time[5], 0, 59), 2);
    PutDigits(text + 4, Clamp(time[4], 0, 59), 2);
    PutDigits(text + 6, Clamp(time[3], 0, 23), 2);
    PutDigits(text + 8, Clamp(time[2], 1, 31), 2);
    PutDigits(text + 10, Clamp(time[1], 1, 12), 2);
    PutDigits(text + 12, Clamp(time[0], 0, 9999), 4);
    text[kBytes] = '\0';
}

// The same time reads "2024-03-05 14:07:09:256" here, largest unit first and with all three digits
// of the last field.
void FbxSectionIdentity::CreationTimeText(const int32_t time[7], char text[kCreationTimeChars + 1]) {
    PutDigits(text + 0, Clamp(time[0], 0, 9999), 4);
    text[4] = '-';
    PutDigits(text + 5, Clamp(time[1], 1, 12), 2);
    text[7] = '-';
    PutDigits(text + 8, Clamp(time[2], 1, 31), 2);
    text[10] = ' ';
    PutDigits(text + 11, Clamp(time[3], 0, 23), 2);
    text[13] = ':';
    PutDigits(text + 14, Clamp(time[4], 0, 59), 2);
    text[16] = ':';
    PutDigits(text + 17, Clamp(time[5], 0, 59), 2);
    text[19] = ':';
    PutDigits(text + 20, Clamp(time[6], 0, 999), 3);
    text[kCreationTimeChars] = '\0';
}

void FbxSectionIdentity::Mix(const unsigned char in[kBytes], const unsigned char key[kBytes],
                             unsigned char out[kBytes]) {
    unsigned char previous = kMixInitialByte;
    for (int i = 0; i < kBytes; ++i) {
        out[i] = static_cast<unsigned char>(previous ^ key[i] ^ in[i]);
        // The output byte is carried on, so changing one input byte changes every output byte from
        // there to the end.
        previous = out[i];
    }
}

void FbxSectionIdentity::Unmix(const unsigned char in[kBytes], const unsigned char key[kBytes],
                               unsigned char out[kBytes]) {
    unsigned char previous = kMixInitialByte;
    for (int i = 0; i < kBytes; ++i) {
        // Saved before the write, so that input and output may be the same array.
        unsigned char stored = in[i];
        out[i] = static_cast<unsigned char>(stored ^ key[i] ^ previous);
        previous = stored;
    }
}

bool FbxSectionIdentity::FooterMatches(const unsigned char identity[kBytes],
                                       const unsigned char footerCode[kBytes],
                                       const char timeText[kBytes + 1]) {
    const auto* time = reinterpret_cast<const unsigned char*>(timeText);
    unsigned char a[kBytes], b[kBytes];
    // Two unmixes, by time and then by the footer key, bring a genuine footer code back to the
    // identity. Both sides are then unmixed by time once more; since that step is one-to-one, it
    // does not alter whether they are equal.
    Unmix(footerCode, time, a);
    Unmix(a, kFooterKey, b);
    Unmix(b, time, a);
    Unmix(identity, time, b);
    return std::memcmp(a, b, kBytes) == 0;
}

void FbxNodeIdScrambling::Unscramble(char* text, int64_t length) const {
    unsigned char previousStored = 0;
    for (int64_t i = 0; i < length; ++i) {
        auto stored = static_cast<unsigned char>(text[i]);
        // The first byte has no predecessor and takes the initial byte instead, so key[0] first
        // comes in at byte 5.
        unsigned char plain = i == 0 ? static_cast<unsigned char>(stored ^ initialByte)
                                     : static_cast<unsigned char>(stored ^ previousStored ^ key[i % 5]);
        text[i] = static_cast<char>(plain);
        // The chain runs over scrambled bytes, and text[i] already holds the plain one.
        previousStored = stored;
    }
}

}  // namespace vuvuvu
