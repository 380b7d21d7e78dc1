/*
 * Tests the channels that read and write a file, both on their own and stacked: a checksum channel
 * and a cipher channel that work through a root channel. Results are compared with values from
 * outside the code under test, namely fixture files, a published check value and the fixture
 * writer's output. Writers are closed before their file is read, since only then is everything on
 * disk. The remaining cases pin down positions, return values at the end of the data, and the
 * state a channel takes from the file it is attached to.
 */
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FbxFixtures.h"
#include "vuvuvu/fieldfile/internal/FbxCipherFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxCrcFileChannel.h"

namespace vuvuvu {
namespace {

using testing::FixturePath;
using testing::FromHex;
using testing::ReadWholeFile;
using testing::ScratchPath;
using testing::WriteWholeFile;

// CipherFile uses this key unless given another, so a writer and a reader that name none agree.
const unsigned char kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Checks the file at path through a checksum channel laid over the whole root, with the given
// cache size.
bool ChecksumOf(const std::string& path, int32_t cacheKb) {
    FbxFileChannel root;
    EXPECT_TRUE(root.Open(path.c_str(), FbxOpenMode::eRead, true, cacheKb));
    // Neither the start nor the end of the file, so a pass that left the root at either place
    // would show.
    root.Seek(123);
    FbxCrcFileChannel crc(0, &root, FbxChannelState::eReading);
    bool ok = crc.ChecksumOk();
    EXPECT_EQ(root.Tell(), 123);  // the pass leaves the position where it was
    return ok;
}

TEST(FbxCrcFileChannel, TrailerPassesAndAnyFlippedBitFails) {
    std::string good = FixturePath("sections_crc_7400.fbx");
    std::vector<unsigned char> bytes = ReadWholeFile(good);
    // Fatal, because the positions below subtract from the size and would wrap around on a tiny
    // file.
    ASSERT_GT(bytes.size(), 600u);
    EXPECT_TRUE(ChecksumOf(good, 0));
    EXPECT_TRUE(ChecksumOf(good, 1));
    EXPECT_FALSE(ChecksumOf(FixturePath("sections_7400.fbx"), 0));  // no trailer at all

    // Spread from the first byte to the last, so damage at both ends and in the middle is tried.
    const size_t positions[] = {0, 1, 27, bytes.size() / 2, bytes.size() - 5, bytes.size() - 1};
    for (size_t position : positions) {
        // Tries the lowest and the highest bit, masks 1 and 128, which makes 12 damaged files in
        // all.
        for (int bit : {0, 7}) {
            // A fresh copy each time, so that exactly one bit differs from the good file.
            std::vector<unsigned char> flipped = bytes;
            flipped[position] ^= (unsigned char)(1u << bit);
            std::string path = ScratchPath("flipped.fbx");
            WriteWholeFile(path, flipped);
            EXPECT_FALSE(ChecksumOf(path, 0)) << "byte " << position << " bit " << bit;
        }
    }
}

TEST(FbxCrcFileChannel, BlockwiseSumMatchesTheReference) {
    // "123456789" has the published check value 0xFC891918; the register is its complement.
    std::string nine = ScratchPath("nine.bin");
    WriteWholeFile(nine, {'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    FbxFileChannel root;
    ASSERT_TRUE(root.Open(nine.c_str(), FbxOpenMode::eRead));
    FbxCrcFileChannel crc(0, &root, FbxChannelState::eReading);
    // ComputeCrc returns the register before the final inversion, here 0x0376E6E7. A caller
    // comparing with a published CRC has to invert one of the two.
    EXPECT_EQ(crc.ComputeCrc(), ~0xFC891918u);

    // Several read blocks long, through a cached root; the reference CRC comes from the writer.
    std::vector<unsigned char> big(200003);
    // Without the shifted term the pattern would repeat every 256 bytes. With it, byte 0 is 0 and
    // byte 512 is 1, so a block read twice or out of turn is likely to change the sum. The odd
    // length leaves a short last block.
    for (size_t i = 0; i < big.size(); ++i) big[i] = (unsigned char)(i * 131 + (i >> 9));
    std::string path = ScratchPath("big.bin");
    WriteWholeFile(path, big);
    std::string out = ScratchPath("big.crc");
    // The writer prints the CRC as hex text, which the shell sends to a file; the test stops here
    // if the writer cannot be run.
    ASSERT_TRUE(testing::FixtureFolder::RunWriter("--crc \"" + path + "\" > \"" + out + "\""));
    std::vector<unsigned char> text = ReadWholeFile(out);
    uint32_t expected = (uint32_t)std::stoul(std::string(text.begin(), text.end()), nullptr, 16);
    FbxFileChannel cached;
    ASSERT_TRUE(cached.Open(path.c_str(), FbxOpenMode::eRead, true, 8));
    FbxCrcFileChannel overCached(0, &cached, FbxChannelState::eReading);
    EXPECT_EQ(overCached.ComputeCrc(), ~expected);

    // The root could still be read, but a channel in the writing state must refuse the check.
    FbxCrcFileChannel notReading(0, &cached, FbxChannelState::eWriting);
    EXPECT_FALSE(notReading.ChecksumOk());
}

// A root channel with a cipher channel from base on; a new file gets base plain bytes of 'h'.
struct CipherFile {
    // Both channels are owned here. The cipher works through the root, so it has to be closed and
    // deleted first.
    FbxFileChannel* root;
    FbxCipherFileChannel* cipher;
    explicit CipherFile(const std::string& path, FbxOpenMode mode, int64_t base,
                        const unsigned char* key = kKey) {
        root = new FbxFileChannel();
        EXPECT_TRUE(root->Open(path.c_str(), mode));
        // When reading, the header is already in the file and is only skipped by the seek below.
        if (mode != FbxOpenMode::eRead) {
            std::vector<unsigned char> header(size_t(base), 'h');
            root->Write(header.data(), header.size());
        }
        // The cipher's data starts at base, and a root opened for reading still stands at 0.
        root->Seek(base);
        cipher = new FbxCipherFileChannel(key, base, root, root->State());
    }
    // Tests that read the file afterwards put the writer in an inner scope, so that this runs and
    // the last block is written before they look.
    ~CipherFile() {
        cipher->Close();
        delete cipher;
        delete root;
    }
};

TEST(FbxCipherFileChannel, BlocksMatchTheReferenceCipher) {
    struct Case {
        const char* name;
        std::vector<unsigned char> key;
        std::vector<unsigned char> plain;
        const char* cipherHex;  // from tests/fixtures/fbxwriter.py --encipher
    };
    // 40 bytes fill two blocks of 16 and half of a third, so 48 bytes are stored.
    std::vector<unsigned char> forty;
    for (int i = 0; i < 40; ++i) forty.push_back((unsigned char)((i * 37 + 5) & 255));
    const Case cases[] = {
        {"five bytes",
         std::vector<unsigned char>(kKey, kKey + 16),
         {'H', 'e', 'l', 'l', 'o'},
         "8d780a04c087207d37ac5ebb4c0437ee"},
        {"three blocks", std::vector<unsigned char>(kKey, kKey + 16), forty,
         "5662508ce3cd14377d662767a6d140bb89d6d921aae37ed5312a1ea1acafc6a5d33ac95a1f67fa9f761cee5f50e091ec"},
        {"zero key", std::vector<unsigned char>(16, 0), std::vector<unsigned char>(16, 0),
         "7b037fb7e1f3006314cc782a75b61f52"},
        {"mixed key", FromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f"), std::vector<unsigned char>(16, 0),
         "23908afbc75087862fe753abd6013593"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Not a multiple of 16, which shows that blocks are counted from base and not from the
        // start of the file.
        const int64_t base = 27;
        std::string path = ScratchPath("cipher.bin");
        {
            CipherFile file(path, FbxOpenMode::eCreateReadWrite, base, c.key.data());
            // The result counts the caller's bytes and not the stored ones: 40 here, although
            // padding brings the block data to 48.
            EXPECT_EQ(file.cipher->Write(c.plain.data(), c.plain.size()), c.plain.size());
        }
        std::vector<unsigned char> stored = ReadWholeFile(path);
        // The header must come through unchanged, as plain bytes in front of the enciphered ones.
        std::vector<unsigned char> expected(base, 'h');
        std::vector<unsigned char> body = FromHex(c.cipherHex);
        expected.insert(expected.end(), body.begin(), body.end());
        EXPECT_EQ(stored, expected);

        CipherFile reader(path, FbxOpenMode::eRead, base, c.key.data());
        // Ten bytes more than are stored: for 48 stored bytes the read asks for 58 and must return
        // 48. The filler value exposes bytes the read claims but never sets.
        std::vector<unsigned char> back(body.size() + 10, 0xAA);
        EXPECT_EQ(reader.cipher->Read(back.data(), back.size()), body.size());
        // The original length is not kept, so the reader gets the zero padding too: five bytes
        // come back as 16.
        std::vector<unsigned char> padded = c.plain;
        padded.resize(body.size(), 0);
        back.resize(body.size());
        EXPECT_EQ(back, padded);
    }
}

TEST(FbxCipherFileChannel, PartialWritesSeeksAndReadsKeepTheSurroundingBytes) {
    std::string path = ScratchPath("cipher-edit.bin");
    const int64_t base = 5;
    std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
    {
        CipherFile file(path, FbxOpenMode::eCreateReadWrite, base);
        file.cipher->Write(text.data(), text.size());
        // A write inside a block reads that block back first.
        EXPECT_EQ(file.cipher->Seek(base + 17), 0);
        // Bytes 17 to 21 lie within the second block, 16 to 31, so the rest of that block has to
        // survive.
        file.cipher->Write("BLACK", 5);
        // Reading elsewhere must not drop the edit held in memory.
        char peek[4];
        // This moves to the first block while the changed second one may not be written yet.
        file.cipher->Seek(base);
        EXPECT_EQ(file.cipher->Read(peek, 3), 3u);
        EXPECT_EQ(std::string(peek, 3), "The");
    }
    std::string expected = text;
    expected.replace(17, 5, "BLACK");
    // The 56 characters are padded to 64, and the 5 header bytes stand before them, giving 69.
    EXPECT_EQ(ReadWholeFile(path).size(), size_t(base + 64));

    CipherFile reader(path, FbxOpenMode::eRead, base);
    // Positions are those of the whole file, so the first enciphered byte is at base and not at 0.
    EXPECT_EQ(reader.cipher->Tell(), base);
    char line[128] = {};
    EXPECT_EQ(reader.cipher->Read(line, expected.size()), expected.size());
    EXPECT_EQ(std::string(line, expected.size()), expected);
    // Past the last whole block only the bytes before it come back.
    EXPECT_EQ(reader.cipher->Seek(base + 60), 0);
    // From offset 60 only 4 of the 64 bytes remain; the next read finds nothing and returns 0.
    EXPECT_EQ(reader.cipher->Read(line, 100), 4u);
    EXPECT_EQ(reader.cipher->Read(line, 100), 0u);
    // Seeking to the end gives the parent's size.
    EXPECT_EQ(reader.cipher->Seek(0, FbxSeekOrigin::eEnd), 0);
    EXPECT_EQ(reader.cipher->Tell(), base + 64);
    EXPECT_EQ(reader.cipher->Seek(-64, FbxSeekOrigin::eCurrent), 0);
    // The size includes the terminator, as with fgets, so 10 yields nine characters.
    EXPECT_STREQ(reader.cipher->ReadLine(line, 10), "The quick");
    EXPECT_FALSE(reader.cipher->AtEnd());
    // These two are not passed on to the root: the size is 0 although the file holds 69 bytes, and
    // truncating is refused.
    EXPECT_EQ(reader.cipher->GetSize(), 0);
    EXPECT_FALSE(reader.cipher->Truncate(0));
}

TEST(FbxCipherFileChannel, EmptyAreaAndLastLineWithoutNewline) {
    std::string path = ScratchPath("cipher-lines.bin");
    {
        CipherFile file(path, FbxOpenMode::eCreateReadWrite, 0);
        // Blocks are numbered from 0, so -1 stands for an area without any; the 12 characters
        // printed below fill block 0.
        EXPECT_EQ(file.cipher->LastBlock(), -1);
        char nothing[4];
        EXPECT_EQ(file.cipher->Read(nothing, 4), 0u);
        EXPECT_TRUE(file.cipher->Printf("first\nlast %d", 7));
    }
    CipherFile reader(path, FbxOpenMode::eRead, 0);
    EXPECT_EQ(reader.cipher->LastBlock(), 0);
    char line[32];
    EXPECT_STREQ(reader.cipher->ReadLine(line, 32), "first\n");
    // The rest of the block follows: the text, then the zero padding of the block.
    char* rest = reader.cipher->ReadLine(line, 32);
    ASSERT_NE(rest, nullptr);
    // Four zero bytes of padding follow the text. The comparison ends at the first of them.
    EXPECT_STREQ(rest, "last 7");
    // A size of 1 has room for the terminator alone and still returns the buffer; a size of 0 has
    // room for nothing and returns null.
    EXPECT_EQ(reader.cipher->ReadLine(line, 1), line);
    EXPECT_EQ(reader.cipher->ReadLine(line, 0), nullptr);
}

TEST(FbxFileChannel, OpenAttachAndForwarding) {
    std::string path = ScratchPath("plain.bin");
    FbxFileChannel root;
    EXPECT_FALSE(root.Open((path + ".missing").c_str(), FbxOpenMode::eRead));
    EXPECT_EQ(root.State(), FbxChannelState::eClosed);
    ASSERT_TRUE(root.Open(path.c_str(), FbxOpenMode::eCreate));
    EXPECT_EQ(root.State(), FbxChannelState::eWriting);
    // Writes the ten characters that the size and read checks further down count on.
    EXPECT_TRUE(root.Printf("%s=%d;", "answer", 42));
    EXPECT_TRUE(root.Close());
    EXPECT_EQ(root.State(), FbxChannelState::eClosed);
    EXPECT_FALSE(root.RootIsOpen());
    EXPECT_FALSE(root.Printf("x"));

    struct AttachCase {
        FbxOpenMode mode;
        FbxChannelState state;
    };
    // A file open for both reading and writing leaves the state at eClosed, though the root still
    // counts as open. None of the three modes empties the file, so its size stays 10 through the
    // loop.
    const AttachCase attaches[] = {{FbxOpenMode::eRead, FbxChannelState::eReading},
                                   {FbxOpenMode::eReadWrite, FbxChannelState::eClosed},
                                   {FbxOpenMode::eAppend, FbxChannelState::eWriting}};
    for (const AttachCase& a : attaches) {
        // Declared before the channels, so C++ destroys it after them.
        FbxDiskFile file;
        ASSERT_TRUE(file.Open(path.c_str(), a.mode));
        FbxFileChannel channel;
        EXPECT_TRUE(channel.Attach(&file));
        EXPECT_EQ(channel.State(), a.state) << "mode " << int(a.mode);
        // A child channel attaches through its parent and copies its state.
        FbxFileChannel child(0, &channel, FbxChannelState::eClosed);
        EXPECT_TRUE(child.Attach(&file));
        EXPECT_EQ(child.State(), a.state);
        EXPECT_TRUE(child.RootIsOpen());
        EXPECT_EQ(child.GetSize(), 10);
        if (a.mode == FbxOpenMode::eRead) {
            // Zeroed and longer than the file, so the ten bytes read are followed by a terminator.
            char text[16] = {};
            EXPECT_EQ(child.Read(text, 15), 10u);
            EXPECT_STREQ(text, "answer=42;");
            EXPECT_EQ(child.RootHasError(), 0);
        }
    }  // the caller's file outlives the channels that borrowed it
}

}  // namespace
}  // namespace vuvuvu
