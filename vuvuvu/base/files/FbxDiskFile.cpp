/*
 * Reads and writes through one of two backings: a stdio file, or a stream the caller lends, to
 * which most calls are simply passed on. On a stdio file, gathered writes may leave the stream's
 * own position behind; mGatheredAt then holds the true one, and operations that depend on the
 * stream's position call CatchUpStream first. Files adopted through AdoptCreated also count their
 * written bytes, so that writeback starts in steps and once more in Close. Derived classes may be
 * open with neither backing, which is why some methods test mFile.
 */
#include "vuvuvu/base/files/FbxDiskFile.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/memory/internal/FbxMemoryLineCount.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

FbxDiskFile::~FbxDiskFile() {
    // By now the derived part of the object is gone, so this can only be this class's own Close. A
    // derived class that overrides Close has to call it from its own destructor.
    FbxDiskFile::Close();
}

bool FbxDiskFile::OpenStream(FbxUserStream* stream, void* streamData) {
    if (!stream || mOpen) return false;
    mStream = stream;
    mUsesStream = true;
    mOpen = stream->Open(streamData);
    return mOpen;
}

bool FbxDiskFile::Open(const char* path, FbxOpenMode mode, bool byteMode) {
    if (mOpen || !path || !*path) return false;
    const char* modeText = nullptr;
    switch (mode) {
        case FbxOpenMode::eRead:
            modeText = byteMode ? "rb" : "r";
            break;
        case FbxOpenMode::eReadWrite:
            modeText = byteMode ? "r+b" : "r+";
            break;
        case FbxOpenMode::eCreate:
            modeText = byteMode ? "wb" : "w";
            break;
        case FbxOpenMode::eCreateReadWrite:
            modeText = byteMode ? "w+b" : "w+";
            break;
        case FbxOpenMode::eAppend:
            modeText = byteMode ? "ab" : "a";
            break;
        default:
            return false;
    }
    platform::FileStatus status;
    bool exists = platform::StatPath(path, status);
    // Folders are refused here because stdio on some systems opens one for reading and fails only
    // at the first read. A missing file under eReadWrite needs no test: the "r+" modes fail on it
    // by themselves.
    if ((mode == FbxOpenMode::eRead && !exists) || (exists && status.isFolder)) return false;
    bool outOfMemory = false;
    mFile = platform::OpenFile(path, modeText, &outOfMemory);
    // The C library's own allocation, refused by the system (no line counts it): the
    // caller's, as any refused one, never a file that is not there.
    if (!mFile && outOfMemory) {
        memory_line::NoteRefusal(FbxMemoryRefusal::eSystem);
        throw std::bad_alloc();
    }
    if (!mFile) return false;
    mGatheredAt = -1;
    mOpen = true;
    mMode = mode;
    mPath.AssignText(path);
    return true;
}

bool FbxDiskFile::CreateBelow(const char* trusted, const char* relative, FbxCreateRule rule) {
    if (mOpen || !trusted || !relative) return false;
    const platform::CreateRule hostRule =
        rule == FbxCreateRule::eExclusive ? platform::CreateRule::eExclusive : platform::CreateRule::eReplace;
    // The two parts go down separately, so the platform call can tell the trusted folder from the
    // name that came out of a file; they are joined below only for OpenPath.
    mFile = platform::CreateFileBelow(trusted, relative, hostRule);
    if (!mFile) return false;
    mGatheredAt = -1;
    mOpen = true;
    mMode = FbxOpenMode::eCreate;
    mPath.AssignText(trusted);
    if (mPath.IsEmpty() || mPath.Text()[mPath.Length() - 1] != '/') mPath.AppendChar('/');
    mPath.AppendText(relative);
    return true;
}

void FbxDiskFile::AdoptCreated(std::FILE* file, FbxCharString&& path) noexcept {
    assert(!mOpen && !mUsesStream && file);
    mFile = file;
    mGatheredAt = -1;
    mOpen = true;
    mMode = FbxOpenMode::eCreate;
    mPath = std::move(path);
    // Zero instead of -1 switches on the counting in CountTowardsWriteback and the last flush in
    // Close; files opened by path stay at -1 and skip both.
    mUnstarted = 0;
}

void FbxDiskFile::AdoptForReading(std::FILE* file, FbxCharString&& path) noexcept {
    AdoptCreated(file, std::move(path));
    // Has to follow AdoptCreated, which sets the create mode.
    mMode = FbxOpenMode::eRead;
}

