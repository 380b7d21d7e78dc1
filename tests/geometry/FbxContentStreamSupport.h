/*
 * Keeps a stream's content in a string, so a test can preset what is read, inspect what was
 * written and force short writes. Writes append at the end whatever the position is; only reads
 * advance it.
 */
#pragma once
// Bytes in and out through an FbxUserStream, for the content records that
// geometries hand to the temporary-file peripheral.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "vuvuvu/base/files/FbxUserStream.h"

namespace vuvuvu {

class BytesStream : public FbxUserStream {
public:
    BytesStream() = default;
    explicit BytesStream(std::string content) : bytes(std::move(content)) {}

    std::string bytes;
    size_t position = 0;
    // Writes fail once this many bytes are held.
    size_t writeLimit = SIZE_MAX;

    int32_t GetState() override { return kStateOpen; }
    bool Open(void*) override { return true; }
    bool Close() override { return true; }
    bool Discard() override { return true; }
    uint64_t Write(const void* data, uint64_t count) override {
        // The inner min keeps the subtraction from wrapping when more bytes are held than the
        // limit allows. With a limit of 10 and 8 held, a write of 5 stores 2 and returns 2.
        const uint64_t n = std::min<uint64_t>(count, writeLimit - std::min(writeLimit, bytes.size()));
        bytes.append(static_cast<const char*>(data), n);
        return n;
    }
    uint64_t Read(void* buffer, uint64_t count) override {
        // Needs position to be no greater than the size; reading keeps it so, and a test that sets
        // it must too.
        const uint64_t n = std::min<uint64_t>(count, bytes.size() - position);
        if (n > 0) std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return n;
    }
    int32_t ReaderFormatId() override { return -1; }
    int32_t WriterFormatId() override { return -1; }
    bool Seek(int64_t, FbxSeekOrigin) override { return false; }
    int64_t Tell() override { return static_cast<int64_t>(position); }
    bool SetPosition(int64_t) override { return false; }
    int32_t GetError() override { return 0; }
    void ClearError() override {}
};

inline void AppendInt32(std::string& bytes, int32_t value) {
    bytes.append(reinterpret_cast<const char*>(&value), 4);
}

// Copies the bytes because offset may be unaligned; offset + 4 must lie within the string.
inline int32_t Int32At(const std::string& bytes, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

}  // namespace vuvuvu
