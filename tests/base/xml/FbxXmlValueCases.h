#pragma once
// Files that hold one attribute value the way users' XML files write it: in another
// encoding than UTF-8, beside name="value" pairs that are no attributes, or through an
// internal entity. Each reader of XML (presets, templates) reads the value the same.

#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vuvuvu::testing_support {

struct XmlValueCase {
    const char* label;
    std::string file;      // the file's bytes
    std::string expected;  // the value read, in UTF-8
};

// UTF-8 text as UTF-16 (with its byte-order mark), each unit's low byte first or last.
inline std::string Utf16WithMark(const std::string& utf8, bool lowByteFirst) {
    std::string out = lowByteFirst ? "\xFF\xFE" : "\xFE\xFF";
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t code = c;
        size_t length = 1;
        if (c >= 0xE0) {
            code = c & 0x0F, length = 3;
        } else if (c >= 0xC0) {
            code = c & 0x1F, length = 2;
        }
        for (size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        const char low = char(code & 0xFF), high = char(code >> 8);
        out += lowByteFirst ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

// UTF-8 text in another encoding, as iconv writes it: no byte-order mark, the text's
// own bytes in the order the name says. Empty when iconv cannot.
inline std::string Encoded(const std::string& utf8, const char* encoding) {
    const iconv_t converter = iconv_open(encoding, "UTF-8");
    if (converter == iconv_t(-1)) return {};
    std::string in = utf8, out(4 * utf8.size() + 16, '\0');
    char* from = in.data();
    char* to = out.data();
    size_t fromLeft = in.size(), toLeft = out.size();
    const size_t done = iconv(converter, &from, &fromLeft, &to, &toLeft);
    iconv_close(converter);
    if (done == size_t(-1) || fromLeft != 0) return {};
    out.resize(out.size() - toLeft);
    return out;
}

// The cases, for a file whose root is `root` and where `holder(value)` is the markup
// below it that holds the value (written into the text as given).
template <typename Holder>
std::vector<XmlValueCase> XmlValueCases(const std::string& root, Holder holder) {
    const auto file = [&](const std::string& head, const std::string& value, const std::string& more = "") {
        return head + "<" + root + ">" + holder(value) + more + "</" + root + ">";
    };
    const auto declaring = [](const char* encoding) {
        return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n";
    };
    std::string pairs;
    for (int i = 0; i < 1001; ++i) pairs += " k" + std::to_string(i) + "=\"v\"";
    const auto withEntity = [&root](const std::string& declaration) {
        return declaration + "<!DOCTYPE " + root + " [<!ENTITY v \"abc\">]>\n";
    };
    const std::string entity = withEntity("<?xml version=\"1.0\"?>\n");
    const std::string cafe = file("", "caf\xC3\xA9");
    const std::string ibm037 =
        file(withEntity(declaring("IBM037")), "caf\xC3\xA9&v;", "<x><![CDATA[[]]]></x>");
    const std::string utf8Mark = "\xEF\xBB\xBF";
    return {
        // UTF-8's mark is no character of the text, declared or not.
        {"UTF-8 with its mark, no declaration", utf8Mark + cafe, "caf\xC3\xA9"},
        {"UTF-8 with its mark, declaring no encoding",
         file(utf8Mark + "<?xml version=\"1.0\"?>\n", "caf\xC3\xA9"), "caf\xC3\xA9"},
        {"UTF-8 with its mark, declaring UTF-8", file(utf8Mark + declaring("UTF-8"), "caf\xC3\xA9"),
         "caf\xC3\xA9"},
        {"ISO-8859-1, one byte past ASCII", file(declaring("ISO-8859-1"), "caf\xE9"), "caf\xC3\xA9"},
        {"windows-1252, one byte past ASCII", file(declaring("windows-1252"), "\x80uro"), "\xE2\x82\xACuro"},
        {"UTF-16LE with its mark", Utf16WithMark(file(declaring("UTF-16"), "caf\xC3\xA9"), true),
         "caf\xC3\xA9"},
        {"UTF-16BE with its mark", Utf16WithMark(file(declaring("UTF-16"), "caf\xC3\xA9"), false),
         "caf\xC3\xA9"},
        // UCS-4 and UTF-32 in each byte order, told by the first bytes whatever is declared.
        {"UCS-4LE, no declaration", Encoded(cafe, "UCS-4LE"), "caf\xC3\xA9"},
        {"UCS-4LE declaring UCS-4", Encoded(file(declaring("UCS-4"), "caf\xC3\xA9"), "UCS-4LE"),
         "caf\xC3\xA9"},
        {"UCS-4LE declaring UCS-4LE", Encoded(file(declaring("UCS-4LE"), "caf\xC3\xA9"), "UCS-4LE"),
         "caf\xC3\xA9"},
        {"UCS-4BE, no declaration", Encoded(cafe, "UCS-4BE"), "caf\xC3\xA9"},
        {"UTF-32LE with its mark", std::string("\xFF\xFE\0\0", 4) + Encoded(cafe, "UTF-32LE"), "caf\xC3\xA9"},
        {"UTF-32BE with its mark", std::string("\0\0\xFE\xFF", 4) + Encoded(cafe, "UTF-32BE"), "caf\xC3\xA9"},
        // An EBCDIC code page writes '[' and ']' where the generic EBCDIC does not.
        {"IBM037 declaring IBM037, an internal subset and a CDATA section", Encoded(ibm037, "IBM037"),
         "caf\xC3\xA9"
         "abc"},
        {"1,001 name=\"value\" pairs in text",
         file("<?xml version=\"1.0\"?>\n", "plain", "<x>" + pairs + "</x>"), "plain"},
        {"an entity first", file(entity, "&v;.T"), "abc.T"},
        {"an entity between", file(entity, "pre&v;post"), "preabcpost"},
        {"an entity last", file(entity, ".T&v;"), ".Tabc"},
    };
}

}  // namespace vuvuvu::testing_support
