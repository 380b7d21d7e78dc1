// libFuzzer target over the binary block loader, the value getters, the array
// decoders and the section walk. The first byte picks the record width and whether
// numbers are byte-swapped; a whole file follows.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vuvuvu/fieldfile/FbxMemoryFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldBlock.h"
#include "vuvuvu/fieldfile/internal/FbxFieldSections.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace {

using namespace vuvuvu;

// Gives the values read below somewhere to go; being unsigned, it wraps on overflow, and negative
// values cast to uint64_t add modulo 2^64.
uint64_t gSink = 0;

void ReadEverything(FbxFieldValues* values, bool swapped) {
    // Runs one index past either end, so the getters also meet positions that hold no value: with
    // a Count() of 3 it asks for -1, 0, 1, 2, 3.
    for (int32_t i = -1; i <= values->Count(); ++i) {
        gSink += uint64_t(values->TypeCodeAt(i)) + uint64_t(values->CharAt(i, swapped)) +
                 values->ByteAt(i, swapped) + uint64_t(values->ShortAt(i, swapped)) +
                 uint64_t(values->IntAt(i, swapped)) + values->UIntAt(i, swapped) +
                 uint64_t(values->Int64At(i, swapped)) + values->UInt64At(i, swapped) +
                 uint64_t(values->FloatAt(i, swapped) != 0) + uint64_t(values->DoubleAt(i, swapped) != 0);
        // Read without a check, so StringAt must give at least one readable byte for every index,
        // the two outside the range included.
        gSink += values->StringAt(i, swapped)[0];
        if (const std::string_view view = values->StringViewAt(i, swapped); !view.empty())
            gSink += view.back();
        int32_t length = 0, count = 0;
        bool complete = false;
        // Touching the last byte tests the reported length against the memory really behind the
        // pointer; the arrays below do the same with count - 1.
        if (const void* bytes = values->BinaryAt(i, length, complete, swapped); bytes && length > 0) {
            gSink += static_cast<const unsigned char*>(bytes)[length - 1];
        }
        if (const double* d = values->DoubleArrayAt(i, count, swapped); d && count)
            gSink += uint64_t(d[count - 1]);
        if (const int32_t* n = values->IntArrayAt(i, count, swapped); n && count)
            gSink += uint64_t(n[count - 1]);
        if (const bool* b = values->BoolArrayAt(i, count, swapped); b && count) gSink += b[count - 1];
        // Only the decoding is exercised here; the results are dropped.
        values->Int64ArrayAt(i, count, swapped);
        values->FloatArrayAt(i, count, swapped);
    }
}

void Walk(FbxFieldBlock* block, int depth) {
    if (!block->Load()) return;
    for (int32_t g = 0; g < block->GroupCount(); ++g) {
        FbxFieldGroup* group = block->GroupAt(g);
        for (int32_t o = 0; o < group->Count(); ++o) {
            FbxFieldValues* values = group->At(o);
            ReadEverything(values, block->IsByteSwapped());
            // A child offset of 0 means no nested block. The root is depth 0, so blocks down to
            // depth 16 are read but their children are not opened, which bounds the recursion.
            if (values->ChildOffset() != 0 && depth < 16) {
                Walk(block->OpenChildBlock(values->ChildOffset(), values->ChildEnd()), depth + 1);
                // Runs even when the child's Load failed and Walk returned early, so each open is
                // paired with a close before the next value's child is opened.
                block->CloseChildBlock();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One mode byte, then a whole file whose records start after its 27-byte header.
    if (size < 28) return 0;
    // Bit 0 picks wide records and bit 1 swapping, so 3 gives both; the higher bits are ignored.
    uint8_t mode = data[0];
    FbxMemoryFile file(data, int64_t(size));
    FbxFileChannel channel;
    channel.Attach(&file);
    bool swapped = (mode & 2) != 0;
    FbxRecordWidth width = (mode & 1) ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow;
    FbxDynArray<FbxFieldSection> sections;
    // The memory file includes the mode byte, so the records start at 1 + 27 = 28.
    FbxFindSections(channel, 28, 7400, swapped, sections);
    for (const FbxFieldSection& section : sections) {
        FbxFieldBlock root(&channel, section.start, true, swapped, width);
        Walk(&root, 0);
    }
    return 0;
}
