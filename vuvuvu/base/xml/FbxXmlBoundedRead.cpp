#include "vuvuvu/base/xml/FbxXmlBoundedRead.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/memory/internal/FbxMemoryLineCount.h"
#include "vuvuvu/base/xml/internal/FbxXmlRoutedFailures.h"
#include "vuvuvu/base/xml/internal/FbxXmlToUtf8.h"

namespace vuvuvu {
namespace {

// No network, quiet, and the text read as UTF-8 whatever it declares: a file in
// another encoding is converted first (internal/FbxXmlToUtf8.h), so that the attribute
// bound reads the markup the parser reads.
constexpr int kReadOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
constexpr char kReadEncoding[] = "UTF-8";

// The room a parse takes beside its tree, at most: the parser, its copy of the text
// (grown by doubling), the names it keeps, its stacks, entity texts it copies and
// parses once each, and the values it expands to check them, which libxml2 holds to
// some ten times the text read (measured: up to 53 bytes a text byte, for entities
// nested in an attribute value).
constexpr int64_t kParseRoomBytes = int64_t(1) << 20;
constexpr int64_t kParseRoomPerTextByte = 64;
// The room a conversion to UTF-8 takes beside the text it makes: the converter and
// libxml2's buffers for one piece.
constexpr int64_t kConvertRoomBytes = int64_t(1) << 20;

bool IsAsciiNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

// The length of the character at `at` when the parser reads it as one inside a
// comment, a section or an instruction; 0 when it may not (a control character, bytes
// that are no UTF-8 or that write no XML character), where the parser ends the
// construct and goes on reading the text after it as content.
size_t CharacterLength(const unsigned char* text, size_t size, size_t at) {
    const unsigned char c = text[at];
    if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
    size_t length = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF3) {
        length = 4, code = c & 0x07;
    } else {
        return 0;
    }
    if (size - at < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((text[at + k] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (text[at + k] & 0x3F);
    }
    const bool shortest = length == 2 || (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000);
    const bool character = (code < 0xD800 || code > 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
    return shortest && character ? length : 0;
}

// Where the parser goes on after a comment, section or instruction opened at `at`
// and ending with `close`: past its end, or at the first character it may not hold,
// where the parser reads on as content.
size_t PastConstruct(const char* text, size_t size, size_t at, std::string_view close) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = at; i < size;) {
        if (std::string_view(text + i, size - i).substr(0, close.size()) == close) return i + close.size();
        const size_t length = CharacterLength(bytes, size, i);
        if (length == 0) return i;
        i += length;
    }
    return size;
}

// The most attributes one start tag of the text may hold: in each tag (from a '<' to
// its '>' outside quoted values) the '=' signs followed by a quoted value. The parser
// never holds a '<' in a quoted value, so one there begins a tag again; text between
// tags, comments, CDATA sections and processing instructions count nothing, but only
// where the parser reads them as such: one reached inside a quoted text (an entity's
// value) is read as a tag, and one holding a character the parser stops at is left
// there, the rest read as content. So the count never falls below what the parser
// will find, whatever the text makes of its markup.
int32_t MostAttributesOfOneTag(const char* text, size_t size) {
    enum class At { kContent, kTag, kQuoted };
    At at = At::kContent;
    char quote = 0;
    int32_t most = 0, here = 0;
    const std::string_view all(text, size);
    size_t i = 0;
    while (i < size) {
        const char c = text[i];
        if (c == '<') {
            here = 0;
            const std::string_view rest = all.substr(i);
            if (at != At::kQuoted && rest.substr(0, 4) == "<!--") {
                i = PastConstruct(text, size, i + 4, "-->");
                at = At::kContent;
            } else if (at != At::kQuoted && rest.substr(0, 9) == "<![CDATA[") {
                i = PastConstruct(text, size, i + 9, "]]>");
                at = At::kContent;
            } else if (at != At::kQuoted && rest.size() > 2 && rest[1] == '?' && IsAsciiNameStart(rest[2])) {
                // An instruction ends at its "?>" and the declaration at its first '>',
                // wherever its values end: neither lies before the first '>'.
                i = PastConstruct(text, size, i + 2, ">");
                at = At::kContent;
            } else {
                at = At::kTag;
                ++i;
            }
            continue;
        }
        if (at == At::kQuoted) {
            if (c == quote) at = At::kTag;
        } else if (at == At::kTag) {
            if (c == '>') {
                at = At::kContent;
            } else if (c == '"' || c == '\'') {
                at = At::kQuoted, quote = c;
            } else if (c == '=') {
                size_t next = i + 1;
                while (next < size && FbxXmlIsBlank(text[next])) ++next;
                if (next < size && (text[next] == '"' || text[next] == '\'') && ++here > most) most = here;
            }
        }
        ++i;
    }
    return most;
}

// ---- the tree counted as the parser builds it

using AttributeDeclarations = FbxHandlerUnorderedMap<std::string_view, int32_t>;

// The count of the parse running on this thread, reached from the parser's callbacks
// (an entity's content is parsed by a context of its own, with the same callbacks).
struct TreeCount {
    FbxXmlTreeSize size;
    int64_t bound = INT64_MAX;
    int32_t maxAttributes = INT32_MAX;
    bool over = false;
    bool tooManyAttributes = false;
    bool outOfMemory = false;
    // The attributes the DTD declares for each element name, each a default it may add.
    AttributeDeclarations declared;
    xmlParserCtxtPtr parser = nullptr;
    xmlSAXHandler builder{};  // the tree builder's own callbacks
};
thread_local TreeCount* tCount = nullptr;

int64_t Length(const xmlChar* text) {
    return text ? int64_t(std::strlen(reinterpret_cast<const char*>(text))) : 0;
}

bool Stopped() {
    const TreeCount& count = *tCount;
    return count.over || count.tooManyAttributes || count.outOfMemory;
}

void Stop(void* context) {
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    if (tCount->parser != context) xmlStopParser(tCount->parser);
}

// Stops the parse for an element past the attribute bound, or for one the DTD could
// make so: the parser's work on an element grows with the square of its attributes,
// before any callback sees it.
bool WithinAttributes(void* context, int64_t attributes) {
    if (Stopped()) return false;
    if (attributes <= tCount->maxAttributes) return true;
    tCount->tooManyAttributes = true;
    Stop(context);
    return false;
}

// Counts what a callback is about to build; false, stopping the parse, once the tree
// passes its bound: the callback then builds nothing.
bool Counted(void* context, int64_t nodes, int64_t textBytes) {
    TreeCount& count = *tCount;
    if (Stopped()) return false;
    count.size.nodes += nodes;
    count.size.textBytes += textBytes;
    if (count.size.Bytes() <= count.bound) return true;
    count.over = true;
    Stop(context);
    return false;
}

void CountedStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                         int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                         const xmlChar** attributes) {
    if (!WithinAttributes(context, int64_t(namespaceCount) + attributeCount)) return;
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
        nodes += 2 + 2 * references;
        text += length;
    }
    if (!Counted(context, nodes, text)) return;
    tCount->builder.startElementNs(context, localName, prefix, uri, namespaceCount, namespaces,
                                   attributeCount, defaulted, attributes);
}

