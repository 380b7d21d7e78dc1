#include "vuvuvu/fileio/records/internal/FbxReadFieldFile.h"

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"

namespace vuvuvu {
namespace {

constexpr char kCacheSizePath[] = "Import|AdvOptGrp|Cache|CacheSize";
constexpr char kDecodeThreadsPath[] = "Import|AdvOptGrp|FileFormat|Fbx|ArrayDecodeThreads";

}  // namespace

FbxOwned<FbxFieldFile> FbxMakeReadFieldFile(FbxRecordWidth width, FbxErrorState& status,
                                            const FbxIOSettings* settings) {
    FbxOwned<FbxFieldFile> file = FbxMakeOwned<FbxFieldFile>(width, status);
    if (settings) {
        file->SetCacheSize(settings->GetIntOption(kCacheSizePath, FbxFieldFile::kDefaultCacheSizeKb));
        file->SetDecodeThreads(
            settings->GetIntOption(kDecodeThreadsPath, FbxFieldFile::kDefaultDecodeThreads));
    }
    return file;
}

}  // namespace vuvuvu
