#pragma once
// The stream behind the temporary-file peripheral: one file in the system's
// temporary folder, named "tolp" and a unique suffix, created when the stream is
// first opened and deleted when it is discarded.

#include <cstdint>
#include <cstdio>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/files/FbxUserStream.h"

namespace vuvuvu {

class FbxStdioStream : public FbxUserStream {
public:
    FbxStdioStream() = default;
    FbxStdioStream(const FbxStdioStream&) = delete;
    FbxStdioStream& operator=(const FbxStdioStream&) = delete;
    // Deletes the file too: a temporary file never outlives its stream.
    ~FbxStdioStream() override;

    // kStateOpen while a file is open; else kStateEmptied once a file was discarded.
    int32_t GetState() override;
    // The stream data is not used. Creates a new temporary file unless one is open;
    // true when a file is open afterwards.
    bool Open(void* streamData) override;
    // Closes the file but keeps it on disk until Discard or the next Open.
    bool Close() override;
    // Closes and deletes the file.
    bool Discard() override;
    uint64_t Write(const void* data, uint64_t count) override;
    uint64_t Read(void* buffer, uint64_t count) override;
    int32_t ReaderFormatId() override { return -1; }
    int32_t WriterFormatId() override { return -1; }
    bool Seek(int64_t offset, FbxSeekOrigin origin) override;
    int64_t Tell() override;
    bool SetPosition(int64_t position) override;
    int32_t GetError() override { return 0; }
    void ClearError() override {}

    // Hands buffered bytes to the system; true when all of them went.
    bool Flush();
    // The file's path while it exists, else empty.
    const FbxCharString& Path() const { return mPath; }

private:
    std::FILE* mFile = nullptr;
    bool mEmptied = false;
    FbxCharString mPath;
};

}  // namespace vuvuvu
