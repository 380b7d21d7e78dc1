// libFuzzer target over whole-file opening, binary and text: header checks, header
// extension, enciphered files, sections, identity, then a walk through the read API
// over the field names our fixtures use. The first byte picks the record width,
// version 7 mode and the CRC check; a whole file follows. Built by fuzz/build.sh; the
// corpus is seeded with both fixture catalogs.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxUserStream.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldFile.h"

namespace {

using namespace vuvuvu;

uint64_t gSink = 0;

// The input as a caller's stream (a memory file would do as well, but a stream also
// exercises the stream road of the file object).
class MemoryStream : public FbxUserStream {
public:
    MemoryStream(const uint8_t* data, size_t size) : mData(data), mSize(int64_t(size)) {}
    int32_t GetState() override { return mOpen ? kStateOpen : kStateClosed; }
    bool Open(void*) override { return mOpen = true; }
    bool Close() override { return !(mOpen = false); }
    bool Discard() override { return Close(); }
    uint64_t Write(const void*, uint64_t) override { return 0; }
    uint64_t Read(void* buffer, uint64_t count) override {
        int64_t n = std::min<int64_t>(int64_t(count), mSize - mPosition);
        if (n <= 0) return 0;
        std::memcpy(buffer, mData + mPosition, size_t(n));
        mPosition += n;
        return uint64_t(n);
    }
    int32_t ReaderFormatId() override { return -1; }
    int32_t WriterFormatId() override { return -1; }
    bool Seek(int64_t offset, FbxSeekOrigin origin) override {
        int64_t base = origin == FbxSeekOrigin::eCurrent ? mPosition
                       : origin == FbxSeekOrigin::eEnd   ? mSize
                                                         : 0;
        if (offset > 0 && base > INT64_MAX - offset) return false;
        int64_t target = base + offset;
        if (target < 0 || target > mSize) return false;
        mPosition = target;
        return true;
    }
    int64_t Tell() override { return mPosition; }
    bool SetPosition(int64_t position) override { return Seek(position, FbxSeekOrigin::eBegin); }
    int32_t GetError() override { return 0; }
    void ClearError() override {}

private:
    const uint8_t* mData;
    int64_t mSize;
    int64_t mPosition = 0;
    bool mOpen = false;
};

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
    MemoryStream stream(data + 1, size - 1);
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
