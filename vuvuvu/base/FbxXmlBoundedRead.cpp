/*
 * Reads an XML file into a libxml2 tree under three bounds: the bytes of the file, the attributes
 * of one element and the estimated size of the tree. FbxReadXmlFileBounded checks the first two on
 * the raw text; ParseCounted then replaces the parser's callbacks with wrappers that add to a
 * TreeCount before they call the real builder. The wrappers reach that count through the
 * thread-local tCount, set only while a parse runs. The allocation functions at the top can route
 * libxml2's memory to the library's handlers, and record failures in a thread-local flag that
 * ParseCounted reads.
 */
#include "vuvuvu/base/FbxXmlLimits.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "vuvuvu/base/FbxDiskFile.h"
#include "vuvuvu/base/FbxFileFunctions.h"
#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {
namespace {

// Set by a routed allocation that failed on this thread: a parse that then fails ran
// out of memory, whatever libxml2 made of it.
thread_local bool tXmlAllocationFailed = false;

// An exception must not unwind through libxml2's C code, so a failure becomes null plus the flag,
// which ParseCounted turns back into std::bad_alloc. A request for 0 bytes asks for 1, leaving
// null to mean failure alone.
void* XmlMalloc(size_t size) noexcept {
    try {
        return FbxAllocMemory(size == 0 ? 1 : size);
    } catch (const std::bad_alloc&) {
        tXmlAllocationFailed = true;
        return nullptr;
    }
}

// Size 0 is raised to 1 because a realloc to nothing may release the block and answer null, which
// libxml2 would take for a failure.
void* XmlRealloc(void* block, size_t size) noexcept {
    try {
        return FbxReallocMemory(block, size == 0 ? 1 : size);
    } catch (const std::bad_alloc&) {
        tXmlAllocationFailed = true;
        return nullptr;
    }
}

void XmlFree(void* block) noexcept {
    FbxFreeIfSet(block);
}

char* XmlStrdup(const char* text) noexcept {
    try {
        return FbxStrDup(text);
    } catch (const std::bad_alloc&) {
        tXmlAllocationFailed = true;
        return nullptr;
    }
}

// ---- the tree counted as the parser builds it

// The count of the parse running on this thread, reached from the parser's callbacks
// (an entity's content is parsed by a context of its own, with the same callbacks).
struct TreeCount {
    FbxXmlTreeSize size;
    int64_t bound = INT64_MAX;
    // Stays set once the bound is passed, so later callbacks neither build nor count.
    bool over = false;
    xmlParserCtxtPtr parser = nullptr;
    xmlSAXHandler builder{};  // the tree builder's own callbacks
};
// Points at the TreeCount of the caller of ParseCounted; null outside a parse, so the wrappers
// must not run then.
thread_local TreeCount* tCount = nullptr;

// Null counts as 0, since a default namespace has no prefix and public and system identifiers are
// optional.
int64_t Length(const xmlChar* text) {
    return text ? int64_t(std::strlen(reinterpret_cast<const char*>(text))) : 0;
}

// Counts what a callback is about to build; false, stopping the parse, once the tree
// passes its bound: the callback then builds nothing.
bool Counted(void* context, int64_t nodes, int64_t textBytes) {
    TreeCount& count = *tCount;
    if (count.over) return false;
    // Added before the check, so the reported size includes the item that passed the bound. A tree
    // exactly at the bound is still accepted.
    count.size.nodes += nodes;
    count.size.textBytes += textBytes;
    if (count.size.Bytes() <= count.bound) return true;
    count.over = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    // An entity's content has a context of its own; stopping only that one would let the outer
    // parse go on.
    if (count.parser != context) xmlStopParser(count.parser);
    return false;
}

// For <a xmlns="u" x="1" y="p&q;r"> this counts 8 nodes: the element, the namespace, 2 for x and 4
// for y. The text is 1 + 1 + 5 = 7 bytes, so Bytes() gives 8 * 192 + 7 * 2 = 1550. Attributes that
// a DTD supplies by default are in attributeCount too, and so are counted.
void CountedStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                         int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                         const xmlChar** attributes) {
    int64_t nodes = 1 + namespaceCount, text = 0;
    for (int i = 0; i < namespaceCount; ++i)
        text += Length(namespaces[2 * i]) + Length(namespaces[2 * i + 1]);
    for (int i = 0; i < attributeCount; ++i) {
        // localname, prefix, URI, value, end: the value becomes text pieces split by its
        // entity references.
        const xmlChar* value = attributes[5 * i + 3];
        const xmlChar* end = attributes[5 * i + 4];
        const int64_t length = value && end > value ? int64_t(end - value) : 0;
        int64_t references = 0;
        for (int64_t k = 0; k < length; ++k) references += value[k] == '&' ? 1 : 0;
        // The attribute and one text piece, then for each '&' a reference and the piece after it:
        // "p&q;r" gives 4.
        nodes += 2 + 2 * references;
        text += length;
    }
    if (!Counted(context, nodes, text)) return;
    tCount->builder.startElementNs(context, localName, prefix, uri, namespaceCount, namespaces,
                                   attributeCount, defaulted, attributes);
}

