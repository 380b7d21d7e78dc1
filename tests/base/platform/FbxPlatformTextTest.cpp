/*
 * Checks the platform's text helpers: conversion between UTF-8 and UTF-16, ASCII character
 * classes, splitting into tokens, and formatting into a fixed buffer. Expected values are written
 * out by hand or worked out from byte ranges. Buffers are filled with marker values where the test
 * must tell written places from untouched ones.
 */
#include "vuvuvu/base/platform/internal/FbxPlatformText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vuvuvu::platform {
namespace {

TEST(FbxPlatformText, ConversionsMeasureAndRefuseShortDestinations) {
    // "a", U+00E9, U+1F600: 1 + 2 + 4 bytes, 1 + 1 + 2 units.
    const char utf8[] = "a\xC3\xA9\xF0\x9F\x98\x80";
    const size_t bytes = sizeof utf8 - 1;
    // With no destination the call only measures.
    EXPECT_EQ(Utf8ToUtf16(utf8, bytes, nullptr, 0), 4u);
    char16_t wide[4] = {};
    // Three units would hold all but the second half of the surrogate pair; the answer is 0, not a
    // partial count.
    EXPECT_EQ(Utf8ToUtf16(utf8, bytes, wide, 3), 0u);
    EXPECT_EQ(Utf8ToUtf16(utf8, bytes, wide, 4), 4u);
    // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten, 0x200,
    // give 0xDE00.
    const char16_t expected[] = {u'a', 0x00E9, 0xD83D, 0xDE00};
    EXPECT_EQ(std::memcmp(wide, expected, sizeof expected), 0);

    EXPECT_EQ(Utf16ToUtf8(wide, 4, nullptr, 0), bytes);
    char narrow[8] = {};
    EXPECT_EQ(Utf16ToUtf8(wide, 4, narrow, bytes - 1), 0u);
    EXPECT_EQ(Utf16ToUtf8(wide, 4, narrow, bytes), bytes);
    EXPECT_EQ(std::memcmp(narrow, utf8, bytes), 0);

    // Embedded NULs are characters, not ends.
    const char withNul[] = {'x', '\0', 'y'};
    // Filled with ones, so the zero expected in the middle must have been written.
    char16_t wideNul[3] = {1, 1, 1};
    EXPECT_EQ(Utf8ToUtf16(withNul, 3, wideNul, 3), 3u);
    EXPECT_EQ(wideNul[1], 0);
    EXPECT_EQ(wideNul[2], u'y');
    EXPECT_EQ(Utf16Length(u"abc"), 3u);
    EXPECT_EQ(Utf16Length(u""), 0u);
}

TEST(FbxPlatformText, CLocaleCharacterClasses) {
    for (int byte = 0; byte < 256; ++byte) {
        // Bytes from 128 up turn negative where char is signed; they must still come back
        // unchanged and not count as space.
        const char ch = static_cast<char>(byte);
        const bool upper = byte >= 'A' && byte <= 'Z';
        const bool lower = byte >= 'a' && byte <= 'z';
        EXPECT_EQ(AsciiToLower(ch), upper ? static_cast<char>(byte + 32) : ch) << byte;
        EXPECT_EQ(AsciiToUpper(ch), lower ? static_cast<char>(byte - 32) : ch) << byte;
        const bool space =
            byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
        EXPECT_EQ(IsAsciiSpace(ch), space) << byte;
    }
}

TEST(FbxPlatformText, TokenizeWalksTokensAndKeepsItsPlaceInTheContext) {
    // Delimiters in a row, or at either end, yield no empty tokens. Null or empty delimiters leave
    // the text as one token.
    const struct {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    } cases[] = {
        {",,a,bc,,d,", ",", {"a", "bc", "d"}},
        {"a b\tc", " \t", {"a", "b", "c"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"abc", nullptr, {"abc"}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        // Tokenize takes writable text, so each case is walked in a copy that outlives the
        // context.
        std::string buffer = c.text;
        char* context = nullptr;
        std::vector<std::string> found;
        for (char* token = Tokenize(buffer.data(), c.delimiters, &context); token;
             token = Tokenize(nullptr, c.delimiters, &context)) {
            found.emplace_back(token);
        }
        EXPECT_EQ(found, c.tokens) << c.text;
        EXPECT_EQ(Tokenize(nullptr, c.delimiters, &context), nullptr);  // stays exhausted
    }

    // Two walks interleaved, each with its own context.
    char first[] = "1 2";
    char second[] = "x,y";
    char* firstContext = nullptr;
    char* secondContext = nullptr;
    EXPECT_STREQ(Tokenize(first, " ", &firstContext), "1");
    EXPECT_STREQ(Tokenize(second, ",", &secondContext), "x");
    EXPECT_STREQ(Tokenize(nullptr, " ", &firstContext), "2");
    EXPECT_STREQ(Tokenize(nullptr, ",", &secondContext), "y");
    // "first" still begins with "1", so the null comes from the missing context, not from a lack
    // of tokens.
    EXPECT_EQ(Tokenize(first, " ", nullptr), nullptr);
}

TEST(FbxPlatformText, FormatCutsToTheBufferAndReportsTheFullLength) {
    char buffer[8];
    std::memset(buffer, 'q', sizeof buffer);
    // The full text "abc-1234" has 8 characters; a size of 5 keeps four and the terminator.
    EXPECT_EQ(Format(buffer, 5, "%s-%d", "abc", 1234), 8);
    EXPECT_STREQ(buffer, "abc-");
    EXPECT_EQ(buffer[5], 'q');  // nothing written past the given size

    EXPECT_EQ(Format(buffer, sizeof buffer, "%d", -12), 3);
    EXPECT_STREQ(buffer, "-12");
    // Without a buffer only the length is told: "0.500000" is 8 characters.
    EXPECT_EQ(Format(nullptr, 0, "%f", 0.5), 8);
}

}  // namespace
}  // namespace vuvuvu::platform
