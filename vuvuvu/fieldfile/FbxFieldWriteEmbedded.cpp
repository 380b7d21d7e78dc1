// Embedding a file's bytes in the field being written, from the media callback or
// from disk, piece by piece so a large file never sits in memory whole.

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/text/FbxBase64.h"
#include "vuvuvu/fieldfile/FbxEmbeddedFileHandler.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadState.h"
#include "vuvuvu/fieldfile/internal/FbxFieldWriteState.h"

namespace vuvuvu {

namespace {

// 512 KB, the most read, encoded or written in one turn of the loop.
constexpr int64_t kPieceBytes = 524288;
// Leaves 5 bytes for the type letter and the 32-bit length, so the whole binary value stays within
// 0x7FFFFFFF.
constexpr int64_t kMaxEmbeddedBytes = 0x7FFFFFFF - 5;

// Where the bytes come from: a callback's block, or an open file.
class EmbeddedSource {
public:
    // Keeps only the pointer, so the block must stay valid until the last piece has been taken.
    // Null is accepted only for a size of 0, where no piece is ever asked for.
    bool OpenMemory(const void* data, uint64_t size) {
        mData = static_cast<const char*>(data);
        mSize = int64_t(size);
        return data || size == 0;
    }
    // Tries the path, then the alternate, passing over null or empty names and folders. The first
    // file that opens decides the result, even if its size cannot be had.
    bool OpenDisk(const char* path, const char* alternate) {
        for (const char* candidate : {path, alternate}) {
            if (!candidate || !*candidate || FbxFilePath::FolderExists(candidate)) continue;
            if (mFile.Open(candidate, FbxOpenMode::eRead)) {
                mSize = mFile.GetSize();
                return mSize >= 0;
            }
        }
        return false;
    }
    int64_t Size() const { return mSize; }
    // The next piece, or null when the bytes end early.
    const char* Next(int64_t length, char* room) {
        // Memory pieces point into the caller's block and leave room unused. The length is not
        // checked here; the writing loop keeps the sum of pieces within Size().
        if (mData) {
            const char* piece = mData + mTaken;
            mTaken += length;
            return piece;
        }
        // A short read counts as failure, because the size has already been promised to the field.
        return mFile.Read(room, uint64_t(length)) == uint64_t(length) ? room : nullptr;
    }

private:
    const char* mData = nullptr;
    int64_t mSize = 0;
    int64_t mTaken = 0;
    FbxDiskFile mFile;
};

}  // namespace

// Settles the source and its size first, then begins the value, copies it piece by piece and
// records the path. Up to BeginValue a return of false leaves the field as it was.
bool FbxFieldFile::WriteEmbeddedFileValue(const char* path, const char* alternatePath, void* context) {
    if (!CanWrite() || !path || !*path) return false;
    // A path already recorded counts as done: the call succeeds without writing a value.
    if (mReader->media.Find(path)) return true;
    FbxEmbeddedFileHandler::DataSource source = FbxEmbeddedFileHandler::DataSource::eFromDisk;
    EmbeddedSource bytes;
    if (FbxEmbeddedFileHandler* callback = mReader->media.Callback()) {
        const void* data = nullptr;
        uint64_t size = 0;
        source = callback->FileData(context, path, data, size);
        if (source == FbxEmbeddedFileHandler::DataSource::eNone) return false;
        if (source == FbxEmbeddedFileHandler::DataSource::eInMemory && !bytes.OpenMemory(data, size))
            return false;
    }
    // Taken both when there is no callback and when the callback leaves the reading to the disk.
    if (source != FbxEmbeddedFileHandler::DataSource::eInMemory && !bytes.OpenDisk(path, alternatePath)) {
        return false;
    }
    const int64_t size = bytes.Size();
    if (size > kMaxEmbeddedBytes) {
        WriteFailed(eFbxInvalidParameter, "Write field error : Value does not fit the record");
        return false;
    }
    if (mWriter->valueCounter <= 0) {
        WriteFailed(eFbxInvalidParameter, "Write field error : Field not opened");
        return false;
    }
    if (!BeginValue(mBinary ? uint64_t(size) + 5 : 0)) return false;
    if (mBinary) {
        unsigned char head[5] = {'R'};
        // The length follows the letter low byte first: 300 bytes give 2C 01 00 00.
        for (int k = 0; k < 4; ++k) head[1 + k] = static_cast<unsigned char>(uint64_t(size) >> (8 * k));
        Put(head, 5);
    }
    // The extra byte keeps the request above zero for an empty file.
    FbxOwnedBlock<char> room(static_cast<char*>(FbxAllocMemory(size_t(std::min(size, kPieceBytes)) + 1)));
    FbxOwnedBlock<char> text;
    for (int64_t done = 0; done < size && !mStatus.IsError();) {
        const int64_t length = std::min(size - done, kPieceBytes);
        const char* piece = bytes.Next(length, room.get());
        if (!piece) {
            // A file that ends before its size leaves a value shorter than it says.
            WriteFailed(eFbxUnknownError, nullptr);
            return false;
        }
        if (mBinary) {
            Put(piece, length);
        } else {
            // Every piece its own quoted text; the value itself is already counted.
            const int64_t capacity = length * 4 / 3 + 8;
            // Allocated at the first text piece, at full piece size, and reused. A piece of 524288
            // bytes has 699058 bytes of room and needs 699052 as Base64.
            if (!text) text.reset(static_cast<char*>(FbxAllocMemory(size_t(kPieceBytes * 4 / 3 + 8))));
            const int64_t encoded = Base64Encode(piece, length, text.get(), capacity);
            Put(",\n \"", 4);
            Put(text.get(), encoded);
            Put("\"", 1);
            mWriter->column += int32_t(encoded) + 1;
        }
        done += length;
    }
    // The loop can also stop on a write error, so the value is ended first and the status tested
    // after.
    EndValue(mBinary ? uint64_t(size) + 5 : 0, false);
    if (mStatus.IsError()) return false;
    // Recorded only after full success; otherwise a later call would find the path and skip a file
    // that was never completely written.
    mReader->media.Record(path,
                          source == FbxEmbeddedFileHandler::DataSource::eInMemory
                              ? FbxEmbeddedMedia::Handling::eByCallback
                              : FbxEmbeddedMedia::Handling::eWritten,
                          "");
    return true;
}

}  // namespace vuvuvu
