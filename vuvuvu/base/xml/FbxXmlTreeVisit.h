#pragma once
// A depth-first walk over a libxml2 node tree, in document order.

struct _xmlNode;

namespace vuvuvu {

// Called for every node reached; returning false skips that node's children.
using FbxXmlVisitor = bool (*)(_xmlNode* node, void* context);

// Visits the node, then (when the visitor agrees) each of its children the same
// way. The walk keeps no stack of its own, so deep documents cannot exhaust it.
void FbxXmlTreeVisit(_xmlNode* node, FbxXmlVisitor visitor, void* context);

}  // namespace vuvuvu
