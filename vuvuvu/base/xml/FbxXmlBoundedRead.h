#pragma once
// Reading XML that comes from files the library does not trust (presets, templates
// carried inside scene files): converted to UTF-8 first from the encoding the file is
// written in (its byte-order mark or its declaration), so that the bounds hold on the
// markup the parser reads; no network, no DTD loading, entity references kept as
// such in the tree, quiet, and bounded. The parser compares an element's attributes with
// each other, so their count bounds its work, for every element it builds, whatever
// text the element came from; the tree it builds is counted as it grows and may be
// held to a bound of its own, since a short text (entity references, one-letter
// texts, namespaces a DTD adds to every element) builds a tree of many times its size.
// libxml2's own paths for memory running out are not sound, so it never meets a
// refusal midway: under an open memory line the parse's room is set aside before
// it starts, and the tree's bound is held within it. With no line, where handlers of
// the program's refuse a block, every later block of the read is refused too, so
// libxml2 never goes on past a refusal, and the read keeps it off the paths where it
// loses what it made (a text handed over whole, a converter it could not name).

#include <cstdint>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/xml/FbxXmlDocumentOwned.h"

namespace vuvuvu {

class FbxDiskFile;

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

// The bounds of one read: the file's bytes, the attributes (namespaces and those a
// DTD adds by default among them) of any one element, and the tree's bytes
// (FbxXmlTreeSize::Bytes).
struct FbxXmlReadBounds {
    int64_t maxTextBytes = 0;
    int32_t maxAttributes = 0;
    int64_t maxTreeBytes = INT64_MAX;
};

// The file parsed under the bounds, the text bound held on its bytes and the others
// on its UTF-8; null, with eFbxInvalidFile and a message that says why ("is not
// there", "is larger than ...", "is in ..., which cannot be converted to UTF-8 to be
// bounded", "has an element of more than ... attributes", "builds a tree of more than
// ... bytes", "is not well-formed XML in <its encoding>"), when it is missing, passes
// a bound, is in an encoding libxml2 cannot convert or does not parse; null with
// eFbxInsufficientMemory when memory runs out (the open memory line has not the
// parse's room, or a memory handler refused libxml2 a block), never a file that would
// have parsed answered as one that does not. `tree`, when given, tells what the parse
// built (past the bound when it refused).
FbxXmlDocOwned FbxReadXmlFileBounded(const char* path, const FbxXmlReadBounds& bounds, FbxErrorState& status,
                                     FbxXmlTreeSize* tree = nullptr);
// The same for a file the caller opened for reading (one reached from an open folder),
// read from where it stands; a closed one is not there.
FbxXmlDocOwned FbxReadXmlFileBounded(FbxDiskFile& file, const FbxXmlReadBounds& bounds, FbxErrorState& status,
                                     FbxXmlTreeSize* tree = nullptr);

}  // namespace vuvuvu
