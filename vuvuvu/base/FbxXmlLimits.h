#pragma once
// Reading XML that comes from files the library does not trust (presets, templates
// carried inside scene files): no network, no DTD loading, no entity substitution,
// quiet, and bounded before the parser sees the text. The parser compares an
// element's attributes with each other, so their count bounds its work.

#include <cstddef>
#include <cstdint>
#include <memory>

struct _xmlDoc;

namespace vuvuvu {

// The libxml2 options of every such read.
int FbxSafeXmlReadOptions();

// The largest number of attributes of one element of the document text, counted in one
// pass: '=' signs inside tags, outside quoted values, comments and other markup left out.
int32_t FbxMostXmlAttributesOfOneElement(const char* text, size_t size);

struct FbxXmlDocFree {
    void operator()(_xmlDoc* document) const;
};
using FbxXmlDocOwned = std::unique_ptr<_xmlDoc, FbxXmlDocFree>;

// Why a bounded read refused a file before parsing it.
enum class FbxXmlRefusal { eNone, eTooLarge, eTooManyAttributes };

// The file parsed with the options above; null when it is missing, larger than maxBytes,
// has an element of more than maxAttributes attributes, or does not parse. `refusal`,
// when given, tells which bound refused it.
FbxXmlDocOwned FbxReadXmlFileBounded(const char* path, int64_t maxBytes, int32_t maxAttributes,
                                     FbxXmlRefusal* refusal = nullptr);

}  // namespace vuvuvu
