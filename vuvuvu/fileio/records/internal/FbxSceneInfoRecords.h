#pragma once
// The scene information a file's header holds (and a "SceneInfo" object record), with
// its "MetaData" texts and its "Thumbnail" block, the same for FBX 7, 6 and 5 files.
// What a generation reads its own way, the property blocks and the pixel values,
// comes as hooks. Until a read returns, what it made is its own: a read that throws
// leaves no scene information or thumbnail behind in the manager.

#include <functional>

#include "vuvuvu/objects/FbxOwnedObject.h"

namespace vuvuvu {

class FbxDocumentInfo;
class FbxFieldFile;
class FbxObjectManager;
class FbxThumbnail;

struct FbxSceneInfoReads {
    FbxFieldFile& file;
    FbxObjectManager& manager;
    // The current block's property block into the thumbnail, before its format and
    // size: a custom size takes its width and height from the properties.
    std::function<void(FbxThumbnail&)> readThumbnailProperties;
    // The pixels of the open "ImageData" record into the thumbnail's sized image.
    std::function<void(FbxThumbnail&)> readPixels;
    // The current block's property block into the scene information, last.
    std::function<void(FbxDocumentInfo&)> readInfoProperties;
};

// The "Thumbnail" block of the current block; null when it is missing, holds no raw
// pixels ("ImageEncoding" other than 0) or has no known size. "ImageData" short of
// the image leaves the rest zero.
FbxOwnedObject<FbxThumbnail> FbxReadThumbnailBlock(const FbxSceneInfoReads& reads);

// The body in the current block, read only for the type "UserData" (any case): the
// thumbnail, the "MetaData" texts, then the property block.
FbxOwnedObject<FbxDocumentInfo> FbxReadSceneInfoBody(const FbxSceneInfoReads& reads, const char* type);

// A "SceneInfo" record of the current block and its body, or null.
FbxOwnedObject<FbxDocumentInfo> FbxReadSceneInfo(const FbxSceneInfoReads& reads);

}  // namespace vuvuvu
