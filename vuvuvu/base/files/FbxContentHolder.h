#pragma once
// What a content store needs of an object whose bulky content it keeps: the object
// writes its content to a stream and reads it back from one, and tells whether it
// holds its content at the moment. Scene objects implement it; the store never
// learns more about them.

namespace vuvuvu {

class FbxUserStream;

class FbxContentHolder {
public:
    // Both answer false as soon as the stream takes or gives fewer bytes than asked.
    virtual bool WriteContent(FbxUserStream& stream) const = 0;
    virtual bool ReadContent(FbxUserStream& stream) = 0;
    virtual bool IsContentLoaded() const = 0;

protected:
    ~FbxContentHolder() = default;
};

}  // namespace vuvuvu
