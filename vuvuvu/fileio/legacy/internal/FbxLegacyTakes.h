#pragma once
// The takes of FBX 6 and FBX 5 documents. Every selected take of the "Takes" block
// becomes an animation stack: its content, read from the "Take" block or from the take
// file it names, gives the layers, curve nodes and curves of the objects it animates
// (FbxLegacyTakeChannels.h), its keys are moved by the take's import offset, and the
// take's record is stored in the document. The take headers themselves are read when
// the file is opened (records/FbxTakeHeaders.h).
//
// While a take's channels are read, its time warps are the process-wide time-warp
// table of the layered curve nodes; the table is cleared on every way out of the take,
// so two legacy reads must not run at once.

#include <cstdint>

#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {

class FbxAnimStack;
class FbxDocument;
class FbxLegacyReader;

// FBX 6: every selected take of the current block's "Takes" into the document, which
// must be a scene (any other document reads nothing and answers true). A take whose
// stack cannot be made, or whose take file does not open in a file of version 1999 or
// below, makes the result false; the other takes are read all the same. Sets the
// document's "ActiveAnimStackName" when the current take was stored.
bool FbxV6ReadTakes(FbxLegacyReader& reader, FbxDocument* document);

// FBX 5: the same, each take into a new stack with a new layer "Layer0"; a take whose
// stack or layer cannot be found makes the result false too.
bool FbxV5ReadTakes(FbxLegacyReader& reader, FbxDocument* document);

// The import offset of a take record: mode 1 adds the offset to every key time; any
// other mode moves the keys so that the earliest key of the stack's first layer lands
// on the offset (no key: nothing moves). FBX 6 moves the stack's local span with the
// keys, FBX 5 the record's own local span. Answers the shift applied.
FbxTimeValue FbxV6ShiftTakeKeys(FbxDocument& document, FbxAnimStack& stack, int32_t offsetMode,
                                FbxTimeValue offset);
FbxTimeValue FbxV5ShiftTakeKeys(FbxDocument& document, FbxAnimStack& stack, FbxTakeRecord& take);

// The take record's import offset and its mode (1 when the record is made), kept in
// the record's spare fields.
inline FbxTimeValue FbxTakeImportOffset(const FbxTakeRecord& take) {
    return FbxTimeValue(take.spareWide);
}
inline int32_t FbxTakeImportOffsetMode(const FbxTakeRecord& take) {
    return take.spareWord;
}

}  // namespace vuvuvu
