#pragma once
// The property records of the FBX 7 reader outside a whole "Properties70" block, whose
// reads stay on the class (FbxFileReaderV7::ReadProperties70, ReadObjectProperties).

#include "vuvuvu/fileio/fbx7/internal/FbxV7SectionContext.h"

namespace vuvuvu {

class FbxObject;

// The open "P" record into the object's properties, made when missing; the record's
// texts and data types are kept in the reader's read state from record to record.
void FbxV7ReadPropertyRecord(const FbxV7SectionContext& context, FbxObject& object);

}  // namespace vuvuvu
