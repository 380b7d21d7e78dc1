#pragma once
// Reading XML that comes from files the library does not trust (presets, templates
// carried inside scene files): no network, no DTD loading, no entity substitution,
// quiet, and bounded before the parser sees the text. The parser compares an
// element's attributes with each other, so their count bounds its work; the tree it
// builds is counted as it grows and may be held to a bound of its own, since a short
// text (entity references, one-letter texts, namespaces a DTD adds to every element)
// builds a tree of many times its size.

#include <cstddef>
#include <cstdint>
#include <memory>

struct _xmlDoc;

namespace vuvuvu {

// The libxml2 options of every such read.
int FbxSafeXmlReadOptions();

// The largest number of attributes of one element of the document text, counted in one
// pass: '=' signs inside tags, outside quoted values, comments and other markup left out.
int32_t FbxMostXmlAttributesOfOneElement(const char* text, size_t size);

struct FbxXmlDocFree {
    void operator()(_xmlDoc* document) const;
};
using FbxXmlDocOwned = std::unique_ptr<_xmlDoc, FbxXmlDocFree>;

// Why a bounded read refused a file: before parsing it, or (eTreeTooLarge) once its
// tree passed the bound, the tree freed again.
enum class FbxXmlRefusal { eNone, eTooLarge, eTooManyAttributes, eTreeTooLarge };

// What the parser was told to build, counted as it went: a node for each element,
// attribute, namespace, text piece, entity reference, comment and declaration, and the
// text they copy. Bytes() prices it as the heap holds it (a node and its header, text
// blocks that grow by doubling), never below what the tree takes.
struct FbxXmlTreeSize {
    static constexpr int64_t kBytesPerNode = 192;
    static constexpr int64_t kBytesPerTextByte = 2;

    int64_t nodes = 0;
    int64_t textBytes = 0;

    int64_t Bytes() const { return nodes * kBytesPerNode + textBytes * kBytesPerTextByte; }
};

// The file parsed with the options above; null when it is missing, larger than maxBytes,
// has an element of more than maxAttributes attributes, does not parse, or builds a
// tree past maxTreeBytes (FbxXmlTreeSize::Bytes). `refusal`, when given, tells which
// bound refused it; `tree`, what the parse built (past the bound when it refused).
// Throws std::bad_alloc when the parser ran out of memory, rather than answer a file
// that would have parsed as one that does not.
FbxXmlDocOwned FbxReadXmlFileBounded(const char* path, int64_t maxBytes, int32_t maxAttributes,
                                     FbxXmlRefusal* refusal = nullptr, int64_t maxTreeBytes = INT64_MAX,
                                     FbxXmlTreeSize* tree = nullptr);

// Has libxml2 take every block through the library's memory handlers (FbxMemory.h),
// so an open memory line counts what the parser builds, as it counts the rest. True
// once libxml2 took the functions.
//
// Process-wide and for good: libxml2's allocation functions are one set for the whole
// process, and its blocks, its global state among them (made at its first use, freed
// when the last object manager goes, or at exit), are freed through the set that was in
// force when they were made. So a program calls this once, first thing in main, before
// anything in the process uses libxml2 (the library or its own code) and before it
// starts a thread; the library never calls it. Afterwards every libxml2 block is a
// block of the handlers: they are replaced only while no libxml2 block lives (no
// document held, no manager alive), as for the library's own blocks. The functions
// are as thread-safe as the handlers; a failed allocation answers null to libxml2.
bool FbxRouteXmlMemory();

}  // namespace vuvuvu
