#pragma once
// Where a field file that ends too soon ends, as the block or header that met its end
// saw it, so that the read says so with the byte offsets a user can look at.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstddef>
#include <cstdint>

namespace vuvuvu {

class FbxErrorState;

struct FbxCutShort {
    // Room for the longest description, a name's 64 bytes in it.
    static constexpr size_t kNoteBytes = 256;

    enum class Where : uint8_t {
        eNowhere,       // the file did not end too soon
        eInsideHeader,  // inside the 27-byte header of a binary file
        eInsideRecord,  // inside the record at `at`
        eInsideName,    // inside the name of the record at `at`
        eInsideFooter,  // inside the null record at `at` that ends the records, and the footer after it
        // inside the header at `at`, whose bytes there (zeros, the end offset not all
        // there) may begin a record or the null record before the footer
        eInsideRecordOrFooter,
        eAfterRecord,    // right after the record at `at`, the null record of its list missing
        eBeforeRecords,  // where the first record of a list should begin
        eInsideQuote,    // inside a quoted text of a text file
        eInsideBlock,    // inside the block whose opening brace is at `at`
        eInsideLine,     // inside the last record of a text file, its values announcing more
    };

    Where where = Where::eNowhere;
    int64_t fileEnd = 0;  // the file's size: the byte it ends at
    int64_t at = -1;
    char name[256] = {};  // the record's name, where it was read; empty otherwise
};

// "the file ends at byte N, <where>" into `out` (cut to `size`, kNoteBytes holds it
// whole); empty for eNowhere.
void FbxDescribeCutShort(const FbxCutShort& cut, char* out, size_t size);

// That description as a warning of the status, where there is one; false, for a load
// that failed to return.
bool FbxNoteCutShort(FbxErrorState& status, const FbxCutShort& cut);

}  // namespace vuvuvu
