/*
 * Hooks the version 7 reader's factory into the built-in format table, under its reader slot.
 */
#include "vuvuvu/fileio/fbx7/internal/FbxFbx7Registration.h"

#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"

namespace vuvuvu {

void FbxRegisterFbx7() {
    FbxBuiltInFormats::SetReaderMaker(FbxBuiltInFormats::eFbx7Reader, FbxFileReaderV7::Make);
}

}  // namespace vuvuvu
