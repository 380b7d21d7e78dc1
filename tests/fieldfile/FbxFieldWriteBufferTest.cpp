// The write buffer: whatever way bytes take (copied, built in place, written straight
// from the caller's memory up to a boundary, patched while held, after they left or
// across the buffer's start), the file ends up holding exactly what was put.

#include "vuvuvu/fieldfile/internal/FbxFieldWriteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "FbxFixtures.h"
#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {
namespace {

using testing::ReadWholeFile;
using testing::ScratchPath;
using Buffer = FbxFieldWriteBuffer;

// Keeps what is written at the stream's position; refuses writes past a budget.
class VectorStream : public FbxUserStream {
public:
    explicit VectorStream(uint64_t budget = UINT64_MAX) : mBudget(budget) {}
    int32_t GetState() override { return mOpen ? kStateOpen : kStateClosed; }
    bool Open(void*) override { return mOpen = true; }
    bool Close() override {
        mOpen = false;
        return true;
    }
    bool Discard() override { return Close(); }
    uint64_t Write(const void* data, uint64_t count) override {
        if (mPosition + count > mBudget) {
            mError = 1;
            return 0;
        }
        if (bytes.size() < mPosition + count) bytes.resize(mPosition + count);
        std::memcpy(bytes.data() + mPosition, data, count);
        mPosition += count;
        return count;
    }
    uint64_t Read(void*, uint64_t) override { return 0; }
    int32_t ReaderFormatId() override { return -1; }
    int32_t WriterFormatId() override { return -1; }
    bool Seek(int64_t offset, FbxSeekOrigin origin) override {
        const int64_t base = origin == FbxSeekOrigin::eBegin     ? 0
                             : origin == FbxSeekOrigin::eCurrent ? int64_t(mPosition)
                                                                 : int64_t(bytes.size());
        if (base + offset < 0) return false;
        mPosition = uint64_t(base + offset);
        return true;
    }
    int64_t Tell() override { return int64_t(mPosition); }
    bool SetPosition(int64_t position) override { return Seek(position, FbxSeekOrigin::eBegin); }
    int32_t GetError() override { return mError; }
    void ClearError() override { mError = 0; }

    std::vector<unsigned char> bytes;

private:
    uint64_t mBudget;
    uint64_t mPosition = 0;
    bool mOpen = false;
    int32_t mError = 0;
};

enum class Target { PlainFile, ChannelAboveFile, CallerStream };

// A run of puts of every size, pieces built in place and patches of every kind,
// mirrored in a model of the file.
void WriteRandomly(Buffer& buffer, uint32_t seed, std::vector<unsigned char>& model) {
    std::mt19937 random(seed);
    auto below = [&](int64_t bound) { return int64_t(random() % uint64_t(bound)); };
    std::vector<unsigned char> piece;
    for (int step = 0; step < 300; ++step) {
        const int64_t kind = below(20);
        if (kind < 12 || model.empty()) {
            // Small, medium, array-sized and very large pieces.
            const int64_t sizes[] = {below(64) + 1, below(20000) + 65,
                                     below(300000) + Buffer::kArrayDirectBytes,
                                     below(400000) + Buffer::kDirectBytes};
            const int64_t size = sizes[kind < 6 ? 0 : kind < 9 ? 1 : kind < 11 ? 2 : 3];
            piece.resize(size_t(size));
            uint32_t state = random();
            for (unsigned char& byte : piece) {
                state = state * 1664525u + 1013904223u;
                byte = static_cast<unsigned char>(state >> 24);
            }
            const bool asArray = kind >= 9 && kind < 11;
            ASSERT_TRUE(asArray ? buffer.PutArray(piece.data(), size) : buffer.Put(piece.data(), size));
            model.insert(model.end(), piece.begin(), piece.end());
        } else if (kind < 14) {
            const int64_t size = below(40) + 1;
            char* at = kind == 12 ? buffer.Reserve(size) : buffer.Place(size);
            if (!at) continue;
            for (int64_t k = 0; k < size; ++k) {
                at[k] = static_cast<char>(random());
                model.push_back(static_cast<unsigned char>(at[k]));
            }
        } else {
            // Patches: near the end (mostly still held), anywhere, or across the start of
            // what the buffer holds.
            const int64_t size = below(24) + 1;
            if (int64_t(model.size()) < size) continue;
            const int64_t last = int64_t(model.size()) - size;
            const int64_t offset = kind < 17 ? last - below(last < 200 ? last + 1 : 200) : below(last + 1);
            unsigned char bytes[24];
            for (int64_t k = 0; k < size; ++k) bytes[k] = static_cast<unsigned char>(random());
            ASSERT_TRUE(buffer.Patch(offset, bytes, size));
            std::memcpy(model.data() + offset, bytes, size_t(size));
        }
        ASSERT_EQ(buffer.Tell(), int64_t(model.size()));
    }
}

TEST(FbxFieldWriteBuffer, TheFileHoldsWhatWasPutWhateverWayItTook) {
    for (Target target : {Target::PlainFile, Target::ChannelAboveFile, Target::CallerStream}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(int(target) * 10 + int(seed));
            const std::string path = ScratchPath("write_buffer.bin");
            FbxFileChannel root;
            VectorStream stream;
            if (target == Target::CallerStream) {
                ASSERT_TRUE(root.OpenStream(&stream, nullptr, "wb"));
            } else {
                ASSERT_TRUE(root.Open(path.c_str(), FbxOpenMode::eCreate));
            }
            // A channel above the file forwards every byte: its patches wait for the end.
            FbxFileChannel above(0, &root, FbxChannelState::eWriting);
            Buffer buffer;
            buffer.Start(target == Target::ChannelAboveFile ? &above : &root, INT64_MAX);
            std::vector<unsigned char> model;
            WriteRandomly(buffer, seed, model);
            EXPECT_TRUE(buffer.Stop());
            EXPECT_TRUE(root.Close());
            const std::vector<unsigned char> written =
                target == Target::CallerStream ? stream.bytes : ReadWholeFile(path);
            ASSERT_EQ(written.size(), model.size());
            EXPECT_TRUE(written == model);
        }
    }
}

