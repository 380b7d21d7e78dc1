/*
 * Parses an XML file into an owned libxml2 document after holding it against the caller's two
 * bounds. The file is read once into a string that both the attribute scan and the parser work on,
 * so what was counted is what gets parsed. The tree belongs to a unique_ptr whose deleter calls
 * xmlFreeDoc.
 */
#include "vuvuvu/base/FbxXmlLimits.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <string_view>

#include "vuvuvu/base/FbxDiskFile.h"
#include "vuvuvu/base/FbxFileFunctions.h"

namespace vuvuvu {

int FbxSafeXmlReadOptions() {
    // Despite its name, XML_PARSE_NOENT would turn entity substitution on, so it is left out.
    return XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
}

int32_t FbxMostXmlAttributesOfOneElement(const char* text, size_t size) {
    int32_t most = 0;
    size_t i = 0;
    while (i < size) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (i + 1 < size && (text[i + 1] == '!' || text[i + 1] == '?')) {
            // Markup that is no element: up to its '>' (a comment up to "-->").
            const std::string_view rest(text + i, size - i);
            const bool comment = rest.substr(0, 4) == "<!--";
            const size_t end = comment ? rest.find("-->", 4) : rest.find('>');
            if (end == std::string_view::npos) break;
            // For a comment, `end` is the first dash of "-->", so i lands on "->", which the outer
            // loop passes as text.
            i += end + 1;
            continue;
        }
        int32_t attributes = 0;
        char quote = '\0';
        // A quoted value hides its '=' and '>', so a tag with b="x=1>" c='2' counts 2.
        for (++i; i < size; ++i) {
            const char c = text[i];
            if (quote) {
                if (c == quote) quote = '\0';
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++attributes;
            } else if (c == '>') {
                break;
            }
        }
        if (attributes > most) most = attributes;
    }
    return most;
}

void FbxXmlDocFree::operator()(_xmlDoc* document) const {
    if (document) xmlFreeDoc(document);
}

FbxXmlDocOwned FbxReadXmlFileBounded(const char* path, int64_t maxBytes, int32_t maxAttributes,
                                     FbxXmlRefusal* refusal) {
    // A null result that leaves eNone here means a missing, unreadable or unparsable file, not a
    // bound.
    if (refusal) *refusal = FbxXmlRefusal::eNone;
    if (!path || !FbxFileExists(path)) return nullptr;
    // Read whole, at most one byte past the bound, then checked before parsing.
    const int64_t onDisk = FbxFileSizeOnDisk(path);
    FbxDiskFile file;
    if (onDisk < 0 || !file.Open(path, FbxOpenMode::eRead)) return nullptr;
    // With maxBytes 100, a 150-byte file gets a 101-byte buffer, and filling it proves the file
    // too large.
    std::string text(size_t(onDisk < maxBytes ? onDisk : maxBytes) + 1, '\0');
    text.resize(size_t(file.Read(text.data(), uint64_t(text.size()))));
    file.Close();
    if (int64_t(text.size()) > maxBytes) {
        if (refusal) *refusal = FbxXmlRefusal::eTooLarge;
        return nullptr;
    }
    if (FbxMostXmlAttributesOfOneElement(text.data(), text.size()) > maxAttributes) {
        if (refusal) *refusal = FbxXmlRefusal::eTooManyAttributes;
        return nullptr;
    }
    return FbxXmlDocOwned(
        xmlReadMemory(text.data(), int(text.size()), path, nullptr, FbxSafeXmlReadOptions()));
}

}  // namespace vuvuvu
