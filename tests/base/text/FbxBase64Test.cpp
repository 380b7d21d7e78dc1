/*
 * Checks Base64 in both directions, into raw buffers and into a string object, where a result of
 * -1 means refusal and other results count the characters or bytes written. Known vectors fix the
 * exact output, a round trip covers many lengths, and the last test pins down the limits on input
 * and capacity.
 */
#include "vuvuvu/base/text/FbxBase64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {
namespace {

// RFC 4648 section 10 test vectors, plus bytes that use "+" and "/".
struct Vector {
    // A std::string with its own size, because one vector contains zero bytes that would end a C
    // string early.
    std::string plain;
    const char* encoded;
};
// For example, the bytes fb ff bf split into the six-bit values 62, 63, 62, 63, which give "+/+/".
const Vector kVectors[] = {
    {"f", "Zg=="},        {"fo", "Zm8="},           {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},    {"foobar", "Zm9vYmFy"},
    {"abc", "YWJj"},      {"\xfb\xff\xbf", "+/+/"}, {std::string("\0\0\0\xff", 4), "AAAA/w=="},
};

TEST(FbxBase64, EncodesAndDecodesStandardVectors) {
    for (const Vector& vector : kVectors) {
        SCOPED_TRACE(vector.encoded);
        char out[64];
        int64_t written =
            Base64Encode(vector.plain.data(), static_cast<int64_t>(vector.plain.size()), out, sizeof out);
        // Asserted rather than expected, since the next line uses the count as a length and -1
        // would become a huge size.
        ASSERT_EQ(written, static_cast<int64_t>(std::strlen(vector.encoded)));
        EXPECT_EQ(std::string(out, static_cast<size_t>(written)), vector.encoded);

        FbxCharString text;
        EXPECT_EQ(Base64EncodeToString(vector.plain.data(), static_cast<int64_t>(vector.plain.size()), text),
                  written);
        EXPECT_STREQ(text.Text(), vector.encoded);

        unsigned char decoded[64];
        int64_t bytes = Base64DecodeString(vector.encoded, decoded, sizeof decoded);
        ASSERT_EQ(bytes, static_cast<int64_t>(vector.plain.size()));
        EXPECT_EQ(0, std::memcmp(decoded, vector.plain.data(), vector.plain.size()));
    }
}

TEST(FbxBase64, RoundTripsEveryByteValueAndLength) {
    std::vector<unsigned char> data(300);
    // 167 is odd, so the first 256 elements take each byte value exactly once.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>((i * 167 + 13) & 0xff);
    // Steps of 37 leave remainders 1, 2, 0 modulo 3 in turn, so both kinds of padding and none
    // occur. The last size is 297.
    for (int64_t size = 1; size <= 300; size += 37) {
        FbxCharString text;
        int64_t written = Base64EncodeToString(data.data(), size, text);
        // Each started group of three bytes gives four characters: 38 bytes make 13 groups and 52
        // characters.
        EXPECT_EQ(written, (size + 2) / 3 * 4);
        std::vector<unsigned char> back(static_cast<size_t>(written));
        ASSERT_EQ(Base64Decode(text.Text(), written, back.data(), written), size);
        EXPECT_EQ(0, std::memcmp(back.data(), data.data(), static_cast<size_t>(size)));
    }
}

TEST(FbxBase64, RefusesBadInputAndSmallBuffers) {
    unsigned char out[16];
    char text[16];
    struct DecodeCase {
        const char* input;
        int64_t capacity;
        int64_t expected;
    };
    const DecodeCase decodes[] = {
        {"YWJ", 16, -1},      // length not a multiple of 4
        {"YW*j", 16, -1},     // outside the alphabet
        {"YWJj", 2, -1},      // capacity below length * 3 / 4
        {"", 16, 0},          //
        {"YQ==garb", 16, 1},  // decoding stops at the first padding character
        {"Y===", 16, 0},      // six bits make no byte
    };
    for (const DecodeCase& c : decodes) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Base64DecodeString(c.input, out, c.capacity), c.expected);
    }
    EXPECT_EQ(Base64Decode(nullptr, 4, out, 16), -1);

    // A null pointer is accepted only together with a size of 0.
    EXPECT_EQ(Base64Encode(nullptr, 0, text, 16), 0);
    EXPECT_EQ(Base64Encode(nullptr, 3, text, 16), -1);
    EXPECT_EQ(Base64Encode("abc", 3, text, 3), -1);   // below 4
    EXPECT_EQ(Base64Encode("abcd", 4, text, 7), -1);  // below (4 * 4 + 8) / 3 = 8
    EXPECT_EQ(Base64Encode("abcd", 4, text, 8), 8);
    // Starts with old content to show that encoding nothing empties the string.
    FbxCharString encoded("stale");
    EXPECT_EQ(Base64EncodeToString(nullptr, 0, encoded), 0);
    EXPECT_TRUE(encoded.IsEmpty());
    EXPECT_EQ(Base64EncodeToString(nullptr, 5, encoded), -1);
}

}  // namespace
}  // namespace vuvuvu
