#pragma once
// A receiver of the bytes a record carries in chunks: the "BinaryData" records of the
// block of an embedded file's "Content" or of a blob property. The bytes reach it only
// once every chunk they come from decoded whole and they stand to the count the record
// declares as it says (FbxDeclaredBytes), so a receiver never holds part of a damaged
// file: Begin with their count, then one Write of them all.

#include <cstdint>

namespace vuvuvu {

// What the count a record declares says of its bytes.
enum class FbxDeclaredBytes : int32_t {
    // An embedded file's: exactly that many, every chunk holding some (one empty chunk
    // alone is no bytes).
    eExact = 0,
    // A blob's: at most that many are taken, the chunks past them left unread; every
    // chunk before them holds some, and fewer bytes than the count are what is there.
    eAtMost = 1,
};

class FbxBinaryDataSink {
public:
    virtual ~FbxBinaryDataSink() = default;

    // Before any byte, their count; false refuses them, and no Write follows.
    virtual bool Begin(int64_t total) = 0;
    // All the bytes, in one piece valid for the call only; false refuses them.
    virtual bool Write(const void* bytes, int64_t length) = 0;
};

}  // namespace vuvuvu
