#pragma once
// A file held open from its first look by name, so that a later read by the same
// name can be proven to be of it: a file saved over the name meanwhile (a new file
// renamed onto it, as editors save) is another file, and while this one is held open
// no other can take its identity, on any file system.

#include <cstdint>

namespace vuvuvu {

class FbxHeldFile {
public:
    FbxHeldFile() = default;
    ~FbxHeldFile();
    FbxHeldFile(const FbxHeldFile&) = delete;
    FbxHeldFile& operator=(const FbxHeldFile&) = delete;

    // Opens what the path names (through links) for reading, without blocking, so a
    // FIFO waits for no writer; false when it cannot be opened or examined. One held
    // already is let go first.
    bool Hold(const char* path);
    bool IsHeld() const { return mDescriptor >= 0; }
    // A regular file: no folder, FIFO, socket or device.
    bool IsRegular() const { return mRegular; }
    // Its size in bytes as it was held.
    int64_t Size() const { return mSize; }
    // Whether the path, through links, names the held file now. False with the
    // system's error in `refusal`, when given, where the look was refused, which tells
    // nothing of the name; 0 where another file has it, or none.
    bool IsNamedBy(const char* path, int* refusal = nullptr) const;
    // Whether the held file is shorter now than it was held: cut in place since. False
    // where it cannot be examined.
    bool IsShorterNow() const;
    // The system's error where the last Hold could not open or examine the file
    // (EACCES: not the user's to read); 0 after one that held it.
    int Error() const { return mError; }

private:
    int mDescriptor = -1;
    bool mRegular = false;
    int64_t mSize = 0;
    int mError = 0;
};

}  // namespace vuvuvu
