// Untrusted XML is parsed into a tree that is counted as it grows and held to a bound of
// its own, and, in a process that routed libxml2 through the library's handlers, every
// block the parser takes is one of theirs.

#include "vuvuvu/base/FbxXmlLimits.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tests/base/FbxTempFolder.h"
#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {
namespace {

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

TEST(FbxXmlLimitsTest, TheTreeIsHeldToItsBound) {
    testing_support::TempFolder folder;
    for (const TreeCase& c : GrowingTrees()) {
        SCOPED_TRACE(c.label);
        folder.Write("t.xml", c.text);
        const std::string path = folder.File("t.xml");
        const int64_t bytes = int64_t(c.text.size());
        FbxXmlRefusal refusal = FbxXmlRefusal::eNone;
        FbxXmlTreeSize tree;
        const FbxXmlDocOwned whole =
            FbxReadXmlFileBounded(path.c_str(), bytes, 1000, &refusal, INT64_MAX, &tree);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(refusal, FbxXmlRefusal::eNone);
        // Every case builds a tree of more than 20 times its text.
        EXPECT_GT(tree.Bytes(), 20 * bytes);

        // The same file under a bound of half its tree: refused, the parse stopped just
        // past the bound rather than run to its end.
        const int64_t bound = tree.Bytes() / 2;
        FbxXmlTreeSize stopped;
        EXPECT_EQ(FbxReadXmlFileBounded(path.c_str(), bytes, 1000, &refusal, bound, &stopped), nullptr);
        EXPECT_EQ(refusal, FbxXmlRefusal::eTreeTooLarge);
        EXPECT_GT(stopped.Bytes(), bound);
        EXPECT_LT(stopped.Bytes(), tree.Bytes());
        // A bound of the whole tree takes it.
        EXPECT_NE(FbxReadXmlFileBounded(path.c_str(), bytes, 1000, &refusal, tree.Bytes()), nullptr);
        EXPECT_EQ(refusal, FbxXmlRefusal::eNone);
    }
}

// The bytes the handlers hold, at what the heap gives each block.
std::int64_t gXmlHeld = 0;
std::int64_t gXmlBlocks = 0;
int gXmlFailAfter = -1;  // blocks granted before one is refused; -1: none refused

void* XmlCountingMalloc(size_t size) {
    if (gXmlFailAfter == 0) return nullptr;
    if (gXmlFailAfter > 0) --gXmlFailAfter;
    void* block = std::malloc(size);
    if (block) {
        gXmlHeld += int64_t(malloc_usable_size(block));
        ++gXmlBlocks;
    }
    return block;
}
void* XmlCountingRealloc(void* block, size_t size) {
    const int64_t before = block ? int64_t(malloc_usable_size(block)) : 0;
    if (gXmlFailAfter == 0) return nullptr;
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
TEST(FbxXmlLimitsTest, RoutedTreesAreHeldByTheHandlersWithinTheirPrice) {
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
            FbxXmlDocOwned document =
                FbxReadXmlFileBounded(path.c_str(), int64_t(c.text.size()), 1000, nullptr, INT64_MAX, &tree);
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
TEST(FbxXmlLimitsTest, RunningOutOfMemoryInAParseThrows) {
    testing_support::TempFolder folder;
    folder.Write("t.xml", GrowingTrees()[0].text);
    const std::string path = folder.File("t.xml");
    InRoutedChild([&path] {
        bool threw = true;
        for (int granted : {0, 10, 500}) {
            gXmlFailAfter = granted;
            bool caught = false;
            try {
                FbxReadXmlFileBounded(path.c_str(), INT64_MAX, 1000);
            } catch (const std::bad_alloc&) {
                caught = true;
            }
            gXmlFailAfter = -1;
            std::fprintf(stderr, "granted %d: %s\n", granted, caught ? "threw" : "did not throw");
            threw = threw && caught;
        }
        // With memory again, the same file parses.
        return threw && FbxReadXmlFileBounded(path.c_str(), INT64_MAX, 1000) != nullptr;
    });
}

}  // namespace
}  // namespace vuvuvu
