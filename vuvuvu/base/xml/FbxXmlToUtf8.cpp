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

// UTF-32's marks, which libxml2 does not tell (it takes FF FE 00 00 for UTF-16's mark
// and a NUL), and those of UCS-4's two odd byte orders, which no converter reads.
constexpr char kUcs4In2143[] = "UCS-4 in byte order 2143";
constexpr char kUcs4In3412[] = "UCS-4 in byte order 3412";
struct FourByteMark {
    const char* bytes;
    const char* name;
    bool convertible;
};
constexpr FourByteMark kFourByteMarks[] = {
    {"\x00\x00\xFE\xFF", "UTF-32BE", true},
    {"\xFF\xFE\x00\x00", "UTF-32LE", true},
    {"\x00\x00\xFF\xFE", kUcs4In2143, false},
    {"\xFE\xFF\x00\x00", kUcs4In3412, false},
};

// The characters every EBCDIC code page writes alike, as ASCII: those of a declaration.
char EbcdicInvariant(unsigned char c) {
    static constexpr char kPunctuation[][2] = {
        {char(0x40), ' '}, {char(0x05), '\t'}, {char(0x0D), '\r'}, {char(0x25), '\n'}, {char(0x4C), '<'},
        {char(0x6E), '>'}, {char(0x6F), '?'},  {char(0x7E), '='},  {char(0x7F), '"'},  {char(0x7D), '\''},
        {char(0x4B), '.'}, {char(0x60), '-'},  {char(0x6D), '_'},
    };
    for (const auto& pair : kPunctuation) {
        if (c == static_cast<unsigned char>(pair[0])) return pair[1];
    }
    static constexpr struct {
        unsigned char first, last;
        char ascii;
    } kRuns[] = {{0x81, 0x89, 'a'}, {0x91, 0x99, 'j'}, {0xA2, 0xA9, 's'}, {0xC1, 0xC9, 'A'},
                 {0xD1, 0xD9, 'J'}, {0xE2, 0xE9, 'S'}, {0xF0, 0xF9, '0'}};
    for (const auto& run : kRuns) {
        if (c >= run.first && c <= run.last) return char(run.ascii + (c - run.first));
    }
    return 0;
}

// An EBCDIC text's declaration as ASCII, up to its end or the first character it may
// not hold.
std::string EbcdicDeclaration(const std::string& text) {
    std::string ascii;
    for (const char c : text) {
        const char invariant = EbcdicInvariant(static_cast<unsigned char>(c));
        if (invariant == 0) break;
        ascii += invariant;
        if (invariant == '>') break;
    }
    return ascii;
}

// The text's converter, null when libxml2 has none. libxml2 hands out one of iconv's
// whose name it could not copy with no name, and will not close that one: it is closed
// here under a name made beforehand, and memory has run out.
xmlCharEncodingHandler* FoundConverter(const FbxXmlTextEncoding& encoding) {
    char* spareName = static_cast<char*>(xmlMalloc(1));
    if (!spareName) throw std::bad_alloc();
    xmlCharEncodingHandler* handler = encoding.builtIn != 0
                                          ? xmlGetCharEncodingHandler(xmlCharEncoding(encoding.builtIn))
                                          : xmlFindCharEncodingHandler(encoding.name.c_str());
    if (handler && !handler->name) {
        *spareName = '\0';
        handler->name = spareName;
        xmlCharEncCloseFunc(handler);
        throw std::bad_alloc();
    }
    xmlFree(spareName);
    return handler;
}

}  // namespace

FbxXmlTextEncoding FbxXmlEncodingOf(const std::string& text) {
    FbxXmlTextEncoding encoding;
    if (TextStartsWith(text, "\xEF\xBB\xBF")) {
        encoding.markBytes = 3;
        return encoding;
    }
    encoding.converted = true;
    const std::string_view first(text.data(), text.size() < 4 ? text.size() : 4);
    for (const FourByteMark& mark : kFourByteMarks) {
        if (first == std::string_view(mark.bytes, 4)) {
            encoding.name = mark.name;
            encoding.convertible = mark.convertible;
            encoding.markBytes = 4;
            return encoding;
        }
    }
    const xmlCharEncoding detected = xmlDetectCharEncoding(BAD_CAST first.data(), int(first.size()));
    switch (detected) {
        case XML_CHAR_ENCODING_UTF16LE:
        case XML_CHAR_ENCODING_UTF16BE: {
            const bool little = detected == XML_CHAR_ENCODING_UTF16LE;
            // libxml2 names both byte orders "UTF-16"; the reason a file is refused names
            // the one it is in.
            encoding.name = little ? "UTF-16LE" : "UTF-16BE";
            encoding.builtIn = int(detected);
            if (TextStartsWith(text, little ? "\xFF\xFE" : "\xFE\xFF")) encoding.markBytes = 2;
            return encoding;
        }
        // libxml2 names every byte order of UCS-4 alike, and its converter for that name
        // reads them all as big-endian: the converter is named by the order here.
        case XML_CHAR_ENCODING_UCS4LE:
            encoding.name = "UCS-4LE";
            return encoding;
        case XML_CHAR_ENCODING_UCS4BE:
            encoding.name = "UCS-4BE";
            return encoding;
        case XML_CHAR_ENCODING_UCS4_2143:
        case XML_CHAR_ENCODING_UCS4_3412:
            encoding.name = detected == XML_CHAR_ENCODING_UCS4_2143 ? kUcs4In2143 : kUcs4In3412;
            encoding.convertible = false;
            return encoding;
        case XML_CHAR_ENCODING_EBCDIC:
            // The first bytes show the family; the code page is the one declared, which
            // the generic converter may read otherwise ('[' and ']' among others).
            encoding.name = DeclaredEncoding(EbcdicDeclaration(text));
            if (encoding.name.empty()) {
                encoding.name = "EBCDIC";
                encoding.builtIn = int(detected);
            }
            return encoding;
        default:
            break;
    }
    std::string declared = DeclaredEncoding(text);
    if (declared.empty() || IsUtf8Name(declared)) return FbxXmlTextEncoding();
    encoding.name.swap(declared);
    return encoding;
}

FbxXmlConversion FbxXmlConvertToUtf8(std::string& text, const FbxXmlTextEncoding& encoding) {
    if (!encoding.converted) return FbxXmlConversion::eDone;
    if (!encoding.convertible) return FbxXmlConversion::eNoConverter;
    const EncodingHandlerOwned handler(FoundConverter(encoding));
    if (!handler) return FbxXmlConversion::eNoConverter;
    std::string utf8;
    const FbxXmlConversion converted = ConvertPieces(handler.get(), text, encoding.markBytes, utf8);
    if (converted == FbxXmlConversion::eDone) text.swap(utf8);
    return converted;
}

}  // namespace vuvuvu
