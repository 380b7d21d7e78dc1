#pragma once
// What the FBX 7 and the legacy readers do alike for containers and caches: a
// container's template files written out of its "Content" records, and a cache's
// file looked for beside the FBX file. Template names reach the disk only through
// the field file's template folders and its extraction, so no name a file gives can
// place bytes outside the media folder; a cache's names are only looked up.

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"

namespace vuvuvu {

class FbxCache;
class FbxContainer;
class FbxFieldFile;
class FbxParsedTemplateFile;
class FbxPropertyRef;

// The container template files a read has parsed, by path. A file is parsed at most
// once per read however many containers name it, and their templates share the parse;
// the read's account pays for its tree once, before it is kept, and the parse stops
// where the tree would pass what the account has left. A reader holds one for the
// read and clears it when the next read begins.
class FbxParsedTemplates {
public:
    FbxParsedTemplates() = default;
    ~FbxParsedTemplates() { Clear(); }
    FbxParsedTemplates(const FbxParsedTemplates&) = delete;
    FbxParsedTemplates& operator=(const FbxParsedTemplates&) = delete;

    // The parse of the file at `path`, made now when the read has none: null when the
    // file is missing or does not parse, or when the account cannot pay for its tree
    // (the account's refusal is then set on the file, and the read ends failed).
    FbxParsedTemplateFile* Parsed(FbxFieldFile& file, const FbxCharString& path);
    int32_t Count() const { return mByPath.Count(); }
    void Clear();

private:
    // A hold on each parse; null for a file that gave none.
    FbxRedBlackMap<FbxCharString, FbxParsedTemplateFile*> mByPath;
};

// In the container's record block: the first "Content" record as the template of the
// container's "templateName", its path into `pathProperty`, then one further
// "Content" record for each template that one extends, in order (names beyond the
// records are passed over). A name the field file refuses writes nothing and is
// passed over; a refused own name leaves `pathProperty` alone and parses nothing.
// The container's template takes the read's parse of its file (`parsed`).
// The result of the last extraction that ran, true when none did.
bool FbxExtractContainerTemplates(FbxFieldFile& file, FbxContainer& container,
                                  const FbxPropertyRef& pathProperty, FbxParsedTemplates& parsed);

// A cache whose absolute file name names no file, but whose relative name names one
// beside the FBX file (or, for a file read without a folder, in the working folder),
// takes that file as its absolute name.
void FbxFindCacheBesideFile(const FbxFieldFile& file, FbxCache& cache);

}  // namespace vuvuvu
