#pragma once
// The file object through which the library reads and writes every file: a stdio
// file opened by path, or a caller's FbxUserStream. Every operation on a closed file
// returns 0, null or false and never throws.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/files/FbxFileModes.h"

#if defined(__GNUC__)
#define VUVUVU_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define VUVUVU_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

namespace vuvuvu {

class FbxReplacingFileSet;
class FbxUserStream;

class FbxDiskFile {
public:
    FbxDiskFile() = default;
    virtual ~FbxDiskFile();
    FbxDiskFile(const FbxDiskFile&) = delete;
    FbxDiskFile& operator=(const FbxDiskFile&) = delete;

    // A null stream fails. The file uses the stream from then on, even after Close.
    virtual bool OpenStream(FbxUserStream* stream, void* streamData);
    // Mode 1 needs an existing file; a folder fails in every mode; so does an object
    // that is already open. Throws std::bad_alloc when memory runs out, the C library's
    // for the file's stream included.
    virtual bool Open(const char* path, FbxOpenMode mode, bool byteMode = true);
    // For names that come from file contents: creates (or, by the rule, rewrites) the
    // file `relative` below a folder the caller trusts, never through a symbolic link,
    // and opens it in create mode. The naming rules are FbxMakeFoldersBelow's.
    bool CreateBelow(const char* trusted, const char* relative, FbxCreateRule rule);
    // True for a closed file; otherwise whether closing succeeded.
    virtual bool Close();
    // 0 on success, -1 otherwise.
    virtual int Seek(int64_t offset, FbxSeekOrigin origin = FbxSeekOrigin::eBegin);
    virtual int64_t Tell();
    // Fewer bytes than asked only at the end of the data or on an error; AtEnd tells
    // the two apart.
    virtual uint64_t Read(void* buffer, uint64_t count);
    // One line, with its line end kept (a carriage return ends a line; a line feed right
    // after it belongs to the same line when there is room), or, in word mode, one word
    // after skipped white space. At most size - 1 bytes; null when nothing was read.
    virtual char* ReadLine(char* buffer, int32_t size, bool wordMode = false);
    // Bytes written; fewer than asked means failure.
    virtual uint64_t Write(const void* data, uint64_t count);
    // Both pieces, one after the other; on a plain file in one call to the system.
    virtual uint64_t WriteGathered(const void* first, uint64_t firstSize, const void* second,
                                   uint64_t secondSize);
    // That piece at a file offset; the position stays where it was. On a plain file in
    // one call to the system, with no seek. Refused (0) in append mode, where the system
    // puts every write at the end.
    virtual uint64_t WriteAt(int64_t offset, const void* data, uint64_t count);
    // Writes the whole formatted text, however long, through Write; true when every
    // byte was written.
    VUVUVU_PRINTF_FORMAT(2, 3) virtual bool Printf(const char* format, ...);
    virtual bool Truncate(int64_t size);
    virtual bool AtEnd();
    // Size in bytes; the position is kept.
    virtual int64_t GetSize();
    // Only memory files hand out a buffer; the out values are left unchanged here.
    virtual void GetMemoryBuffer(void** data, uint64_t* size);

    bool IsOpen() const { return mOpen; }
    bool UsesStream() const { return mUsesStream; }
    FbxOpenMode OpenMode() const { return mMode; }
    // The path while open, else the empty text.
    const FbxCharString& OpenPath() const { return mPath; }
    void ClearError();
    // Non-zero after a failed operation; 0 when closed.
    int32_t HasError();

protected:
    // Formats the whole text and writes it through the virtual Write.
    bool WriteFormatted(const char* format, va_list arguments) VUVUVU_PRINTF_FORMAT(2, 0);

    // Puts the stream where gathered writes left the file, before any other use of it.
    bool CatchUpStream();
    // WriteAt through Seek and Write, for files that keep bytes of their own.
    uint64_t WriteAtBySeeking(int64_t offset, const void* data, uint64_t count);

    std::FILE* mFile = nullptr;
    // Where gathered writes left the file while the stream lags behind; -1: the stream
    // knows. Runs of gathered writes then cost no seek each.
    int64_t mGatheredAt = -1;
    FbxUserStream* mStream = nullptr;  // borrowed
    bool mOpen = false;
    bool mUsesStream = false;
    FbxOpenMode mMode = FbxOpenMode::eNone;
    FbxCharString mPath;

private:
    // Files written beside their names (FbxReplacingFileSet) are opened there.
    friend class FbxReplacingFileSet;
    // Opens this closed object on a stdio file created for `path`; allocates nothing,
    // so a file made is always handed out. Such a file is flushed before its commit:
    // its bytes are handed to the disk as they come (StartWriteback), so that the
    // flush waits only for the tail.
    void AdoptCreated(std::FILE* file, FbxCharString&& path) noexcept;
    // The same for a stdio file opened for reading, named by `path`.
    void AdoptForReading(std::FILE* file, FbxCharString&& path) noexcept;
    // Counts bytes written towards the next StartWriteback; past a few MiB starts it.
    void CountTowardsWriteback(uint64_t written) noexcept;

    // Bytes written since the last writeback was started; -1 for a file that is not
    // flushed before a commit.
    int64_t mUnstarted = -1;
};

}  // namespace vuvuvu
