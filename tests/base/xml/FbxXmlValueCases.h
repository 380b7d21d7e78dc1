#pragma once
// Files that hold one attribute value the way users' XML files write it: in another
// encoding than UTF-8, beside name="value" pairs that are no attributes, or through an
// internal entity. Each reader of XML (presets, templates) reads the value the same.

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
    const std::string entity = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [<!ENTITY v \"abc\">]>\n";
    return {
        {"ISO-8859-1, one byte past ASCII", file(declaring("ISO-8859-1"), "caf\xE9"), "caf\xC3\xA9"},
        {"windows-1252, one byte past ASCII", file(declaring("windows-1252"), "\x80uro"), "\xE2\x82\xACuro"},
        {"UTF-16LE with its mark", Utf16WithMark(file(declaring("UTF-16"), "caf\xC3\xA9"), true),
         "caf\xC3\xA9"},
        {"UTF-16BE with its mark", Utf16WithMark(file(declaring("UTF-16"), "caf\xC3\xA9"), false),
         "caf\xC3\xA9"},
        {"1,001 name=\"value\" pairs in text",
         file("<?xml version=\"1.0\"?>\n", "plain", "<x>" + pairs + "</x>"), "plain"},
        {"an entity first", file(entity, "&v;.T"), "abc.T"},
        {"an entity between", file(entity, "pre&v;post"), "preabcpost"},
        {"an entity last", file(entity, ".T&v;"), ".Tabc"},
    };
}

}  // namespace vuvuvu::testing_support
