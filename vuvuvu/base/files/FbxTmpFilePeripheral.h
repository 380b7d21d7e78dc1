#pragma once
// The peripheral that appends each object's content to one temporary file. Every
// copy is one marker byte (kMarkerLive, or kMarkerReplaced once a later copy of the
// object took over) followed by the content exactly as the object wrote it; there is
// no header, and copies are found by the positions kept here. The file only grows
// until the next Reset, which starts a new one; the file is deleted on Reset and
// when the peripheral goes.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxSortedPointerMap.h"
#include "vuvuvu/base/files/FbxPeripheral.h"
#include "vuvuvu/base/files/FbxStdioStream.h"

namespace vuvuvu {

class FbxTmpFilePeripheral : public FbxPeripheral {
public:
    static constexpr uint8_t kMarkerLive = 255;
    static constexpr uint8_t kMarkerReplaced = 254;

    FbxTmpFilePeripheral() = default;
    ~FbxTmpFilePeripheral() override;

    // Deletes the file and forgets every copy, then opens a new file; the result is
    // whether it could be opened.
    bool Reset() override;
    // Appends a copy of the object's content. The object's previous copy stays the
    // one in force until the new one is complete on disk, so a failed write loses
    // nothing.
    bool UnloadContent(const FbxContentHolder* object) override;
    // Reads the object's copy back into it; the copy stays in force.
    bool LoadContent(FbxContentHolder* object) override;
    bool CanUnloadContent(const FbxContentHolder* object) const override;
    bool CanLoadContent(const FbxContentHolder* object) const override;

    // File position of the object's copy in force, -1 when there is none.
    int64_t ContentPosition(const FbxContentHolder* object) const;
    const FbxStdioStream& Stream() const { return mStream; }

    // The process-wide temporary-file and null peripherals: each is made when its
    // slot is empty, and destroyed and emptied again. The object manager calls the
    // first before its first instance exists and the second when its last goes.
    static void CreateSingletons();
    static void DestroySingletons();
    // Null while the singletons do not exist.
    static FbxPeripheral* TmpFileSingleton();
    static FbxPeripheral* NullSingleton();

private:
    struct ContentRecord {
        const FbxContentHolder* object;
        int64_t position;  // of the copy in force
    };

    // The object's index in mRecords, -1 when it has no record.
    int32_t RecordIndex(const FbxContentHolder* object) const;
    // Writes a new copy at the end of the file and returns its position, -1 when
    // any of it could not be written.
    int64_t AppendCopy(const FbxContentHolder& object);
    bool WriteMarker(int64_t position, uint8_t marker);
    void Forget();

    FbxStdioStream mStream;
    FbxDynArray<ContentRecord> mRecords;
    // Object to its record's index in mRecords.
    FbxSortedPointerMap mIndex{20};
};

}  // namespace vuvuvu
