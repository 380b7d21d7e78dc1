#pragma once
// A caller's bytes behind an FbxUserStream that only reads, for the tests and the fuzz
// targets: the stream road of the file object without a file. A sizeless stream seeks
// from the start only, as a source that cannot tell its length does, so the library
// never learns the size by seeking to the end.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "vuvuvu/base/files/FbxUserStream.h"

namespace vuvuvu::testing {

class FbxMemoryReadStream : public FbxUserStream {
public:
    enum class Seeking { eAnyOrigin, eFromStartOnly };

    // The bytes are not copied: they must outlive the stream.
    explicit FbxMemoryReadStream(std::string_view bytes, Seeking seeking = Seeking::eAnyOrigin)
        : mBytes(bytes), mSeeking(seeking) {}
    FbxMemoryReadStream(std::string&&, Seeking = Seeking::eAnyOrigin) = delete;

    int32_t GetState() override { return mOpen ? kStateOpen : kStateClosed; }
    bool Open(void*) override { return mOpen = true; }
    bool Close() override { return !(mOpen = false); }
    bool Discard() override { return Close(); }
    uint64_t Write(const void*, uint64_t) override { return 0; }
    uint64_t Read(void* buffer, uint64_t count) override {
        const uint64_t n = std::min<uint64_t>(count, mBytes.size() - mPosition);
        if (n > 0) std::memcpy(buffer, mBytes.data() + mPosition, n);
        mPosition += n;
        return n;
    }
    int32_t ReaderFormatId() override { return -1; }
    int32_t WriterFormatId() override { return -1; }
    bool Seek(int64_t offset, FbxSeekOrigin origin) override {
        if (origin != FbxSeekOrigin::eBegin && mSeeking == Seeking::eFromStartOnly) return false;
        const int64_t size = int64_t(mBytes.size());
        const int64_t base = origin == FbxSeekOrigin::eCurrent ? int64_t(mPosition)
                             : origin == FbxSeekOrigin::eEnd   ? size
                                                               : 0;
        // base lies in [0, size], so neither bound can overflow.
        if (offset < -base || offset > size - base) return false;
        mPosition = uint64_t(base + offset);
        return true;
    }
    int64_t Tell() override { return int64_t(mPosition); }
    bool SetPosition(int64_t position) override { return Seek(position, FbxSeekOrigin::eBegin); }
    int32_t GetError() override { return 0; }
    void ClearError() override {}

private:
    std::string_view mBytes;
    Seeking mSeeking;
    uint64_t mPosition = 0;
    bool mOpen = false;
};

}  // namespace vuvuvu::testing