void FbxDiskFile::CountTowardsWriteback(uint64_t written) noexcept {
    // Far enough apart that the calls cost nothing beside the writes, near enough that
    // the disk works while the rest is made.
    constexpr int64_t kWritebackStep = int64_t{4} << 20;
    if (mUnstarted < 0) return;
    mUnstarted += int64_t(written);
    // The step is 4194304 bytes. Two writes of 3 MiB show the count at work: the first leaves
    // 3145728 and returns, the second reaches 6291456, which resets the count to zero and starts
    // the writeback. The excess is not carried over.
    if (mUnstarted < kWritebackStep) return;
    mUnstarted = 0;
    platform::StartWriteback(mFile);
}

bool FbxDiskFile::Close() {
    if (!mOpen) return true;
    // Set before anything can fail, so a second Close answers true whatever the first one said; a
    // failure is reported once, to the first caller.
    mOpen = false;
    if (mFile) {
        bool closed = CatchUpStream();
        if (mUnstarted >= 0) {
            // The last bytes too, while the caller goes on to its next file.
            closed = std::fflush(mFile) == 0 && closed;
            if (closed) platform::StartWriteback(mFile);
            mUnstarted = -1;
        }
        // Stands to the left of the "&&" so that the file is closed even when an earlier step
        // failed; the failure still reaches the result.
        closed = std::fclose(mFile) == 0 && closed;
        mFile = nullptr;
        mMode = FbxOpenMode::eNone;
        mPath.Clear();
        return closed;
    }
    return mStream ? mStream->Close() : true;
}

int FbxDiskFile::Seek(int64_t offset, FbxSeekOrigin origin) {
    if (!mOpen) return -1;
    if (mUsesStream) return mStream->Seek(offset, origin) ? 0 : -1;
    // An offset from the beginning needs no earlier position, so the extra seek is saved. One from
    // the current position does: with gathered writes ended at 500 and the stream still at 100,
    // moving on by 20 must give 520, not 120.
    if (origin != FbxSeekOrigin::eBegin && !CatchUpStream()) return -1;
    mGatheredAt = -1;
    return platform::SeekFile(mFile, offset, int(origin));
}

int64_t FbxDiskFile::Tell() {
    if (!mOpen) return 0;
    if (mUsesStream) return mStream->Tell();
    if (mGatheredAt >= 0) return mGatheredAt;
    return platform::TellFile(mFile);
}

uint64_t FbxDiskFile::Read(void* buffer, uint64_t count) {
    if (!mOpen || !buffer || count == 0) return 0;
    if (mUsesStream) return mStream->Read(buffer, count);
    if (!CatchUpStream()) return 0;
    return std::fread(buffer, 1, count, mFile);
}

char* FbxDiskFile::ReadLine(char* buffer, int32_t size, bool wordMode) {
    if (!mOpen || !buffer || size < 1) return nullptr;
    if (mUsesStream) return mStream->ReadString(buffer, size, wordMode);
    if (!CatchUpStream()) return nullptr;
    int32_t stored = 0;
    // The lock is taken once for the whole line, since the byte reads below do not lock for
    // themselves. The loops leave by break, not by return, so that the unlock is always reached.
    platform::LockFile(mFile);
    if (wordMode) {
        int byte = platform::GetByteUnlocked(mFile);
        while (byte != EOF && std::isspace(byte)) byte = platform::GetByteUnlocked(mFile);
        while (byte != EOF && !std::isspace(byte) && stored < size - 1) {
            buffer[stored++] = static_cast<char>(byte);
            byte = platform::GetByteUnlocked(mFile);
        }
        // The byte that ended the word, or found no room, stays unread.
        if (byte != EOF) ungetc(byte, mFile);
    } else {
        while (stored < size - 1) {
            int byte = platform::GetByteUnlocked(mFile);
            if (byte == EOF) break;
            buffer[stored++] = static_cast<char>(byte);
            if (byte == '\n') break;
            if (byte == '\r') {
                int next = platform::GetByteUnlocked(mFile);
                // With size 4 and the text "ab\r\n", the carriage return takes the third and last
                // place, so the line feed is put back and is what the next read meets.
                if (next == '\n' && stored < size - 1) {
                    buffer[stored++] = '\n';
                } else if (next != EOF) {
                    ungetc(next, mFile);
                }
                break;
            }
        }
    }
    platform::UnlockFile(mFile);
    buffer[stored] = '\0';
    // In line mode, size 1 leaves no room for a byte, so nothing is read and the empty text is
    // returned unless the file is already at its end or in error.
    if (stored == 0 && (wordMode || std::feof(mFile) || std::ferror(mFile))) return nullptr;
    return buffer;
}

