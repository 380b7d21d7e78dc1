#pragma once
// A stream that a caller hands to the library in place of a path. Every operation
// but ReadString is the concrete stream's own.

#include <cstdint>

#include "vuvuvu/base/files/FbxFileModes.h"

namespace vuvuvu {

class FbxUserStream {
public:
    static constexpr int32_t kStateClosed = 0;
    static constexpr int32_t kStateOpen = 1;
    static constexpr int32_t kStateEmptied = 2;

    virtual int32_t GetState() = 0;
    virtual bool Open(void* streamData) = 0;
    virtual bool Close() = 0;
    // Closes and drops the stream's contents.
    virtual bool Discard() = 0;
    virtual uint64_t Write(const void* data, uint64_t count) = 0;
    virtual uint64_t Read(void* buffer, uint64_t count) = 0;
    // One line (stopAtSpace false: the line end is kept, a carriage return ends the
    // line on its own) or one word (stopAtSpace true: the space or byte 9..13 that ends
    // it is consumed, not stored). Reads byte by byte through Read; the buffer is always
    // terminated. Null when nothing could be read.
    virtual char* ReadString(char* buffer, int32_t size, bool stopAtSpace);
    // Format ids of the stream's data; -1 when the stream does not know them.
    virtual int32_t ReaderFormatId() = 0;
    virtual int32_t WriterFormatId() = 0;
    // True on success.
    virtual bool Seek(int64_t offset, FbxSeekOrigin origin) = 0;
    virtual int64_t Tell() = 0;
    virtual bool SetPosition(int64_t position) = 0;
    virtual int32_t GetError() = 0;
    virtual void ClearError() = 0;
    virtual ~FbxUserStream();
};

}  // namespace vuvuvu
