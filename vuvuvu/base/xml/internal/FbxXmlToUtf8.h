#pragma once
// The bytes of an XML file as UTF-8, converted by libxml2's converters from the
// encoding they are written in, so that the bounds of a read see the markup the parser
// will see.

#include <cstddef>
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

// XML's white space: the blanks between a declaration's parts and a tag's attributes.
inline bool FbxXmlIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The encoding an XML text is written in: a byte-order mark or the way its first
// bytes write "<?" (UTF-16, UTF-32 and UCS-4 by their byte order, EBCDIC), else the
// encoding its declaration names, else UTF-8. An EBCDIC text is in the code page its
// declaration names, read from the characters all code pages share.
struct FbxXmlTextEncoding {
    std::string name = "UTF-8";  // as the file names it, or as its first bytes show it
    bool converted = false;      // false for UTF-8, which is read as it is
    int builtIn = 0;             // libxml2's xmlCharEncoding of the converter it picks itself; 0: by name
    bool convertible = true;     // false for a byte order no converter reads
    size_t markBytes = 0;        // the byte-order mark, no character of the text
};
FbxXmlTextEncoding FbxXmlEncodingOf(const std::string& text);

// Replaces `text` by its conversion from `encoding` (as FbxXmlEncodingOf found it) to
// UTF-8; on any answer but eDone it is left alone. Throws std::bad_alloc when memory
// runs out.
FbxXmlConversion FbxXmlConvertToUtf8(std::string& text, const FbxXmlTextEncoding& encoding);

}  // namespace vuvuvu
