#pragma once
// The bytes of an XML file as UTF-8, converted by libxml2's converters from the
// encoding they are written in, so that the bounds of a read see the markup the parser
// will see.

#include <string>

namespace vuvuvu {

enum class FbxXmlConversion {
    eDone,         // `text` holds UTF-8
    eNoConverter,  // libxml2 has no converter for the encoding
    eBadBytes,     // the bytes are not text in the encoding
    eTooLarge,     // the UTF-8 passes kMaxUtf8PerByte bytes a byte of the file
};

// UTF-8 takes at most four bytes for one character, and no encoding writes one in
// less than a byte: a converter that gives more makes text the file's size does not
// bound.
constexpr int kMaxUtf8PerByte = 4;

// The encoding `text` is in: a byte-order mark or the way its first bytes write "<?"
// (UTF-16, UCS-4, EBCDIC), else the encoding its declaration names, else UTF-8.
// When it is not UTF-8, `text` is replaced by its conversion (a byte-order mark left
// out) and `encoding` names what it was; otherwise both are left alone (`encoding`
// "UTF-8"). Throws std::bad_alloc when memory runs out.
FbxXmlConversion FbxXmlConvertToUtf8(std::string& text, std::string& encoding);

}  // namespace vuvuvu
