#include "vuvuvu/base/files/FbxStdioStream.h"

#include <utility>

#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

FbxStdioStream::~FbxStdioStream() {
    Discard();
}

int32_t FbxStdioStream::GetState() {
    if (mFile) return kStateOpen;
    return mEmptied ? kStateEmptied : kStateClosed;
}

bool FbxStdioStream::Open(void*) {
    if (mFile) return true;
    // A file closed but not discarded can no longer be reached once a new one is
    // made; it goes rather than lingering in the temporary folder.
    if (!mPath.IsEmpty()) {
        FbxDeleteFile(mPath.Text());
        mPath.Clear();
    }
    FbxCharString path = FbxFilePath::TemporaryFolder();
    if (path.IsEmpty()) return false;
    path.AppendText("tolpXXXXXX");
    // Created and opened in one step, so the name is never reopened and nothing
    // planted under it meanwhile can be written through.
    mFile = platform::CreateUniqueTempFile(path.Data());
    if (!mFile) return false;
    mPath = std::move(path);
    return true;
}

bool FbxStdioStream::Close() {
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    return true;
}

bool FbxStdioStream::Discard() {
    Close();
    if (!mPath.IsEmpty()) FbxDeleteFile(mPath.Text());
    mPath.Clear();
    mEmptied = true;
    return true;
}

uint64_t FbxStdioStream::Write(const void* data, uint64_t count) {
    if (!mFile || !data || count == 0) return 0;
    return std::fwrite(data, 1, count, mFile);
}

uint64_t FbxStdioStream::Read(void* buffer, uint64_t count) {
    if (!mFile || !buffer || count == 0) return 0;
    return std::fread(buffer, 1, count, mFile);
}

bool FbxStdioStream::Seek(int64_t offset, FbxSeekOrigin origin) {
    if (!mFile) return false;
    switch (origin) {
        case FbxSeekOrigin::eBegin:
        case FbxSeekOrigin::eCurrent:
        case FbxSeekOrigin::eEnd:
            return platform::SeekFile(mFile, offset, int(origin)) == 0;
    }
    return false;
}

int64_t FbxStdioStream::Tell() {
    return mFile ? platform::TellFile(mFile) : -1;
}

bool FbxStdioStream::SetPosition(int64_t position) {
    return Seek(position, FbxSeekOrigin::eBegin);
}

bool FbxStdioStream::Flush() {
    return mFile && std::fflush(mFile) == 0;
}

}  // namespace vuvuvu
