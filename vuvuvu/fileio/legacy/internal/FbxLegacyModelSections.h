#pragma once
// The body of an FBX 6 "Model" record: version, shading, culling and target
// rotations, the node's attribute (linked by name or created from the model's own
// fields), its property block, and the producer cameras brought in line with the
// camera fields the file wrote last.

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxDocument;
class FbxFileReaderV6;
class FbxNode;
class FbxReferenceTable;

// Reads the current "Model" block into the node, its attribute joining the
// document; true.
bool FbxV6ReadModelBody(FbxFileReaderV6& reader, FbxDocument* document, FbxNode& node,
                        const FbxCharString& subtype, const FbxReferenceTable* references);

}  // namespace vuvuvu
