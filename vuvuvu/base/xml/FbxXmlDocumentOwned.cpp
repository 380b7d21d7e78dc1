/*
 * Frees an owned libxml2 document with its whole tree; null is passed over.
 */
#include "vuvuvu/base/xml/FbxXmlDocumentOwned.h"

#include <libxml/tree.h>

namespace vuvuvu {

void FbxXmlDocFree::operator()(_xmlDoc* document) const {
    if (document) xmlFreeDoc(document);
}

}  // namespace vuvuvu
