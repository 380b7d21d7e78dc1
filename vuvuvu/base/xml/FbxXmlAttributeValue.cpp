/*
 * Flattens the node list of an attribute value into one string, following entity references
 * recursively and charging a budget that all levels share, so the total expansion is bounded.
 */
#include "vuvuvu/base/xml/internal/FbxXmlAttributeValue.h"

#include <libxml/entities.h>
#include <libxml/tree.h>

#include <cstring>

namespace vuvuvu {
namespace {

// libxml2 refuses entities nested deeper than this; a document it read holds none.
constexpr int kMaxEntityDepth = 40;

bool AppendPieces(const xmlDoc* document, const xmlNode* piece, int depth, int64_t& budget,
                  std::string* text) {
    for (; piece; piece = piece->next) {
        // Each node costs 1 besides its bytes, so references to empty entities use up the budget
        // too. "ab" followed by a reference to "cd" costs 3 + 1 + 3 = 7.
        if (--budget < 0) return false;
        if ((piece->type == XML_TEXT_NODE || piece->type == XML_CDATA_SECTION_NODE) && piece->content) {
            const char* content = reinterpret_cast<const char*>(piece->content);
            budget -= int64_t(std::strlen(content));
            if (budget < 0) return false;
            // A null text only measures the cost. After a false return, the text may hold part of
            // the value.
            if (text) *text += content;
        } else if (piece->type == XML_ENTITY_REF_NODE && piece->name) {
            const xmlEntity* entity = xmlGetDocEntity(document, piece->name);
            if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY) continue;
            if (depth >= kMaxEntityDepth ||
                !AppendPieces(document, entity->children, depth + 1, budget, text))
                return false;
        }
    }
    return true;
}

}  // namespace

bool FbxXmlAppendValue(const xmlDoc* document, const xmlNode* pieces, int64_t& budget, std::string* text) {
    return AppendPieces(document, pieces, 0, budget, text);
}

}  // namespace vuvuvu
