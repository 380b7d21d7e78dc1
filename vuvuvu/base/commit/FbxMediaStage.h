#pragma once
// Where a record of what a run made (FbxMadeFiles) hands what it would make in a media
// folder whose files take their names at a commit point instead (FbxReplacingFileSet,
// StageMediaIn). The record knows it only by this, so that it stands below the set.

#include <cstdint>

namespace vuvuvu {

class FbxMediaStage {
public:
    // Whether the absolute path is the media folder or lies below it.
    virtual bool StagesMedia(const char* absolutePath) const = 0;
    // A new file for the absolute path below the media folder, opened for writing in
    // `descriptor`, made in the run folder (made at the first call); whatever is at the
    // path stays as it is until the commit. Its entry, or -1 with SystemError. Throws
    // std::bad_alloc before anything is made.
    virtual int32_t StageMedia(const char* absolutePath, int& descriptor) = 0;
    // The staged file of the entry goes (its descriptor closed by the caller).
    virtual void UnstageMedia(int32_t entry) noexcept = 0;
    // A folder at or below the media folder that is not there yet: staged in the run
    // folder (made at the first call), and made at its name when a staged file below it
    // takes its name; false with SystemError when the run folder or the staged folder
    // cannot be made. Throws std::bad_alloc.
    virtual bool StageMediaFolder(const char* absolutePath) = 0;
    // Whether the absolute path is a folder a staged file will have (StageMediaFolder).
    virtual bool IsStagedMediaFolder(const char* absolutePath) const = 0;
    // The system's error of the last refused step (errno's values), or 0.
    virtual int SystemError() const = 0;

protected:
    ~FbxMediaStage() = default;
};

}  // namespace vuvuvu