void CountedCharacters(void* context, const xmlChar* text, int length) {
    if (Counted(context, 1, length)) tCount->builder.characters(context, text, length);
}

void CountedWhitespace(void* context, const xmlChar* text, int length) {
    if (Counted(context, 1, length)) tCount->builder.ignorableWhitespace(context, text, length);
}

void CountedCData(void* context, const xmlChar* text, int length) {
    if (Counted(context, 1, length)) tCount->builder.cdataBlock(context, text, length);
}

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

// An entity's text is parsed where it is first referenced, its elements built from
// it: it is held to the attribute bound as the file's own text is, before that.
void CountedEntity(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                   const xmlChar* systemId, xmlChar* content) {
    const int64_t length = Length(content);
    if (!WithinAttributes(context,
                          MostAttributesOfOneTag(reinterpret_cast<const char*>(content), size_t(length))))
        return;
    if (Counted(context, 1, Length(name) + Length(publicId) + Length(systemId) + length))
        tCount->builder.entityDecl(context, name, type, publicId, systemId, content);
}

// Declared attributes may each be added to every element of the name; their count
// per name is held to the bound before the parser adds them.
bool DeclaredWithinAttributes(void* context, const xmlChar* element) {
    if (Stopped()) return false;
    int32_t declared = 0;
    try {
        declared = ++tCount->declared[std::string_view(reinterpret_cast<const char*>(element),
                                                       size_t(Length(element)))];
    } catch (const std::bad_alloc&) {
        tCount->outOfMemory = true;
        Stop(context);
        return false;
    }
    return WithinAttributes(context, declared);
}

void CountedAttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                          const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    if (DeclaredWithinAttributes(context, element) &&
        Counted(context, 1, Length(element) + Length(name) + Length(defaultValue))) {
        tCount->builder.attributeDecl(context, element, name, type, def, defaultValue, tree);
    } else {
        xmlFreeEnumeration(tree);  // the builder would have taken it
    }
}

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
void QuietGeneric(void*, const char*, ...) {}

// Every callback that builds, wrapped so that it counts first; those the builder
// leaves out stay out.
void WrapBuilder(xmlSAXHandler& sax) {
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

// libxml2's messages on this thread go nowhere while it lives: the parser's own go
// through its callbacks, but those of the tree and of running out of memory go to
// the thread's handlers, which print on the program's standard error. The last error
// libxml2 keeps for the thread is let go as it ends: its texts are blocks of the
// handlers, which the read leaves none of behind.
class QuietThread {
public:
    QuietThread()
        : mGeneric(xmlGenericError),
          mGenericContext(xmlGenericErrorContext),
          mStructured(xmlStructuredError),
          mStructuredContext(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(nullptr, QuietGeneric);
        xmlSetStructuredErrorFunc(nullptr, Quiet);
    }
    ~QuietThread() {
        xmlResetLastError();
        xmlSetGenericErrorFunc(mGenericContext, mGeneric);
        xmlSetStructuredErrorFunc(mStructuredContext, mStructured);
    }
    QuietThread(const QuietThread&) = delete;
    QuietThread& operator=(const QuietThread&) = delete;

private:
    xmlGenericErrorFunc mGeneric;
    void* mGenericContext;
    xmlStructuredErrorFunc mStructured;
    void* mStructuredContext;
};

// The text as the parser asks for it, a piece at a time: a text handed over whole is
// copied into a buffer libxml2 loses when its copy is refused.
struct TextPieces {
    const std::string& text;
    size_t at = 0;
};

int ReadPiece(void* context, char* buffer, int length) {
    TextPieces& pieces = *static_cast<TextPieces*>(context);
    const size_t left = pieces.text.size() - pieces.at;
    const size_t wanted = length > 0 ? size_t(length) : 0;
    const size_t taken = wanted < left ? wanted : left;
    std::memcpy(buffer, pieces.text.data() + pieces.at, taken);
    pieces.at += taken;
    return int(taken);
}

struct ParserFree {
    void operator()(xmlParserCtxtPtr parser) const { xmlFreeParserCtxt(parser); }
};

// The text parsed into a tree counted against `count`: null when it does not parse or
// a bound stopped it. Throws std::bad_alloc when the parser ran out of memory.
FbxXmlDocOwned ParseCounted(const std::string& text, const char* path, TreeCount& count) {
    FbxTakeXmlAllocationFailure();
    const std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
    if (!parser || !parser->sax) {
        FbxTakeXmlAllocationFailure();
        throw std::bad_alloc();
    }
    count.parser = parser.get();
    count.builder = *parser->sax;
    WrapBuilder(*parser->sax);
    tCount = &count;
    TextPieces pieces{text};
    xmlDoc* parsed =
        xmlCtxtReadIO(parser.get(), ReadPiece, nullptr, &pieces, path, kReadEncoding, kReadOptions);
    tCount = nullptr;
    FbxXmlDocOwned document(parsed);
    const bool routedFailure = FbxTakeXmlAllocationFailure();
    if (routedFailure || count.outOfMemory || parser->errNo == XML_ERR_NO_MEMORY) throw std::bad_alloc();
    if (count.over || count.tooManyAttributes) document.reset();
    return document;
}

int64_t Saturated(int64_t a, int64_t b) {
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}

// A size for a message: whole mebibytes as "MB", bytes otherwise.
std::string SizeText(int64_t bytes) {
    constexpr int64_t kMiB = int64_t(1) << 20;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
    return std::to_string(bytes) + " bytes";
}

// Read whole from where it stands, at most one byte past the bound; false when the
// file is not open.
bool ReadOpenText(FbxDiskFile& file, int64_t maxBytes, std::string& text) {
    if (!file.IsOpen()) return false;
    const int64_t size = file.GetSize();
    if (size < 0) return false;
    text.assign(size_t(size < maxBytes ? size : maxBytes) + 1, '\0');
    text.resize(size_t(file.Read(text.data(), uint64_t(text.size()))));
    return true;
}

// The same by the file's path; false when the file cannot be read.
bool ReadText(const char* path, int64_t maxBytes, std::string& text) {
    FbxDiskFile file;
    return path && FbxFileExists(path) && file.Open(path, FbxOpenMode::eRead) &&
           ReadOpenText(file, maxBytes, text);
}

// The text read, parsed under the bounds; `name` is the file's, for the parser.
FbxXmlDocOwned ParseBounded(std::string& text, const char* name, const FbxXmlReadBounds& bounds,
                            FbxErrorState& status, FbxXmlTreeSize* tree) {
    if (int64_t(text.size()) > bounds.maxTextBytes) {
        status.SetCodeAndMessage(eFbxInvalidFile, "is larger than %s", SizeText(bounds.maxTextBytes).c_str());
        return nullptr;
    }
    // Past a block refused to libxml2, every later one of the read's is refused too.
    const FbxXmlRefusalsRunOn refusalsRunOn;
    const QuietThread quiet;
    // The encoding's converter, and the text it makes, within room set aside for it:
    // libxml2's converters meet no refused block either.
    const FbxXmlTextEncoding encoding = FbxXmlEncodingOf(text);
    // libxml2 steps over UTF-8's mark only when the text is in its buffer as the
    // encoding is set, which a text handed over in pieces is not.
    if (!encoding.converted) text.erase(0, encoding.markBytes);
    if (encoding.converted) {
        const memory_line::Reservation reservation(kConvertRoomBytes);
        if (!reservation.Held()) throw std::bad_alloc();
        FbxTakeXmlAllocationFailure();
        const FbxXmlConversion converted = FbxXmlConvertToUtf8(text, encoding);
        if (FbxTakeXmlAllocationFailure()) throw std::bad_alloc();
        const char* name = encoding.name.c_str();
        switch (converted) {
            case FbxXmlConversion::eDone:
                break;
            case FbxXmlConversion::eNoConverter:
                status.SetCodeAndMessage(eFbxInvalidFile,
                                         "is in %s, which cannot be converted to UTF-8 to be bounded", name);
                return nullptr;
            case FbxXmlConversion::eBadBytes:
                status.SetCodeAndMessage(eFbxInvalidFile, "is not well-formed XML in %s", name);
                return nullptr;
            case FbxXmlConversion::eTooLarge:
                status.SetCodeAndMessage(eFbxInvalidFile,
                                         "is in %s, which converts to more than %d bytes of UTF-8 a byte and "
                                         "cannot be bounded",
                                         name, kMaxUtf8PerByte);
                return nullptr;
        }
    }

    const auto tooManyAttributes = [&status, &bounds] {
        status.SetCodeAndMessage(eFbxInvalidFile, "has an element of more than %d attributes",
                                 int(bounds.maxAttributes));
        return nullptr;
    };
    if (MostAttributesOfOneTag(text.data(), text.size()) > bounds.maxAttributes) return tooManyAttributes();

    // The parse's room, taken from the open line before the parser runs: its own
    // room and its tree's, or as much of that as the line has, the tree then held to
    // what is left. What the line cannot give is memory run out, as a refused block.
    const int64_t ownRoom = Saturated(kParseRoomBytes, int64_t(text.size()) * kParseRoomPerTextByte);
    const int64_t wanted = Saturated(ownRoom, bounds.maxTreeBytes < 0 ? 0 : bounds.maxTreeBytes);
    const int64_t lineRoom = memory_line::RoomLeft();
    const int64_t room = wanted < lineRoom ? wanted : lineRoom;
    if (room < ownRoom) throw std::bad_alloc();
    const memory_line::Reservation reservation(room);
    if (!reservation.Held()) throw std::bad_alloc();

    TreeCount count;
    count.bound = room == wanted ? bounds.maxTreeBytes : room - ownRoom;
    count.maxAttributes = bounds.maxAttributes;
    FbxXmlDocOwned document = ParseCounted(text, name, count);
    if (tree) *tree = count.size;
    if (count.tooManyAttributes) return tooManyAttributes();
    if (count.over) {
        // A tree past what the line could give ran out of memory.
        if (count.bound < bounds.maxTreeBytes) throw std::bad_alloc();
        status.SetCodeAndMessage(eFbxInvalidFile, "builds a tree of more than %s",
                                 SizeText(bounds.maxTreeBytes).c_str());
        return nullptr;
    }
    if (!document)
        status.SetCodeAndMessage(eFbxInvalidFile, "is not well-formed XML in %s", encoding.name.c_str());
    return document;
}

// The read, throwing std::bad_alloc when memory runs out.
FbxXmlDocOwned ReadBounded(const char* path, const FbxXmlReadBounds& bounds, FbxErrorState& status,
                           FbxXmlTreeSize* tree) {
    std::string text;
    if (!ReadText(path, bounds.maxTextBytes < 0 ? 0 : bounds.maxTextBytes, text)) {
        status.SetCodeAndMessage(eFbxInvalidFile, "is not there");
        return nullptr;
    }
    return ParseBounded(text, path, bounds, status, tree);
}

FbxXmlDocOwned ReadOpenBounded(FbxDiskFile& file, const FbxXmlReadBounds& bounds, FbxErrorState& status,
                               FbxXmlTreeSize* tree) {
    std::string text;
    if (!ReadOpenText(file, bounds.maxTextBytes < 0 ? 0 : bounds.maxTextBytes, text)) {
        status.SetCodeAndMessage(eFbxInvalidFile, "is not there");
        return nullptr;
    }
    return ParseBounded(text, file.OpenPath().Text(), bounds, status, tree);
}

}  // namespace

FbxXmlDocOwned FbxReadXmlFileBounded(const char* path, const FbxXmlReadBounds& bounds, FbxErrorState& status,
                                     FbxXmlTreeSize* tree) {
    if (tree) *tree = FbxXmlTreeSize();
    try {
        return ReadBounded(path, bounds, status, tree);
    } catch (const std::bad_alloc&) {
        status.SetInsufficientMemory();
        return nullptr;
    }
}

FbxXmlDocOwned FbxReadXmlFileBounded(FbxDiskFile& file, const FbxXmlReadBounds& bounds, FbxErrorState& status,
                                     FbxXmlTreeSize* tree) {
    if (tree) *tree = FbxXmlTreeSize();
    try {
        return ReadOpenBounded(file, bounds, status, tree);
    } catch (const std::bad_alloc&) {
        status.SetInsufficientMemory();
        return nullptr;
    }
}

}  // namespace vuvuvu
