#pragma once
// An attribute's value as xmlGetProp gives it, its internal entities substituted (a
// tree the bounded read built keeps them as references), within a budget: a short
// text can reference one entity many times over, so what the substitution makes is
// bounded here, not by the file's size.

#include <cstdint>
#include <string>

struct _xmlDoc;
struct _xmlNode;

namespace vuvuvu {

// Appends to `text` (when given; null only measures) the text of `pieces`, an
// attribute's children or an internal entity's, each internal entity they reference
// substituted in turn; an external one adds nothing (libxml2 loads none and refuses an
// attribute value that names one). Every piece and every byte spends one from
// `budget`: false once it is spent, `text` then cut short.
bool FbxXmlAppendValue(const _xmlDoc* document, const _xmlNode* pieces, int64_t& budget, std::string* text);

}  // namespace vuvuvu
