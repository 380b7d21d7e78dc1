#pragma once
// Video clips of FBX 6 and FBX 5 files, the "Media" section of FBX 5 files in the
// early layout, and FBX 6 caches. Clips that carry their file's bytes ("Content")
// have the field file write them out; it writes only the file-name part of a name,
// only inside the media folder, and a name it refuses leaves the clip as if the
// writing had failed. Cache file names from a file are only ever looked up.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"

namespace vuvuvu {

class FbxCache;
class FbxFieldFile;
class FbxFileReaderV5;
class FbxFileReaderV6;
class FbxScene;
class FbxVideo;
struct FbxLegacyObjectRecord;
struct FbxLegacySectionContext;

// Position of the first entry equal to the text byte for byte; -1 when none.
int32_t FbxStringArrayIndexOf(const char* text, const FbxHandlerVector<FbxCharString>& list);

// An FBX 6 "Video" body. `extractFolder` is the "ExtractFolder" option (empty: none).
// An instance of another video reads only its property block and answers its
// result; otherwise true when the clip ends with a file name.
bool ReadLegacyVideoV6(const FbxLegacySectionContext& context, FbxVideo& video, const char* extractFolder);
// An FBX 5 "Video" object: as FBX 6, content written into the media folder; true at
// once, reading nothing, in the early layout.
bool ReadLegacyVideoV5(const FbxLegacySectionContext& context, FbxVideo& video);

// The FBX 5 "Media" section at the document level, early layout only: the file of
// every "Clip" entry, handed to the scene's file textures (by media name), cameras
// (by background media name) and lights (by "FileName") that name the clip. True.
bool ReadLegacyMediaV5(const FbxLegacySectionContext& context, FbxScene& scene);
// The file name of the "Clip" block the field file stands in; empty when none.
FbxCharString ReadLegacyMediaClipV5(const FbxLegacySectionContext& context);
// The clip's file: its name, then its relative name, each joined to the folder of the
// file being read, the first that exists; else the joined name, else the joined
// relative name; empty when both are empty.
FbxCharString ResolveLegacyMediaFileName(const FbxFieldFile& file, const char* fileName,
                                         const char* relativeName);

// An FBX 6 "Cache" body: "Version" and the property block; a cache whose absolute
// file name names nothing but whose relative name names a file beside the FBX file
// (or, for a file read without a folder, in the working folder) takes that file as
// its absolute name. True.
bool ReadLegacyCacheV6(const FbxLegacySectionContext& context, FbxCache& cache);

// The FBX 5 document read's call: the media section of the reader's field file at
// the document level, with the import options as they are now. True.
bool FbxV5ReadMedia(FbxFileReaderV5& reader, FbxScene& scene);

// The context of an FBX 6 row whose body writes embedded files out: the extraction
// switch as it was when the document read began, and the "ExtractFolder" option.
FbxLegacySectionContext FbxV6ExtractingSectionContext(FbxFileReaderV6& reader,
                                                      const FbxLegacyObjectRecord& record,
                                                      FbxCharString& extractFolder);

// Dispatch rows (FbxLegacyObjectRows.cpp).
void FbxV6ReadVideo(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadCache(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadVertexCacheDeformer(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadVideo(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);

}  // namespace vuvuvu
