#pragma once
// What a file texture offers the video connected to it: the texture keeps the
// video's file names and name as its own. File textures belong to the geometry
// and materials subsystem, which implements this; the scene graph reaches them
// only through it.

namespace vuvuvu {

class FbxTextureFileNames {
public:
    // A null or empty text changes nothing and answers false.
    virtual bool AssignFileName(const char* text) = 0;
    virtual bool AssignRelativeFileName(const char* text) = 0;
    virtual void AssignMediaName(const char* text) = 0;

protected:
    ~FbxTextureFileNames() = default;
};

}  // namespace vuvuvu
