#pragma once
// What an application attaches to take embedded files over from the field file: when
// a file extracts the bytes it embeds, the handler sees them first; when a file is
// written with embedded media, the handler may supply a file's bytes. The scene
// library's callback object (rigging/FbxEmbeddedFileCallback.h) implements this; the
// field file only calls it.

#include <cstdint>

namespace vuvuvu {

class FbxEmbeddedFileHandler {
public:
    // The numbers are the callback's own answers.
    enum class Extraction : int32_t {
        eNotHandled = 0,  // extraction fails
        eWriteFile = 1,   // write the file into the media folder as without a callback
        eHandled = 2,     // the callback took the bytes; nothing is written
    };
    enum class DataSource : int32_t {
        eNone = 0,      // no data: the file is not embedded
        eFromDisk = 1,  // read the file from disk
        eInMemory = 2,  // the data and size given back hold the file's bytes
    };

    virtual ~FbxEmbeddedFileHandler() = default;

    // An embedded file being extracted: its name as the file gives it, and all its
    // bytes. userData is the caller's value for this one call.
    virtual Extraction EmbeddedFile(void* userData, const char* name, const void* data, uint64_t size) = 0;
    // The bytes of the file at the path, for embedding it. With eInMemory, data and size
    // stay valid until the callback is called again.
    virtual DataSource FileData(void* userData, const char* path, const void*& data, uint64_t& size) = 0;
};

}  // namespace vuvuvu
