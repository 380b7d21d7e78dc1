/*
 * Moves object contents out to one append-only temporary file and reads them back by remembered
 * position. UnloadContent has AppendCopy write a copy, then points the object's record at it;
 * LoadContent looks that position up, checks the marker byte and lets the object read on from
 * there. The values in mIndex are indices into mRecords, so the two must change together. The
 * process-wide temporary-file and null peripherals are owned here too.
 */
#include "vuvuvu/base/files/FbxTmpFilePeripheral.h"

#include <cassert>
#include <cstdint>

#include "vuvuvu/base/files/FbxNullPeripheral.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

namespace {

FbxOwned<FbxPeripheral> gTmpFileSingleton;
FbxOwned<FbxPeripheral> gNullSingleton;

}  // namespace

FbxTmpFilePeripheral::~FbxTmpFilePeripheral() {
    mStream.Discard();
}

bool FbxTmpFilePeripheral::Reset() {
    // The recorded positions refer to the discarded file, so they are forgotten before a new one
    // is opened.
    mStream.Discard();
    Forget();
    return mStream.Open(nullptr);
}

void FbxTmpFilePeripheral::Forget() {
    mRecords.Free();
    mIndex.Clear();
}

int32_t FbxTmpFilePeripheral::RecordIndex(const FbxContentHolder* object) const {
    int32_t found = -1;
    void* value = mIndex.Find(object, &found);
    // The first record has index 0, which is stored as a null pointer, so presence is judged by
    // the found position and not by the value.
    if (found < 0) return -1;
    const auto recordIndex = static_cast<int32_t>(reinterpret_cast<intptr_t>(value));
    assert(recordIndex >= 0 && recordIndex < mRecords.Count());
    return recordIndex;
}

int64_t FbxTmpFilePeripheral::ContentPosition(const FbxContentHolder* object) const {
    const int32_t recordIndex = RecordIndex(object);
    return recordIndex >= 0 ? mRecords[recordIndex].position : -1;
}

bool FbxTmpFilePeripheral::WriteMarker(int64_t position, uint8_t marker) {
    return mStream.SetPosition(position) && mStream.Write(&marker, 1) == 1 && mStream.Flush();
}

int64_t FbxTmpFilePeripheral::AppendCopy(const FbxContentHolder& object) {
    if (!mStream.Seek(0, FbxSeekOrigin::eEnd)) return -1;
    const int64_t position = mStream.Tell();
    if (position < 0) return -1;
    // The copy counts as replaced until all of it is on disk: a writer that fails
    // half-way leaves a dead copy, never a live one with a truncated content.
    const uint8_t pending = kMarkerReplaced;
    if (mStream.Write(&pending, 1) != 1) return -1;
    if (!object.WriteContent(mStream) || !mStream.Flush()) return -1;
    // With a file of 100 bytes the marker lands at 100 and the content starts at 101; only byte
    // 100 is rewritten here, after the content has been flushed.
    return WriteMarker(position, kMarkerLive) ? position : -1;
}

bool FbxTmpFilePeripheral::UnloadContent(const FbxContentHolder* object) {
    if (!object || !object->IsContentLoaded()) return false;
    if (!mStream.Open(nullptr)) return false;

    const int64_t position = AppendCopy(*object);
    if (position < 0) {
        mStream.Flush();
        return false;
    }

    if (const int32_t known = RecordIndex(object); known >= 0) {
        ContentRecord* record = &mRecords[known];
        // Only a byte that is a marker is touched, so a stray position cannot
        // damage content.
        uint8_t marker = 0;
        if (mStream.SetPosition(record->position) && mStream.Read(&marker, 1) == 1 &&
            (marker == kMarkerLive || marker == kMarkerReplaced)) {
            WriteMarker(record->position, kMarkerReplaced);
        }
        // The record moves on even when the old marker could not be changed, since lookups go by
        // this position and never scan the file for markers.
        record->position = position;
        mStream.Flush();
        return true;
    }

    const int32_t recordIndex = mRecords.Append(ContentRecord{object, position});
    if (!mIndex.Insert(object, reinterpret_cast<void*>(static_cast<intptr_t>(recordIndex)))) {
        // An object without an index entry could not be found again, so its record goes too and
        // the finished copy is marked replaced.
        mRecords.RemoveAt(recordIndex);
        WriteMarker(position, kMarkerReplaced);
        return false;
    }
    return true;
}

bool FbxTmpFilePeripheral::LoadContent(FbxContentHolder* object) {
    if (!object) return false;
    const int64_t position = ContentPosition(object);
    if (position < 0 || !mStream.Open(nullptr)) return false;
    uint8_t marker = 0;
    // Reading the marker leaves the stream at the first content byte, where ReadContent has to
    // start; any other marker fails before the object is touched.
    const bool loaded = mStream.SetPosition(position) && mStream.Read(&marker, 1) == 1 &&
                        marker == kMarkerLive && object->ReadContent(mStream);
    mStream.Flush();
    return loaded;
}

bool FbxTmpFilePeripheral::CanUnloadContent(const FbxContentHolder* object) const {
    return object != nullptr;
}

bool FbxTmpFilePeripheral::CanLoadContent(const FbxContentHolder* object) const {
    return CanUnloadContent(object);
}

void FbxTmpFilePeripheral::CreateSingletons() {
    if (!gTmpFileSingleton) gTmpFileSingleton = FbxMakeOwned<FbxTmpFilePeripheral>();
    if (!gNullSingleton) gNullSingleton = FbxMakeOwned<FbxNullPeripheral>();
}

void FbxTmpFilePeripheral::DestroySingletons() {
    gTmpFileSingleton.reset();
    gNullSingleton.reset();
}

FbxPeripheral* FbxTmpFilePeripheral::TmpFileSingleton() {
    return gTmpFileSingleton.get();
}

FbxPeripheral* FbxTmpFilePeripheral::NullSingleton() {
    return gNullSingleton.get();
}

}  // namespace vuvuvu
