#include "vuvuvu/base/xml/internal/FbxXmlToUtf8.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace vuvuvu {
namespace {

// The converter works through libxml2's buffers a piece at a time, so its own room
// stays small whatever the file's size.
constexpr int kConvertPieceBytes = 64 << 10;

struct EncodingHandlerClose {
    void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};
using EncodingHandlerOwned = std::unique_ptr<xmlCharEncodingHandler, EncodingHandlerClose>;

struct XmlBufferFree {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
using XmlBufferOwned = std::unique_ptr<xmlBuffer, XmlBufferFree>;

constexpr size_t kMaxEncodingNameBytes = 64;

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool TextStartsWith(const std::string& text, const char* start) {
    return text.compare(0, std::strlen(start), start) == 0;
}

// The name the declaration's encoding pseudo-attribute gives, empty when the text
// opens with no declaration or it names none. It is read from the bytes as ASCII, as
// every encoding a declaration can name in an 8-bit text writes it.
std::string DeclaredEncoding(const std::string& text) {
    if (!TextStartsWith(text, "<?xml") || text.size() < 6 || !FbxXmlIsBlank(text[5])) return {};
    const size_t end = text.find('>');
    const std::string_view declaration(text.data(), end == std::string::npos ? text.size() : end);
    const size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) return {};
    size_t at = key + std::strlen("encoding");
    while (at < declaration.size() && FbxXmlIsBlank(declaration[at])) ++at;
    if (at >= declaration.size() || declaration[at] != '=') return {};
    ++at;
    while (at < declaration.size() && FbxXmlIsBlank(declaration[at])) ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {};
    const size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos) return {};
    const std::string_view name = declaration.substr(at + 1, close - at - 1);
    // A name out of the grammar is the parser's to refuse; one past any encoding's
    // name length is no encoding libxml2 knows.
    if (name.empty() || name.size() > kMaxEncodingNameBytes || !IsAsciiLetter(name[0])) return {};
    for (const char c : name) {
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return {};
    }
    return std::string(name);
}

bool IsUtf8Name(const std::string& name) {
    return xmlStrcasecmp(BAD_CAST name.c_str(), BAD_CAST "UTF-8") == 0 ||
           xmlStrcasecmp(BAD_CAST name.c_str(), BAD_CAST "UTF8") == 0;
}

// The text from `from` on, converted piece by piece into `utf8`.
FbxXmlConversion ConvertPieces(xmlCharEncodingHandler* handler, const std::string& text, size_t from,
                               std::string& utf8) {
    const XmlBufferOwned in(xmlBufferCreateSize(kConvertPieceBytes));
    const XmlBufferOwned out(xmlBufferCreateSize(3 * kConvertPieceBytes));
    if (!in || !out) throw std::bad_alloc();
    const size_t most = (text.size() - from) * kMaxUtf8PerByte;
    size_t next = from;
    while (next < text.size() || in->use > 0) {
        const size_t room = size_t(kConvertPieceBytes) - in->use;
        const size_t take = room < text.size() - next ? room : text.size() - next;
        if (take > 0) {
            if (xmlBufferAdd(in.get(), BAD_CAST(text.data() + next), int(take)) != 0) throw std::bad_alloc();
            next += take;
        }
        const unsigned int before = in->use;
        // -2: bytes that are no character of the encoding; -1 only for a missing argument.
        const int result = xmlCharEncInFunc(handler, out.get(), in.get());
        if (result == -2 || result == -1) return FbxXmlConversion::eBadBytes;
        utf8.append(reinterpret_cast<const char*>(out->content), out->use);
        xmlBufferEmpty(out.get());
        if (utf8.size() > most) return FbxXmlConversion::eTooLarge;
        // What is left and never converts is a character cut short by the file's end,
        // or a piece the converter cannot start on.
        if (in->use == before && (next == text.size() || take == 0)) return FbxXmlConversion::eBadBytes;
    }
    return FbxXmlConversion::eDone;
}

}  // namespace

FbxXmlTextEncoding FbxXmlEncodingOf(const std::string& text) {
    FbxXmlTextEncoding encoding;
    if (TextStartsWith(text, "\xEF\xBB\xBF")) return encoding;
    const xmlCharEncoding detected =
        xmlDetectCharEncoding(BAD_CAST text.data(), int(text.size() < 4 ? text.size() : 4));
    if (detected != XML_CHAR_ENCODING_NONE && detected != XML_CHAR_ENCODING_UTF8) {
        encoding.converted = true;
        encoding.detected = int(detected);
        // A byte-order mark is no character of the text.
        if ((detected == XML_CHAR_ENCODING_UTF16LE && TextStartsWith(text, "\xFF\xFE")) ||
            (detected == XML_CHAR_ENCODING_UTF16BE && TextStartsWith(text, "\xFE\xFF")))
            encoding.markBytes = 2;
        // libxml2 names both byte orders "UTF-16"; the reason a file is refused names
        // the one it is in.
        const char* name = detected == XML_CHAR_ENCODING_UTF16LE   ? "UTF-16LE"
                           : detected == XML_CHAR_ENCODING_UTF16BE ? "UTF-16BE"
                                                                   : xmlGetCharEncodingName(detected);
        encoding.name = name ? name : "an unnamed encoding";
        return encoding;
    }
    std::string declared = DeclaredEncoding(text);
    if (declared.empty() || IsUtf8Name(declared)) return encoding;
    encoding.converted = true;
    encoding.name.swap(declared);
    return encoding;
}

FbxXmlConversion FbxXmlConvertToUtf8(std::string& text, const FbxXmlTextEncoding& encoding) {
    if (!encoding.converted) return FbxXmlConversion::eDone;
    const EncodingHandlerOwned handler(encoding.detected != XML_CHAR_ENCODING_NONE
                                           ? xmlGetCharEncodingHandler(xmlCharEncoding(encoding.detected))
                                           : xmlFindCharEncodingHandler(encoding.name.c_str()));
    if (!handler) return FbxXmlConversion::eNoConverter;
    std::string utf8;
    const FbxXmlConversion converted = ConvertPieces(handler.get(), text, encoding.markBytes, utf8);
    if (converted == FbxXmlConversion::eDone) text.swap(utf8);
    return converted;
}

}  // namespace vuvuvu
