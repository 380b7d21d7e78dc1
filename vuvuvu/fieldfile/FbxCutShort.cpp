/*
 * Turns the place where a file was found to end too early into one sentence with its byte
 * positions, and adds that sentence to a status as a warning. FbxNoteCutShort formats through
 * FbxDescribeCutShort and takes an empty text to mean there is nothing to report.
 */
#include "vuvuvu/fieldfile/internal/FbxCutShort.h"

#include <cstdio>

#include "vuvuvu/base/status/FbxErrorState.h"

namespace vuvuvu {

void FbxDescribeCutShort(const FbxCutShort& cut, char* out, size_t size) {
    if (size == 0) return;
    // Emptied before the switch, so eNowhere, or a value without a case, leaves a valid empty
    // string.
    out[0] = '\0';
    using Where = FbxCutShort::Where;
    // The %lld in the formats needs exactly a long long, which a 64-bit integer type is not on
    // every platform.
    const long long end = cut.fileEnd;
    const long long at = cut.at;
    // A name holds at most 255 bytes; 64 of them say which record it is.
    const bool named = cut.name[0] != '\0';
    switch (cut.where) {
        case Where::eNowhere:
            return;
        case Where::eInsideHeader:
            std::snprintf(out, size, "the file ends at byte %lld, inside its 27-byte header", end);
            return;
        case Where::eInsideRecord:
            if (named) {
                // With fileEnd 5000, at 4200 and the name "Objects", this reads: the file ends at
                // byte 5000, inside the record "Objects" at byte 4200.
                std::snprintf(out, size,
                              "the file ends at byte %lld, inside the record \"%.64s\" at byte %lld", end,
                              cut.name, at);
            } else {
                std::snprintf(out, size, "the file ends at byte %lld, inside the record at byte %lld", end,
                              at);
            }
            return;
        case Where::eInsideName:
            std::snprintf(out, size, "the file ends at byte %lld, inside the name of the record at byte %lld",
                          end, at);
            return;
        case Where::eInsideFooter:
            std::snprintf(out, size,
                          "the file ends at byte %lld, inside the footer at byte %lld that ends its records",
                          end, at);
            return;
        case Where::eInsideRecordOrFooter:
            std::snprintf(out, size,
                          "the file ends at byte %lld, inside the record or the footer at byte %lld", end,
                          at);
            return;
        case Where::eAfterRecord:
            std::snprintf(
                out, size,
                "the file ends at byte %lld, right after the record \"%.64s\" at byte %lld, without "
                "the null record that ends its list",
                end, cut.name, at);
            return;
        case Where::eBeforeRecords:
            std::snprintf(out, size, "the file ends at byte %lld, before its first record", end);
            return;
        case Where::eInsideQuote:
            std::snprintf(out, size, "the file ends at byte %lld, inside a quoted text", end);
            return;
        case Where::eInsideBlock:
            std::snprintf(out, size, "the file ends at byte %lld, inside the block opened at byte %lld", end,
                          at);
            return;
        case Where::eInsideLine:
            std::snprintf(out, size, "the file ends at byte %lld, inside a record whose values go on", end);
            return;
    }
}

// Returns false in every case, whether or not a warning was added, so a failing reader can return
// the call's result directly.
bool FbxNoteCutShort(FbxErrorState& status, const FbxCutShort& cut) {
    char note[FbxCutShort::kNoteBytes];
    FbxDescribeCutShort(cut, note, sizeof note);
    // The note can hold a record's name, so it is passed as an argument: a percent sign in it
    // would otherwise be read as a format.
    if (note[0]) status.AddWarning("%s", note);
    return false;
}

}  // namespace vuvuvu
