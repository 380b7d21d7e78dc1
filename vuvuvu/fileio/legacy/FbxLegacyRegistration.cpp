/*
 * Enters the FBX 5 and FBX 6 readers in the table of built-in formats, each through its Make
 * function, with the FBX 5 reader also supplying the embedded-scene reader.
 */
#include "vuvuvu/fileio/legacy/internal/FbxLegacyRegistration.h"

#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"

namespace vuvuvu {

void FbxRegisterLegacy() {
    FbxBuiltInFormats::SetReaderMaker(FbxBuiltInFormats::eFbx5Reader, FbxFileReaderV5::Make);
    FbxBuiltInFormats::SetEmbeddedSceneReader(FbxFileReaderV5::ReadEmbeddedScene);
    FbxBuiltInFormats::SetReaderMaker(FbxBuiltInFormats::eFbx6Reader, FbxFileReaderV6::Make);
}

}  // namespace vuvuvu