// The bytes a patch straddles: some already left, the rest still held.
TEST(FbxFieldWriteBuffer, APatchAcrossTheHeldBytesStartLandsWhole) {
    const std::string path = ScratchPath("write_buffer_straddle.bin");
    FbxFileChannel root;
    ASSERT_TRUE(root.Open(path.c_str(), FbxOpenMode::eCreate));
    Buffer buffer;
    buffer.Start(&root, INT64_MAX);
    std::vector<unsigned char> model(Buffer::kAlignBytes + 100, 7);
    ASSERT_TRUE(buffer.Put(model.data(), 100));
    // Written up to the first boundary; its last 100 bytes stay held.
    ASSERT_TRUE(buffer.PutArray(model.data() + 100, Buffer::kAlignBytes));
    ASSERT_FALSE(buffer.Holds(Buffer::kAlignBytes - 1));
    ASSERT_TRUE(buffer.Holds(Buffer::kAlignBytes));
    const unsigned char patch[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(buffer.Patch(Buffer::kAlignBytes - 4, patch, sizeof patch));
    std::memcpy(model.data() + Buffer::kAlignBytes - 4, patch, sizeof patch);
    EXPECT_TRUE(buffer.Stop());
    EXPECT_TRUE(root.Close());
    EXPECT_TRUE(ReadWholeFile(path) == model);
}

// Place gives room only where every check a value needs passes at once: within the
// buffer and the file's offsets, with nothing unlooked-at and nothing failed.
TEST(FbxFieldWriteBuffer, PlaceGivesRoomOnlyWhenNothingNeedsAChecking) {
    VectorStream stream(100000);
    FbxFileChannel root;
    ASSERT_TRUE(root.OpenStream(&stream, nullptr, "wb"));
    Buffer buffer;
    EXPECT_FALSE(buffer.Placing());
    buffer.Start(&root, 5000);
    EXPECT_NE(buffer.Place(4000), nullptr);
    EXPECT_EQ(buffer.Place(1001), nullptr);  // past the file's last offset
    EXPECT_NE(buffer.Place(1000), nullptr);
    EXPECT_EQ(buffer.Tell(), 5000);

    buffer.Start(&root, INT64_MAX);
    std::vector<char> bytes(Buffer::kBytes, 'x');
    EXPECT_EQ(buffer.Place(Buffer::kBytes + 1), nullptr);  // past the buffer
    ASSERT_NE(buffer.Place(10), nullptr);
    ASSERT_TRUE(buffer.Flush());
    // Bytes reached the channel: nothing is placed until that was looked at.
    EXPECT_FALSE(buffer.Placing());
    EXPECT_EQ(buffer.Place(1), nullptr);
    EXPECT_TRUE(buffer.TakeReached());
    EXPECT_NE(buffer.Place(1), nullptr);
    // A refused write: nothing more, looked at or not.
    EXPECT_FALSE(buffer.Put(bytes.data(), Buffer::kDirectBytes * 2));
    EXPECT_TRUE(buffer.Failed());
    buffer.TakeReached();
    EXPECT_EQ(buffer.Place(1), nullptr);
    EXPECT_FALSE(buffer.Stop());
    EXPECT_FALSE(buffer.Placing());
}

}  // namespace
}  // namespace vuvuvu
