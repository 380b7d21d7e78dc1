#include "vuvuvu/base/xml/FbxXmlTreeVisit.h"

#include <libxml/tree.h>

namespace vuvuvu {

void FbxXmlTreeVisit(xmlNode* node, FbxXmlVisitor visitor, void* context) {
    if (!node) return;
    xmlNode* const top = node;
    for (;;) {
        // An entity reference's children belong to the entity's declaration, so
        // their parent links never lead back here: only enter children we own.
        if (visitor(node, context) && node->children && node->children->parent == node) {
            node = node->children;
            continue;
        }
        // Climb until a node with a next sibling, without leaving the subtree.
        while (node != top && !node->next) node = node->parent;
        if (node == top) return;
        node = node->next;
    }
}

}  // namespace vuvuvu