// The parser may deliver one run of text in several calls, which the builder can join into one
// node. Each call counts a node, so the count errs on the high side.
void CountedCharacters(void* context, const xmlChar* text, int length) {
    if (Counted(context, 1, length)) tCount->builder.characters(context, text, length);
}

void CountedWhitespace(void* context, const xmlChar* text, int length) {
    if (Counted(context, 1, length)) tCount->builder.ignorableWhitespace(context, text, length);
}

void CountedCData(void* context, const xmlChar* text, int length) {
    if (Counted(context, 1, length)) tCount->builder.cdataBlock(context, text, length);
}

// Counts the reference alone, not the text it stands for, because the read options leave entities
// unsubstituted.
void CountedReference(void* context, const xmlChar* name) {
    if (Counted(context, 1, Length(name))) tCount->builder.reference(context, name);
}

void CountedComment(void* context, const xmlChar* text) {
    if (Counted(context, 1, Length(text))) tCount->builder.comment(context, text);
}

void CountedInstruction(void* context, const xmlChar* target, const xmlChar* data) {
    if (Counted(context, 1, Length(target) + Length(data)))
        tCount->builder.processingInstruction(context, target, data);
}

void CountedInternalSubset(void* context, const xmlChar* name, const xmlChar* publicId,
                           const xmlChar* systemId) {
    if (Counted(context, 1, Length(name) + Length(publicId) + Length(systemId)))
        tCount->builder.internalSubset(context, name, publicId, systemId);
}

void CountedEntity(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                   const xmlChar* systemId, xmlChar* content) {
    if (Counted(context, 1, Length(name) + Length(publicId) + Length(systemId) + Length(content)))
        tCount->builder.entityDecl(context, name, type, publicId, systemId, content);
}

void CountedAttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                          const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    if (Counted(context, 1, Length(element) + Length(name) + Length(defaultValue))) {
        tCount->builder.attributeDecl(context, element, name, type, def, defaultValue, tree);
    } else {
        xmlFreeEnumeration(tree);  // the builder would have taken it
    }
}

// When the builder is not called, libxml2's parser frees the content model itself, so nothing is
// released here, unlike the enumeration of an attribute declaration.
void CountedElementDecl(void* context, const xmlChar* name, int type, xmlElementContentPtr content) {
    if (Counted(context, 1, Length(name))) tCount->builder.elementDecl(context, name, type, content);
}

void CountedNotation(void* context, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId) {
    if (Counted(context, 1, Length(name) + Length(publicId) + Length(systemId)))
        tCount->builder.notationDecl(context, name, publicId, systemId);
}

void CountedUnparsedEntity(void* context, const xmlChar* name, const xmlChar* publicId,
                           const xmlChar* systemId, const xmlChar* notation) {
    if (Counted(context, 1, Length(name) + Length(publicId) + Length(systemId) + Length(notation)))
        tCount->builder.unparsedEntityDecl(context, name, publicId, systemId, notation);
}

// Errors are the caller's to report, out-of-memory ones too (which the options alone
// leave to libxml2's printing).
void Quiet(void*, xmlErrorPtr) {}

// Every callback that builds, wrapped so that it counts first; those the builder
// leaves out stay out.
void WrapBuilder(xmlSAXHandler& sax) {
    // Replaces handlers in the parser's own table, so the originals must already be saved in
    // TreeCount::builder. endElementNs is left alone, since closing an element adds no node.
    sax.serror = Quiet;
    if (sax.startElementNs) sax.startElementNs = CountedStartElement;
    if (sax.characters) sax.characters = CountedCharacters;
    if (sax.ignorableWhitespace) sax.ignorableWhitespace = CountedWhitespace;
    if (sax.cdataBlock) sax.cdataBlock = CountedCData;
    if (sax.reference) sax.reference = CountedReference;
    if (sax.comment) sax.comment = CountedComment;
    if (sax.processingInstruction) sax.processingInstruction = CountedInstruction;
    if (sax.internalSubset) sax.internalSubset = CountedInternalSubset;
    if (sax.entityDecl) sax.entityDecl = CountedEntity;
    if (sax.attributeDecl) sax.attributeDecl = CountedAttributeDecl;
    if (sax.elementDecl) sax.elementDecl = CountedElementDecl;
    if (sax.notationDecl) sax.notationDecl = CountedNotation;
    if (sax.unparsedEntityDecl) sax.unparsedEntityDecl = CountedUnparsedEntity;
}

