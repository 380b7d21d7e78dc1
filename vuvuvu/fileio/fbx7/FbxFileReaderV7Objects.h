#pragma once
// The section readers of the FBX 7 Definitions and Objects sections that need no more
// of the reader than its public reads; FbxFileReaderV7::ReadDefinitions and
// ReadObjectsSection walk the sections and call them.

#include <cstdint>

#include "vuvuvu/fileio/fbx7/FbxV7SectionContext.h"

namespace vuvuvu {

class FbxDocument;
class FbxObject;
class FbxReferenceTable;

// The template of the class named, its "Properties70" read, into the reader's template
// map; nothing for a class that makes no template.
void FbxV7ReadTemplate(const FbxV7SectionContext& context, const char* className);
// The object registered under the id; id 0 is the root node of a scene.
FbxObject* FbxV7ObjectOfId(const FbxV7SectionContext& context, FbxDocument* document, int64_t id);
// The object a reference entry of the name stands for: the resolved one of an external
// entry, the object of its id otherwise; null without such an entry.
FbxObject* FbxV7ReferencedObject(const FbxV7SectionContext& context, FbxDocument* document,
                                 const FbxReferenceTable* references, const char* name);

}  // namespace vuvuvu
