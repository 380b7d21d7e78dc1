#pragma once
// The section readers of FBX 7 media records that need no more of the reader than its
// public reads; the video and audio readers of FbxFileReaderV7 call them.

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/fileio/fbx7/internal/FbxV7SectionContext.h"

namespace vuvuvu {

class FbxMediaClip;

// The steps videos and audio clips share once their names are known: the original
// names kept, the record's "Content" extracted under the field file's rules when the
// reader extracts embedded data, and a missing file looked for by its relative name
// beside the FBX file when no media handler takes the files. Whether the clip names a
// file.
bool FbxV7ReadClipContent(const FbxV7SectionContext& context, FbxMediaClip& clip, FbxCharString fileName,
                          FbxCharString relativeName);

}  // namespace vuvuvu
