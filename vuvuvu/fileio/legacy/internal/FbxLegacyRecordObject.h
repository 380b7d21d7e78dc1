#pragma once
// The step every FBX 6 dispatch row of a typed record shares: the record's object
// created or reused, its body read, the object kept in the document or dropped.

#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionRows.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

// The record's object of the class T, read by `read(context, object)`; one whose body
// fails is dropped unless it is the referenced object itself, which belongs to another
// document.
template <typename T, typename Read>
void FbxV6ReadRecordObject(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record, Read read) {
    auto* object = static_cast<T*>(reader.CreateRecordObject(record, T::ClassId));
    if (!object) return;
    if (!read(FbxV6SectionContext(reader, record), *object)) {
        if (object != record.referenced) FbxObject::Destroy(object);
        return;
    }
    reader.KeepObject(record, object);
}

}  // namespace vuvuvu
