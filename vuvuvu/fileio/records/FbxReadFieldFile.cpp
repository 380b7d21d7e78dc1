/*
 * Creates the field file used for reading and tunes its cache size and decode threads from the
 * import settings. With null settings neither setter is called, and the file keeps what its
 * constructor chose.
 */
#include "vuvuvu/fileio/records/internal/FbxReadFieldFile.h"

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"

namespace vuvuvu {

FbxOwned<FbxFieldFile> FbxMakeReadFieldFile(FbxRecordWidth width, FbxErrorState& status,
                                            const FbxIOSettings* settings) {
    FbxOwned<FbxFieldFile> file = FbxMakeOwned<FbxFieldFile>(width, status);
    if (settings) {
        file->SetCacheSize(settings->GetIntOption(kFbxImportCacheSize, FbxFieldFile::kDefaultCacheSizeKb));
        file->SetDecodeThreads(
            settings->GetIntOption(kFbxImportDecodeThreads, FbxFieldFile::kDefaultDecodeThreads));
    }
    return file;
}

}  // namespace vuvuvu
