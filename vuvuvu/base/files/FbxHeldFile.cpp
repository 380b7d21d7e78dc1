/*
 * Keeps one descriptor open from Hold until the next Hold or destruction, with the size and kind
 * seen then, and answers later questions against that descriptor.
 */
#include "vuvuvu/base/files/FbxHeldFile.h"

#include <cstdint>

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

FbxHeldFile::~FbxHeldFile() {
    platform::CloseDescriptor(mDescriptor);
}

bool FbxHeldFile::Hold(const char* path) {
    platform::CloseDescriptor(mDescriptor);
    mRegular = false;
    mSize = 0;
    mError = 0;
    mDescriptor = platform::OpenToRead(path);
    platform::FileStatus status;
    if (mDescriptor >= 0 && platform::StatDescriptor(mDescriptor, status, mRegular)) {
        // A size above INT64_MAX is held as INT64_MAX, since a plain cast would turn it negative.
        mSize = status.size > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(status.size);
        return true;
    }
    // Read before the descriptor is closed, as closing may overwrite the system's error.
    mError = platform::LastError();
    platform::CloseDescriptor(mDescriptor);
    mDescriptor = -1;
    mRegular = false;
    return false;
}

bool FbxHeldFile::IsNamedBy(const char* path, int* refusal) const {
    return platform::NamesOpenFile(path, mDescriptor, refusal);
}

bool FbxHeldFile::IsShorterNow() const {
    platform::FileStatus status;
    bool regular = false;
    return mDescriptor >= 0 && platform::StatDescriptor(mDescriptor, status, regular) &&
           status.size < uint64_t(mSize);
}

}  // namespace vuvuvu
