#pragma once
// Named folders the field file asks for while choosing where embedded media go:
// "EmbeddedFileProject" (a folder kept for extracted media) and "TemporaryFileProject".
// The registry of reference paths above the field file answers it during a read.

namespace vuvuvu {

class FbxFolderLookup {
public:
    virtual ~FbxFolderLookup() = default;
    // The folder recorded under the name, or null when there is none.
    virtual const char* FindPath(const char* name) const = 0;
};

}  // namespace vuvuvu
