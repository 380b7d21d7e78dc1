#pragma once
// The point-cache access: the files that keep per-frame point data outside the FBX
// file (PC2 files, multi-channel caches described by an ".xml" file, Alembic
// caches). Their formats lie outside the library. A program that reads them plugs in
// an access of its own; the built-in one knows no format, so every open and every
// create of a cache fails. Caches hand a read open only a path that named a regular
// file; what an access reads from it should stay within that file's size.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxPc2File {
public:
    virtual ~FbxPc2File() = default;
    virtual bool OpenForRead(const char* path) = 0;
    // The version the open file states; caches take version 1 only.
    virtual int32_t FileVersion() const = 0;
    // Creates the file and writes its header.
    virtual bool Create(const char* path, int32_t pointCount, int32_t frameCount, float startTime,
                        float sampleRate) = 0;
    // Completes a file opened by Create.
    virtual bool Finish() = 0;
};

class FbxMultiChannelCache {
public:
    virtual ~FbxMultiChannelCache() = default;
    // The description "<folder>/<name>.xml".
    virtual bool ReadDescription(const char* folder, const char* name) = 0;
    virtual void EnableReading() = 0;
    // A new description in the folder under the file name; its data files take the
    // extension ("mcx" or "mcc"), one per frame when asked.
    virtual bool CreateDescription(const char* folder, const char* fileName, bool perFrameFiles,
                                   const char* dataExtension, int32_t ticksPerSample) = 0;
    virtual bool AddChannel(const char* name, int32_t dataType, const char* interpretation) = 0;
    virtual int32_t ChannelCount() const = 0;
    // -1 when no channel has the name.
    virtual int32_t FindChannel(const char* name) const = 0;
    // False when the cache cannot give it.
    virtual bool ChannelInterpretation(int32_t index, FbxCharString& interpretation) const = 0;
    // Completes a cache made by CreateDescription.
    virtual bool Finish() = 0;
};

class FbxAlembicCache {
public:
    virtual ~FbxAlembicCache() = default;
    virtual bool Open(const char* path) = 0;
    // -1 when no channel has the name.
    virtual int32_t FindChannel(const char* name) const = 0;
};

// Makes the objects of the formats it provides, through FbxNew; null for the others.
class FbxPointCacheAccess {
public:
    virtual ~FbxPointCacheAccess() = default;
    virtual FbxOwned<FbxPc2File> MakePc2File() { return nullptr; }
    virtual FbxOwned<FbxMultiChannelCache> MakeMultiChannelCache() { return nullptr; }
    virtual FbxOwned<FbxAlembicCache> MakeAlembicCache() { return nullptr; }
};

// The access caches use: the one installed, else the built-in one.
FbxPointCacheAccess& FbxCurrentPointCacheAccess();
// Installs a program's access (not owned; null goes back to the built-in one) and
// returns the one installed before.
FbxPointCacheAccess* FbxSetPointCacheAccess(FbxPointCacheAccess* access);

}  // namespace vuvuvu