struct ParserFree {
    void operator()(xmlParserCtxtPtr parser) const { xmlFreeParserCtxt(parser); }
};

// The text parsed into a tree counted against `count`: null when it does not parse or
// its tree passed the bound. Throws std::bad_alloc when the parser ran out of memory.
FbxXmlDocOwned ParseCounted(const std::string& text, const char* path, TreeCount& count) {
    // A failure recorded by libxml2 work outside this parse must not be blamed on it.
    tXmlAllocationFailed = false;
    const std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
    if (!parser || !parser->sax) throw std::bad_alloc();
    count.parser = parser.get();
    // Copied before the wrapping; a later copy would hold the wrappers, which would then call
    // themselves without end.
    count.builder = *parser->sax;
    WrapBuilder(*parser->sax);
    tCount = &count;
    xmlDoc* parsed = xmlCtxtReadMemory(parser.get(), text.data(), int(text.size()), path, nullptr,
                                       FbxSafeXmlReadOptions());
    tCount = nullptr;
    // Owned before the checks below, so the tree is freed when one of them throws.
    FbxXmlDocOwned document(parsed);
    // The flag is set only when memory is routed through the functions above; errNo covers
    // libxml2's own allocator.
    const bool outOfMemory = tXmlAllocationFailed || parser->errNo == XML_ERR_NO_MEMORY;
    tXmlAllocationFailed = false;
    if (outOfMemory) throw std::bad_alloc();
    // A parser stopped part way can still hand back what it had built, which must not pass for the
    // whole document.
    if (count.over) document.reset();
    return document;
}

}  // namespace

int FbxSafeXmlReadOptions() {
    // What is left out matters as well: without XML_PARSE_NOENT references stay single nodes, as
    // the count expects, and without XML_PARSE_HUGE libxml2 keeps its built-in limits.
    return XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
}

// In <a x="1=2" y='>'> it counts 2: the '=' and the '>' inside quotes are values, not syntax. A
// closing tag is scanned in the same way and adds nothing.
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
            // For a comment, `end` is the first dash of "-->", so the scan resumes on the second
            // and passes over the rest as plain text.
            i += end + 1;
            continue;
        }
        int32_t attributes = 0;
        char quote = '\0';
        for (++i; i < size; ++i) {
            const char c = text[i];
            if (quote) {
                // Only the quote that opened a value closes it, so an apostrophe inside double
                // quotes is ordinary text.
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

// Defined here so that the header needs only a forward declaration of _xmlDoc and not libxml2's
// own headers.
void FbxXmlDocFree::operator()(_xmlDoc* document) const {
    if (document) xmlFreeDoc(document);
}

FbxXmlDocOwned FbxReadXmlFileBounded(const char* path, int64_t maxBytes, int32_t maxAttributes,
                                     FbxXmlRefusal* refusal, int64_t maxTreeBytes, FbxXmlTreeSize* tree) {
    // Both outputs are set before any return, so null with eNone means that the file was missing,
    // could not be read or did not parse.
    if (refusal) *refusal = FbxXmlRefusal::eNone;
    if (tree) *tree = FbxXmlTreeSize();
    if (!path || !FbxFileExists(path)) return nullptr;
    // Read whole, at most one byte past the bound, then checked before parsing.
    const int64_t onDisk = FbxFileSizeOnDisk(path);
    FbxDiskFile file;
    if (onDisk < 0 || !file.Open(path, FbxOpenMode::eRead)) return nullptr;
    // The size on disk only sizes the buffer; the verdict rests on the bytes actually read. With
    // maxBytes 1000, a file of 5000 bytes fills a buffer of 1001 and is refused, while one of 300
    // is cut back to the 300 read.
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
    TreeCount count;
    count.bound = maxTreeBytes;
    FbxXmlDocOwned document = ParseCounted(text, path, count);
    // Reported for a refused tree too, so the caller can see how large it had grown when the parse
    // stopped.
    if (tree) *tree = count.size;
    if (count.over && refusal) *refusal = FbxXmlRefusal::eTreeTooLarge;
    return document;
}

// xmlMemSetup takes free, malloc, realloc and strdup in that order and answers 0 on success. All
// four are replaced together, because a block from one allocator must not be resized or freed by
// another.
bool FbxRouteXmlMemory() {
    return xmlMemSetup(XmlFree, XmlMalloc, XmlRealloc, XmlStrdup) == 0;
}

}  // namespace vuvuvu
