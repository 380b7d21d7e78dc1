#pragma once
// A point cache: per-frame point data kept in a file outside the FBX file, named by
// its relative and absolute file names and its format code, and opened through the
// point-cache access (FbxPointCacheAccess.h). Readers only set the names and open
// caches for reading; nothing here reads or writes the cache's data itself.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxErrorState;

// The codes of "CacheFileType".
enum class FbxCacheFileFormat : int32_t {
    eUnspecified = 0,
    ePC2 = 1,
    eMultiChannel = 2,
    eAlembic = 3,
};

enum class FbxCacheOpenMode : int32_t {
    eRead = 0,
    eWrite = 1,
};

// What an open asks for; the writing fields are not looked at when reading.
struct FbxCacheOpenRequest {
    FbxCacheOpenMode mode = FbxCacheOpenMode::eRead;
    bool perFrameFiles = false;  // multi-channel data files: one per frame
    double samplingRate = 1.0;
    const char* channelName = nullptr;            // none: the file's name
    const char* channelInterpretation = nullptr;  // none: "Points"
    int32_t frameCount = 0;
    int32_t pointCount = 0;
    double startTime = 0.0;
    int32_t channelDataType = 3;
    bool wideData = true;  // multi-channel data files of 64-bit layout ("mcx")
};

class FbxCache : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxCache* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxCache* CreateInContainer(FbxObject* container, const char* name);

    FbxCache(FbxObjectManager* manager, const char* name);
    ~FbxCache() override;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    // Closes whatever is open.
    void TearDown(bool recursive) override;

    // Every operation taking a status record (which may be null) clears it first and
    // sets a code and message when it fails.
    void SetFileFormatCode(int32_t code, FbxErrorState* status);
    int32_t FileFormatCode() const;
    void SetCacheFileName(const char* relativeName, const char* absoluteName, FbxErrorState* status);
    void GetCacheFileName(FbxCharString& relativeName, FbxCharString& absoluteName) const;

    // Reading, at a sampling rate of 1, from one file, channels of data type 3.
    bool OpenCacheForRead(FbxErrorState* status);
    // Opens the file of the cache's format. An open cache answers whether it is open
    // in the mode asked for, and nothing more happens. A read looks for the file where
    // the absolute name says, then where the relative name says from the working
    // folder.
    bool OpenCache(const FbxCacheOpenRequest& request, FbxErrorState* status);
    // Closes whatever is open, completing files being written; true.
    bool CloseCache(FbxErrorState* status);
    bool IsOpen() const;
    // -1 when the cache is not open or has no channel of the name; a PC2 cache and an
    // empty name give 0.
    int32_t FindChannelIndex(const char* channelName, FbxErrorState* status);
    // Multi-channel caches only.
    bool ChannelInterpretation(int32_t index, FbxCharString& interpretation, FbxErrorState* status);
    // Adds a channel to an open multi-channel cache.
    bool AddCacheChannel(const char* channelName, int32_t dataType, const char* interpretation,
                         FbxErrorState* status);

    const FbxPropertyRef& CacheFileName() const { return mCacheFileName; }
    const FbxPropertyRef& CacheAbsoluteFileName() const { return mCacheAbsoluteFileName; }
    const FbxPropertyRef& CacheFileType() const { return mCacheFileType; }

private:
    struct OpenState;

    FbxPropertyRef mCacheFileName;
    FbxPropertyRef mCacheAbsoluteFileName;
    FbxPropertyRef mCacheFileType;
    FbxOwned<OpenState> mOpen;
};

}  // namespace vuvuvu
