#pragma once
// What the FBX 7 and the legacy readers do alike for containers and caches: a
// container's template files written out of its "Content" records, and a cache's
// file looked for beside the FBX file. Template names reach the disk only through
// the field file's template folders and its extraction, so no name a file gives can
// place bytes outside the media folder; a cache's names are only looked up.

namespace vuvuvu {

class FbxCache;
class FbxContainer;
class FbxFieldFile;
class FbxPropertyRef;

// In the container's record block: the first "Content" record as the template of the
// container's "templateName", its path into `pathProperty`, then one further
// "Content" record for each template that one extends, in order (names beyond the
// records are passed over). A name the field file refuses writes nothing and is
// passed over; a refused own name leaves `pathProperty` alone and parses nothing.
// The result of the last extraction that ran, true when none did.
bool FbxExtractContainerTemplates(FbxFieldFile& file, FbxContainer& container,
                                  const FbxPropertyRef& pathProperty);

// A cache whose absolute file name names no file, but whose relative name names one
// beside the FBX file (or, for a file read without a folder, in the working folder),
// takes that file as its absolute name.
void FbxFindCacheBesideFile(const FbxFieldFile& file, FbxCache& cache);

}  // namespace vuvuvu
