#pragma once
// What a file texture offers the video connected to it: the texture keeps the
// video's file names and name as its own, and tells them when videos are made for
// the writers. File textures belong to the geometry
// and materials subsystem, which implements this; the scene graph reaches them
// only through it.

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxTextureFileNames {
public:
    // A null or empty text changes nothing and answers false.
    virtual bool AssignFileName(const char* text) = 0;
    virtual bool AssignRelativeFileName(const char* text) = 0;
    virtual void AssignMediaName(const char* text) = 0;

    virtual FbxCharString FileNameText() const = 0;
    virtual FbxCharString RelativeFileNameText() const = 0;
    virtual FbxCharString MediaNameString() const = 0;

protected:
    ~FbxTextureFileNames() = default;
};

}  // namespace vuvuvu
