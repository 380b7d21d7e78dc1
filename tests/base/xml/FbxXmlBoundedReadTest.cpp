// Untrusted XML is parsed into a tree that is counted as it grows and held to a bound of
// its own, every element it builds is held to the attribute bound, and, in a process
// that routed libxml2 through the library's handlers, every block the parser takes is
// one of theirs, none refused it midway under a memory line.

#include "vuvuvu/base/xml/FbxXmlBoundedRead.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/base/xml/FbxXmlValueCases.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/base/xml/FbxXmlMemoryRouting.h"

namespace vuvuvu {
namespace {

using testing_support::Encoded;
using testing_support::Utf16WithMark;

// UCS-4 in the byte order 2143, which no converter reads.
std::string Ucs4In2143(const std::string& utf8) {
    std::string out = Encoded(utf8, "UCS-4BE");
    for (size_t i = 0; i + 4 <= out.size(); i += 4) {
        std::swap(out[i], out[i + 1]);
        std::swap(out[i + 2], out[i + 3]);
    }
    return out;
}

std::string Repeated(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Texts whose trees are many times their size, each in a way the text bounds do not see.
struct TreeCase {
    const char* label;
    std::string text;
};

std::vector<TreeCase> GrowingTrees() {
    const std::string head = "<?xml version=\"1.0\"?>\n";
    // A namespace the DTD gives every element by default, twenty times over.
    std::string namespaces;
    for (int i = 0; i < 20; ++i) namespaces += " xmlns:n" + std::to_string(i) + " CDATA \"urn:x\"";
    return {
        {"entity references and letters",
         head + "<!DOCTYPE t [<!ENTITY e \"x\">]>\n<t>" + Repeated("&e;a", 4000) + "</t>"},
        {"empty elements", head + "<t>" + Repeated("<a/>", 4000) + "</t>"},
        {"references in attribute values",
         head + "<!DOCTYPE t [<!ENTITY e \"x\">]>\n<t>" + Repeated("<a v=\"&e;a&e;a&e;a\"/>", 1000) + "</t>"},
        {"namespaces a DTD adds",
         head + "<!DOCTYPE t [<!ATTLIST a" + namespaces + ">]>\n<t>" + Repeated("<a/>", 1000) + "</t>"},
        {"comments", head + "<t>" + Repeated("<!---->", 2000) + "</t>"},
    };
}

TEST(FbxXmlBoundedReadTest, TheTreeIsHeldToItsBound) {
    testing_support::TempFolder folder;
    for (const TreeCase& c : GrowingTrees()) {
        SCOPED_TRACE(c.label);
        folder.Write("t.xml", c.text);
        const std::string path = folder.File("t.xml");
        const int64_t bytes = int64_t(c.text.size());
        FbxErrorState status;
        FbxXmlTreeSize tree;
        const FbxXmlDocOwned whole = FbxReadXmlFileBounded(path.c_str(), {bytes, 1000}, status, &tree);
        ASSERT_NE(whole, nullptr) << status.MessageText();
        EXPECT_FALSE(status.IsError());
        // Every case builds a tree of more than 20 times its text.
        EXPECT_GT(tree.Bytes(), 20 * bytes);

        // The same file under a bound of half its tree: refused, the parse stopped just
        // past the bound rather than run to its end.
        const int64_t bound = tree.Bytes() / 2;
        FbxXmlTreeSize stopped;
        EXPECT_EQ(FbxReadXmlFileBounded(path.c_str(), {bytes, 1000, bound}, status, &stopped), nullptr);
        EXPECT_EQ(status.Code(), eFbxInvalidFile);
        EXPECT_EQ(std::string(status.MessageText()).rfind("builds a tree of more than", 0), 0u)
            << status.MessageText();
        EXPECT_GT(stopped.Bytes(), bound);
        EXPECT_LT(stopped.Bytes(), tree.Bytes());
        // A bound of the whole tree takes it.
        status.Clear();
        EXPECT_NE(FbxReadXmlFileBounded(path.c_str(), {bytes, 1000, tree.Bytes()}, status), nullptr);
        EXPECT_FALSE(status.IsError());
    }
}

// Each bound, and a file that is not there or not XML, answers null with the reason.
TEST(FbxXmlBoundedReadTest, ARefusedFileSaysWhy) {
    testing_support::TempFolder folder;
    const std::string element = "<t a='1' b=\"2\" c = '3'/>";
    const struct {
        const char* label;
        std::string text;
        FbxXmlReadBounds bounds;
        const char* why;  // null: read
    } cases[] = {
        {"within", element, {64, 3}, nullptr},
        {"one byte too many", element, {int64_t(element.size()) - 1, 3}, "is larger than 23 bytes"},
        {"one attribute too many", element, {64, 2}, "has an element of more than 2 attributes"},
        {"a tree too large", element, {64, 3, 100}, "builds a tree of more than 100 bytes"},
        {"not XML", "<t>", {64, 3}, "is not well-formed XML in UTF-8"},
        // Markup in UTF-7 is read as markup once converted, and bounded as such.
        {"another encoding", "<?xml version='1.0' encoding='UTF-7'?><t a+AD0AIg-1+ACI-/>", {128, 1}, nullptr},
        {"another encoding's attributes",
         "<?xml version='1.0' encoding='UTF-7'?><t a+AD0AIg-1+ACI- b+AD0AIg-1+ACI-/>",
         {128, 1},
         "has an element of more than 1 attributes"},
        {"UTF-16's attributes",
         Utf16WithMark("<t a='1' b='2'/>", true),
         {64, 1},
         "has an element of more than 1 attributes"},
        // The text bound is the file's bytes, not its UTF-8's.
        {"UTF-16 past the text bound", Utf16WithMark("<t a='1'/>", true), {20, 1}, "is larger than 20 bytes"},
        {"an encoding libxml2 cannot convert",
         "<?xml version='1.0' encoding='x-no-such'?><t/>",
         {64, 3},
         "is in x-no-such, which cannot be converted to UTF-8 to be bounded"},
        {"a byte order of UCS-4 no converter reads",
         Ucs4In2143("<t/>"),
         {64, 3},
         "is in UCS-4 in byte order 2143, which cannot be converted to UTF-8 to be bounded"},
        {"an EBCDIC code page libxml2 cannot convert",
         Encoded("<?xml version='1.0' encoding='x-no-such'?><t/>", "IBM037"),
         {64, 3},
         "is in x-no-such, which cannot be converted to UTF-8 to be bounded"},
        {"bytes that are no text of the encoding",
         "<?xml version='1.0' encoding='windows-1252'?><t>\x81</t>",
         {64, 3},
         "is not well-formed XML in windows-1252"},
        {"UTF-16 cut short",
         Utf16WithMark("<t/>", false) + std::string(1, '\0'),
         {64, 3},
         "is not well-formed XML in UTF-16BE"},
        {"UTF-32 cut short",
         std::string("\xFF\xFE\0\0", 4) + Encoded("<t/>", "UTF-32LE") + std::string(1, '\0'),
         {64, 3},
         "is not well-formed XML in UTF-32LE"},
        {"UTF-16 declared over 8-bit text",
         "<?xml version='1.0' encoding='UTF-16'?><t/>",
         {64, 3},
         "is not well-formed XML in UTF-16"},
        {"not XML in ISO-8859-1",
         "<?xml version='1.0' encoding='ISO-8859-1'?><t>\xE9",
         {64, 3},
         "is not well-formed XML in ISO-8859-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        folder.Write("t.xml", c.text);
        FbxErrorState status;
        const FbxXmlDocOwned document = FbxReadXmlFileBounded(folder.File("t.xml").c_str(), c.bounds, status);
        EXPECT_EQ(document == nullptr, c.why != nullptr);
        EXPECT_STREQ(status.MessageText(), c.why ? c.why : "");
        EXPECT_EQ(status.Code(), c.why ? eFbxInvalidFile : eFbxSuccess);
    }
    FbxErrorState status;
    EXPECT_EQ(FbxReadXmlFileBounded(folder.File("absent.xml").c_str(), {64, 3}, status), nullptr);
    EXPECT_STREQ(status.MessageText(), "is not there");
}

// A value reads as its UTF-8 in every encoding a file may be in, whichever way the file
// tells it: a byte-order mark, the first bytes' order, its declaration, or the code page
// it declares once the first bytes have shown EBCDIC.
TEST(FbxXmlBoundedReadTest, EveryEncodingReadsAsItsUtf8) {
    testing_support::TempFolder folder;
    const auto cases = testing_support::XmlValueCases(
        "t", [](const std::string& value) { return "<v a=\"" + value + "\"/>"; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(c.file.empty());
        folder.Write("t.xml", c.file);
        FbxErrorState status;
        const FbxXmlDocOwned document =
            FbxReadXmlFileBounded(folder.File("t.xml").c_str(), {int64_t(c.file.size()), 1000}, status);
        ASSERT_TRUE(document) << status.MessageText();
        const xmlNode* value = xmlDocGetRootElement(document.get())->children;
        while (value && value->type != XML_ELEMENT_NODE) value = value->next;
        ASSERT_TRUE(value);
        xmlChar* read = xmlGetProp(value, BAD_CAST "a");
        EXPECT_STREQ(reinterpret_cast<const char*>(read), c.expected.c_str());
        xmlFree(read);
    }
}

// An element holds no more attributes than the bound, whatever text it was built from
// or whatever declaration adds to it: its own tag, however the text around it reads,
// an entity's text (its markup written as character references too), or the defaults
// and namespaces a DTD declares for it. Each is refused before the parser compares the
// attributes pairwise, so a flood of them costs no more than reading it.
TEST(FbxXmlBoundedReadTest, EveryElementIsHeldToTheAttributeBound) {
    constexpr int kBound = 50;
    const auto attributes = [](int count, const char* quote) {
        std::string out;
        for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=" + quote + "v" + quote;
        return out;
    };
    const auto declared = [](int count, const char* prefix) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += std::string(" ") + prefix + std::to_string(i) + " CDATA 'urn:v'";
        return out;
    };
    const auto cases = [&](int n) -> std::vector<TreeCase> {
        return {
            {"its own tag", "<t><e" + attributes(n, "'") + "/></t>"},
            {"a tag after a section that reads as a comment",
             "<t><![CDATA[ > <!-- ]]><e" + attributes(n, "\"") + "/><!-- --></t>"},
            {"a tag after a comment opened in an entity's value",
             "<!DOCTYPE t [<!ENTITY c \"<!--\">]><t><e" + attributes(n, "'") + "/><!-- --></t>"},
            {"a tag whose first value holds '>'",
             "<t><e" + attributes(n, "'").replace(4, 3, "'>'") + "/></t>"},
            {"an entity's text", "<!DOCTYPE t [<!ENTITY e \"<e" + attributes(n, "'") + "/>\">]><t>&e;</t>"},
            {"an entity's text in character references",
             "<!DOCTYPE t [<!ENTITY e \"&#60;e" + attributes(n, "'") + "/>\">]><t>&e;</t>"},
            {"defaults a DTD declares", "<!DOCTYPE t [<!ATTLIST e" + declared(n, "a") + ">]><t><e/></t>"},
            {"namespaces a DTD declares",
             "<!DOCTYPE t [<!ATTLIST e" + declared(n, "xmlns:n") + ">]><t><e/></t>"},
        };
    };
    testing_support::TempFolder folder;
    const std::vector<TreeCase> within = cases(kBound), over = cases(kBound + 1), flood = cases(40000);
    for (size_t i = 0; i < within.size(); ++i) {
        SCOPED_TRACE(within[i].label);
        for (const std::vector<TreeCase>* set : {&within, &over, &flood}) {
            const std::string& text = (*set)[i].text;
            folder.Write("t.xml", text);
            FbxErrorState status;
            const FbxXmlDocOwned document =
                FbxReadXmlFileBounded(folder.File("t.xml").c_str(), {int64_t(text.size()), kBound}, status);
            if (set == &within) {
                EXPECT_NE(document, nullptr) << status.MessageText();
            } else {
                EXPECT_TRUE(document == nullptr);
                EXPECT_STREQ(status.MessageText(), "has an element of more than 50 attributes");
            }
        }
    }
}

// Where the parser leaves a comment or section at a character it may not hold, it
// reads on as content: a tag it then meets is held to the bound, not taken for the
// comment's text.
TEST(FbxXmlBoundedReadTest, ATagAfterACharacterThatEndsACommentIsCounted) {
    const auto attributes = [](int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "='v'";
        return out;
    };
    testing_support::TempFolder folder;
    for (const int count : {51, 40000}) {
        const TreeCase cases[] = {
            {"a comment", "<t><!-- \x01 <e" + attributes(count) + "/> --></t>"},
            {"a CDATA section", "<t><![CDATA[ \x01 <e" + attributes(count) + "/> ]]></t>"},
            {"an instruction", "<t><?pi \x01 <e" + attributes(count) + "/> ?></t>"},
            {"a comment, at a byte that is no UTF-8",
             "<t><!-- \xED\xA0\x80 <e" + attributes(count) + "/> --></t>"},
        };
        for (const TreeCase& c : cases) {
            SCOPED_TRACE(std::string(c.label) + ", " + std::to_string(count));
            folder.Write("t.xml", c.text);
            FbxErrorState status;
            EXPECT_EQ(
                FbxReadXmlFileBounded(folder.File("t.xml").c_str(), {int64_t(c.text.size()), 50}, status),
                nullptr);
            EXPECT_STREQ(status.MessageText(), "has an element of more than 50 attributes");
        }
    }
}

// Name="value" pairs outside tags are no attributes: in text, comments, CDATA
// sections, instructions and quoted values, any number of them is read.
TEST(FbxXmlBoundedReadTest, PairsOutsideTagsAreNoAttributes) {
    std::string pairs;
    for (int i = 0; i < 1001; ++i) pairs += " k" + std::to_string(i) + "=\"v\"";
    std::string quotedPairs = pairs;
    for (char& c : quotedPairs) c = c == '"' ? '\'' : c;
    const TreeCase cases[] = {
        {"text", "<t>" + pairs + "</t>"},
        {"text after a quoted '>'", "<t><e a=\">\"/>" + pairs + "</t>"},
        {"a comment", "<t><!--" + pairs + " --></t>"},
        {"a CDATA section", "<t><![CDATA[" + pairs + "]]></t>"},
        {"an instruction", "<t><?pi" + pairs + "?></t>"},
        {"a quoted value", "<t><e a=\"" + quotedPairs + "\"/></t>"},
        {"an entity's value", "<!DOCTYPE t [<!ENTITY e '" + pairs + "'>]><t>&e;</t>"},
    };
    testing_support::TempFolder folder;
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.label);
        folder.Write("t.xml", c.text);
        FbxErrorState status;
        const FbxXmlDocOwned document =
            FbxReadXmlFileBounded(folder.File("t.xml").c_str(), {int64_t(c.text.size()), 1000}, status);
        EXPECT_NE(document, nullptr) << status.MessageText();
    }
}

// The bytes the handlers hold, at what the heap gives each block.
std::int64_t gXmlHeld = 0;
std::int64_t gXmlBlocks = 0;
int gXmlFailAfter = -1;      // blocks granted before one is refused; -1: none refused
bool gXmlRefuseOne = false;  // the refusal once only, the rest granted again
int gXmlRefusals = 0;

// Whether the block asked for now is refused; a grant counts down to the refusal.
bool XmlRefused() {
    if (gXmlFailAfter == 0) {
        if (gXmlRefuseOne) gXmlFailAfter = -1;
        ++gXmlRefusals;
        return true;
    }
    if (gXmlFailAfter > 0) --gXmlFailAfter;
    return false;
}

void* XmlCountingMalloc(size_t size) {
    if (XmlRefused()) return nullptr;
    void* block = std::malloc(size);
    if (block) {
        gXmlHeld += int64_t(malloc_usable_size(block));
        ++gXmlBlocks;
    }
    return block;
}
void* XmlCountingRealloc(void* block, size_t size) {
    const int64_t before = block ? int64_t(malloc_usable_size(block)) : 0;
    if (XmlRefused()) return nullptr;
    void* moved = std::realloc(block, size);
    if (moved) gXmlHeld += int64_t(malloc_usable_size(moved)) - before;
    return moved;
}
void XmlCountingFree(void* block) {
    if (block) gXmlHeld -= int64_t(malloc_usable_size(block));
    std::free(block);
}

// Runs in a child: routing libxml2 is for the whole process and for good.
template <typename Check>
void InRoutedChild(Check check) {
    EXPECT_EXIT(
        {
            FbxRouteXmlMemory();
            FbxSetMemoryHandlers(
                {XmlCountingMalloc, FbxGetMemoryHandlers().calloc, XmlCountingRealloc, XmlCountingFree});
            const bool passed = check();
            std::fflush(stderr);
            _exit(passed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Routed, the parser's blocks are the handlers' own, and each tree's price is no less
// than what they held for it.
TEST(FbxXmlBoundedReadTest, RoutedTreesAreHeldByTheHandlersWithinTheirPrice) {
    testing_support::TempFolder folder;
    const std::vector<TreeCase> cases = GrowingTrees();
    InRoutedChild([&] {
        bool within = true;
        for (const TreeCase& c : cases) {
            folder.Write("t.xml", c.text);
            const std::string path = folder.File("t.xml");
            const int64_t before = gXmlHeld;
            const int64_t blocks = gXmlBlocks;
            FbxXmlTreeSize tree;
            FbxErrorState status;
            FbxXmlDocOwned document =
                FbxReadXmlFileBounded(path.c_str(), {int64_t(c.text.size()), 1000}, status, &tree);
            const int64_t held = gXmlHeld - before;
            std::fprintf(stderr, "%s: %lld blocks, held %lld, priced %lld\n", c.label,
                         (long long)(gXmlBlocks - blocks), (long long)held, (long long)tree.Bytes());
            within = within && document && gXmlBlocks - blocks > 1000 && held > 0 && held <= tree.Bytes();
            document.reset();
            within = within && gXmlHeld - before < held / 10;
        }
        return within;
    });
}

// A parse whose allocation fails is out of memory, not a file that does not parse.
TEST(FbxXmlBoundedReadTest, RunningOutOfMemoryInAParseSaysSo) {
    testing_support::TempFolder folder;
    folder.Write("t.xml", GrowingTrees()[0].text);
    const std::string path = folder.File("t.xml");
    InRoutedChild([&path] {
        bool said = true;
        for (int granted : {0, 10, 500}) {
            gXmlFailAfter = granted;
            FbxErrorState status;
            const bool read = FbxReadXmlFileBounded(path.c_str(), {INT64_MAX, 1000}, status) != nullptr;
            gXmlFailAfter = -1;
            std::fprintf(stderr, "granted %d: %s\n", granted, status.MessageText());
            said = said && !read && status.Code() == eFbxInsufficientMemory;
        }
        // With memory again, the same file parses.
        FbxErrorState status;
        return said && FbxReadXmlFileBounded(path.c_str(), {INT64_MAX, 1000}, status) != nullptr;
    });
}

// A block refused anywhere in a read in an encoding libxml2 converts, under handlers of
// the program's and no memory line (where nothing sets the parse's room aside): the read
// answers that memory ran out, or reads, and leaves nothing behind, the converter it
// found among it. Refused from one block on, or that block alone.
TEST(FbxXmlBoundedReadTest, ARefusalAnywhereInAConvertedReadLeavesNothing) {
    testing_support::TempFolder folder;
    // Past the 8 KiB libxml2 starts its buffers with, and through the DTD, an entity,
    // attributes, a CDATA section and a comment; by a converter it has built in and by
    // one of iconv's.
    const std::string markup = "<!DOCTYPE t [<!ENTITY e 'x'>]>\n<t a='1'>&e;<![CDATA[c]]><u b='&e;'/><!--" +
                               std::string(10000, 'x') + "--></t>";
    const std::string files[] = {
        Utf16WithMark("<?xml version='1.0' encoding='UTF-16'?>\n" + markup, true),
        Encoded("<?xml version='1.0' encoding='IBM037'?>\n" + markup, "IBM037"),
    };
    for (const std::string& text : files) {
        folder.Write("t.xml", text);
        const std::string path = folder.File("t.xml");
        const FbxXmlReadBounds bounds{int64_t(text.size()), 1000};
        InRoutedChild([&] {
            // libxml2's global state, made at its first use, is no read's.
            {
                FbxErrorState status;
                if (!FbxReadXmlFileBounded(path.c_str(), bounds, status)) return false;
            }
            bool sound = true;
            for (const bool once : {false, true}) {
                gXmlRefuseOne = once;
                for (int granted = 0; sound; ++granted) {
                    const int64_t held = gXmlHeld;
                    const int refusals = gXmlRefusals;
                    gXmlFailAfter = granted;
                    bool read = false;
                    int code = 0;
                    {
                        FbxErrorState status;
                        read = FbxReadXmlFileBounded(path.c_str(), bounds, status) != nullptr;
                        code = status.Code();
                    }
                    gXmlFailAfter = -1;
                    const bool refused = gXmlRefusals != refusals;
                    if (gXmlHeld != held || read == refused || (refused && code != eFbxInsufficientMemory)) {
                        std::fprintf(stderr, "%s block %d: code %d, %lld bytes left\n",
                                     once ? "only" : "from", granted, code, (long long)(gXmlHeld - held));
                        sound = false;
                    }
                    if (!refused) break;
                }
            }
            gXmlRefuseOne = false;
#if defined(__SANITIZE_ADDRESS__)
            __lsan_do_leak_check();
#endif
            return sound;
        });
    }
}

// libxml2's functions as routed, and whether one of them answered null since the flag
// was last cleared: the parser met a refusal, whose paths it does not survive.
xmlMallocFunc gRoutedMalloc = nullptr;
xmlReallocFunc gRoutedRealloc = nullptr;
xmlStrdupFunc gRoutedStrdup = nullptr;
bool gRefusedToParser = false;

void* WatchedMalloc(size_t size) {
    void* block = gRoutedMalloc(size);
    gRefusedToParser = gRefusedToParser || !block;
    return block;
}
void* WatchedRealloc(void* block, size_t size) {
    void* moved = gRoutedRealloc(block, size);
    gRefusedToParser = gRefusedToParser || !moved;
    return moved;
}
char* WatchedStrdup(const char* text) {
    char* copy = gRoutedStrdup(text);
    gRefusedToParser = gRefusedToParser || !copy;
    return copy;
}

// Sweeps memory lines of every size, in steps, from nothing up to one that holds the
// parse of the file; true when every read under them was sound. Runs in a child that
// routed libxml2.
bool ReadsUnderEveryLineAreSound(const std::string& path, int64_t size) {
    FbxRouteXmlMemory();
    xmlFreeFunc routedFree = nullptr;
    xmlMemGet(&routedFree, &gRoutedMalloc, &gRoutedRealloc, &gRoutedStrdup);
    xmlMemSetup(routedFree, WatchedMalloc, WatchedRealloc, WatchedStrdup);
    const FbxXmlReadBounds bounds{size, 1000};
    // libxml2's global state, made at its first use, is no parse's.
    {
        FbxErrorState status;
        if (!FbxReadXmlFileBounded(path.c_str(), bounds, status)) return false;
    }
    for (int64_t limit = 0; limit < (int64_t(64) << 20); limit += 2048) {
        const FbxMemoryLine line(limit);
        bool read = false, outOfMemory = false;
        {
            FbxErrorState status;
            read = FbxReadXmlFileBounded(path.c_str(), bounds, status) != nullptr;
            outOfMemory = status.Code() == eFbxInsufficientMemory;
        }
        if (gRefusedToParser || !(read || outOfMemory) || line.Live() != 0) return false;
        if (read) return limit > 0;
    }
    return false;
}

// Under a memory line of every size from nothing up to one that holds the parse, a
// template is read or memory runs out before the parser starts (or once its tree passes
// what the line has), said as such: the parser never meets a refused block, prints
// nothing, and what it made goes back to the line.
TEST(FbxXmlBoundedReadTest, UnderAMemoryLineTheParserIsNeverRefused) {
    ASSERT_TRUE(FbxMemoryLine::CanOpen());
    testing_support::TempFolder folder;
    std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE templates [<!ENTITY p \"pkg.\">"
        "<!ENTITY e \"<extends template='&p;base'/>\">]>\n<templates>";
    for (int i = 0; i < 30; ++i)
        text += "<template name=\"t" + std::to_string(i) + "\">&e;<extends template=\"&p;x\"/></template>";
    text += "</templates>";
    // The same in UTF-16: its converter, too, meets no refused block.
    for (const std::string& file : {text, Utf16WithMark(text, true)}) {
        folder.Write("t.template", file);
        const std::string path = folder.File("t.template");
        EXPECT_EXIT(_exit(ReadsUnderEveryLineAreSound(path, int64_t(file.size())) ? 0 : 1),
                    ::testing::ExitedWithCode(0), "^$");
    }
}

}  // namespace
}  // namespace vuvuvu
