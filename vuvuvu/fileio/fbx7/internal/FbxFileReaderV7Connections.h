#pragma once
// The section readers of the FBX 7 "Documents" and "Connections" sections that work
// on one record or link; FbxFileReaderV7::ReadDocuments and ReadConnections walk the
// sections and call them.

#include "vuvuvu/fileio/fbx7/internal/FbxV7SectionContext.h"

namespace vuvuvu {

class FbxCharString;
class FbxDocument;
class FbxObject;
class FbxPropertyRef;

// A sub-document of a registered document class, member of the parent document; null
// for any other class.
FbxDocument* FbxV7CreateDocumentObject(const FbxV7SectionContext& context, const FbxCharString& className,
                                       const FbxCharString& name, FbxDocument* parent);
// The source (an object, or the property when sourceIsProperty) linked to the target,
// once: a link already there is made again only where a layered texture uses a
// texture twice or a node a material twice. True when the scene graph refused a node
// under itself or one of its descendants; a strict read then reports code 8.
bool FbxV7Connect(const FbxV7SectionContext& context, FbxObject* sourceObject, bool sourceIsProperty,
                  const FbxPropertyRef& sourceProperty, const FbxPropertyRef& target, bool targetIsProperty);

}  // namespace vuvuvu