uint64_t FbxDiskFile::Write(const void* data, uint64_t count) {
    if (!mOpen || !data || count == 0) return 0;
    if (mUsesStream) return mStream->Write(data, count);
    if (!CatchUpStream()) return 0;
    const uint64_t written = std::fwrite(data, 1, count, mFile);
    CountTowardsWriteback(written);
    return written;
}

uint64_t FbxDiskFile::WriteGathered(const void* first, uint64_t firstSize, const void* second,
                                    uint64_t secondSize) {
    if (!mOpen || (firstSize > 0 && !first) || (secondSize > 0 && !second)) return 0;
    if (!mUsesStream && mFile) {
        // CatchUpStream is left out on purpose: mGatheredAt is handed over instead, so that a run
        // of these calls needs no seek between them.
        const uint64_t written =
            platform::WriteGathered(mFile, mGatheredAt, first, firstSize, second, secondSize);
        CountTowardsWriteback(written);
        return written;
    }
    const uint64_t written = firstSize == 0 ? 0 : Write(first, firstSize);
    // The second piece is written only after the whole first one, so the count returned is a run
    // without gaps from the start of both. If 6 of 10 bytes of the first go out, the answer is 6.
    if (written != firstSize || secondSize == 0) return written;
    return written + Write(second, secondSize);
}

uint64_t FbxDiskFile::WriteAt(int64_t offset, const void* data, uint64_t count) {
    if (!mOpen || !data || count == 0 || mMode == FbxOpenMode::eAppend) return 0;
    if (!mUsesStream && mFile) {
        const uint64_t written = platform::WriteFileAt(mFile, offset, data, count);
        CountTowardsWriteback(written);
        return written;
    }
    return WriteAtBySeeking(offset, data, count);
}

uint64_t FbxDiskFile::WriteAtBySeeking(int64_t offset, const void* data, uint64_t count) {
    if (!mOpen || !data || count == 0) return 0;
    const int64_t back = Tell();
    if (back < 0 || Seek(offset) != 0) return 0;
    const uint64_t written = Write(data, count);
    // When the way back fails the position promised to the caller is lost, so the call counts as
    // failed even though the bytes may have been written.
    return Seek(back) == 0 ? written : 0;
}

bool FbxDiskFile::WriteFormatted(const char* format, va_list arguments) {
    if (!mOpen || !format) return false;
    uint64_t length = 0;
    FbxOwnedBlock<char> text = FbxFormatAllocatedV(&length, format, arguments);
    // Through the virtual Write, so buffered and stream-backed files print alike.
    return length == 0 || Write(text.get(), length) == length;
}

bool FbxDiskFile::Printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    bool complete = WriteFormatted(format, arguments);
    va_end(arguments);
    return complete;
}

bool FbxDiskFile::Truncate(int64_t size) {
    if (!mOpen || mUsesStream || !CatchUpStream()) return false;
    return platform::TruncateFile(mFile, size);
}

bool FbxDiskFile::AtEnd() {
    if (!mOpen || mUsesStream) return false;
    // The C library sets this mark only when a read tries to go past the end; a read that stops
    // exactly at the last byte still leaves it false.
    return std::feof(mFile) != 0;
}

int64_t FbxDiskFile::GetSize() {
    if (!mOpen) return 0;
    // Tell counts gathered writes too, so the place returned to is the true one even while the
    // stream lags behind.
    int64_t position = Tell();
    if (Seek(0, FbxSeekOrigin::eEnd) != 0) return 0;
    int64_t size = Tell();
    Seek(position);
    return size;
}

void FbxDiskFile::GetMemoryBuffer(void**, uint64_t*) {}

bool FbxDiskFile::CatchUpStream() {
    if (mGatheredAt < 0) return true;
    const int64_t at = mGatheredAt;
    mGatheredAt = -1;
    return platform::SeekFile(mFile, at, 0) == 0;
}

void FbxDiskFile::ClearError() {
    if (!mOpen) return;
    if (mUsesStream) {
        mStream->ClearError();
    } else if (mFile) {  // derived files may be open with no stdio file behind them
        std::clearerr(mFile);
    }
}

int32_t FbxDiskFile::HasError() {
    if (!mOpen) return 0;
    if (mUsesStream) return mStream->GetError();
    return mFile ? std::ferror(mFile) : 0;
}

}  // namespace vuvuvu
