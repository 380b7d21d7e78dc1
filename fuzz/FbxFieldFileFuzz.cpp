// libFuzzer target over whole-file opening, binary and text: header checks, header
// extension, enciphered files, sections, identity, then a walk through the read API
// over the field names our fixtures use. The first byte picks the record width,
// version 7 mode and the CRC check; a whole file follows. Built by fuzz/build.sh; the
// corpus is seeded with both fixture catalogs.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/support/FbxMemoryReadStream.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace {

using namespace vuvuvu;

uint64_t gSink = 0;

const char* const kNames[] = {"Objects",
                              "Model",
                              "Geometry",
                              "Vertices",
                              "PolygonVertexIndex",
                              "Normals",
                              "Values",
                              "A",
                              "B",
                              "L",
                              "P",
                              "Properties70",
                              "Takes",
                              "Times",
                              "T",
                              "V",
                              "a",
                              "Version",
                              "Bools",
                              "Bytes",
                              "Floats",
                              "Longs",
                              "EmptyList",
                              "NodeId"};

void ReadValues(FbxFieldFile& file) {
    gSink += uint64_t(file.ValueCount()) + uint64_t(file.CurrentValueType());
    for (int32_t guard = 0; file.RemainingValueCount() > 0 && guard < 64; ++guard) {
        switch (file.CurrentValueType()) {
            case 'S':
                gSink += uint64_t(file.ReadStringValue()[0]);
                break;
            case 'R': {
                int32_t length = 0;
                const void* bytes = file.ReadBinaryValue(length);
                if (bytes && length > 0) gSink += static_cast<const unsigned char*>(bytes)[length - 1];
                break;
            }
            case 'L':
                gSink += uint64_t(file.ReadTimeValue().Ticks());
                break;
            case 'a':
            case 'd': {
                int32_t count = 0;
                const double* items = file.ReadDoubleArrayValue(count);
                if (count > 0) gSink += uint64_t(items[count - 1] != 0);
                if (count == 0 && file.RemainingValueCount() > 0) file.ReadIntValue();
                break;
            }
            case 'i': {
                int32_t count = 0;
                const int32_t* items = file.ReadIntArrayValue(count);
                if (count > 0) gSink += uint64_t(items[count - 1]);
                break;
            }
            default:
                gSink += uint64_t(file.ReadDoubleValue() != 0) + uint64_t(file.ReadInt64Value());
                break;
        }
    }
}

// Deeper than the reader's own nesting bound, so the fuzzer can reach it.
constexpr int kMaxWalkDepth = 300;

void Walk(FbxFieldFile& file, int depth) {
    for (const char* name : kNames) {
        gSink += uint64_t(file.CountFields(name));
        for (int32_t round = 0; round < 8 && file.OpenReadField(name); ++round) {
            ReadValues(file);
            if (depth < kMaxWalkDepth && file.EnterReadBlock()) {
                Walk(file, depth + 1);
                file.RewindReadBlock();
                file.LeaveReadBlock();
            }
            file.CloseReadField();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0];
    // A stream rather than a memory file, so the stream road of the file object is
    // fuzzed as well.
    testing::FbxMemoryReadStream stream(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    FbxErrorState status;
    FbxFieldFile file((mode & 1) != 0 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow, status);
    file.SetVersion7Mode((mode & 2) == 0);
    FbxFileHeaderSummary summary;
    if (!file.OpenStream(&stream, nullptr, nullptr, (mode & 4) != 0, true, &summary)) return 0;
    gSink += uint64_t(file.FileVersion()) + uint64_t(file.IsBinary());
    Walk(file, 0);
    file.CheckNodeId("password");
    for (int32_t n = 0; n < file.ExtraSectionCount() && n < 4; ++n) {
        file.CloseSection();
        if (file.OpenExtraSection(n)) Walk(file, 0);
    }
    file.Close();
    return 0;
}
