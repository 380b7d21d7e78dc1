#pragma once
// What the importer and the exporter share: an object of the object model with a
// status record, into which the readers and writers report, and the name of the
// file it was last given. The format registry of its manager picks the reader or
// writer of a file by the file's extension.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxIOSettings;

class FbxIOBase : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);

    FbxIOBase(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // An importer or exporter is never saved with a document.
    void BuildPropertyTable(const FbxObject* source) override;

    // Here: stores the file name and clears the status; true. The format id and the
    // settings are the derived classes' to use.
    virtual bool Initialize(const char* fileName, int32_t formatId, FbxIOSettings* settings);

    const FbxCharString& GetFileName() const { return mFileName; }
    FbxErrorState& GetStatus() { return mStatus; }
    const FbxErrorState& GetStatus() const { return mStatus; }

    // The reader (writer) registered for the file's extension, else the FBX reader
    // (the first FBX 7 writer); -1 when the manager has no format registry.
    int32_t DetectReaderFormat(const char* fileName) const;
    int32_t DetectWriterFormat(const char* fileName) const;

protected:
    void SetFileName(const char* fileName);

private:
    FbxErrorState mStatus;
    FbxCharString mFileName;
};

}  // namespace vuvuvu
