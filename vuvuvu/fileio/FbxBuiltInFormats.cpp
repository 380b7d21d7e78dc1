#include "vuvuvu/fileio/FbxBuiltInFormats.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <utility>

#include "vuvuvu/base/FbxDiskFile.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxFileFunctions.h"
#include "vuvuvu/fileio/FbxFileReader.h"
#include "vuvuvu/fileio/FbxFormatRegistry.h"
#include "vuvuvu/fileio/FbxImporter.h"

namespace vuvuvu {
namespace {

// One plug-in of the built-in table: its entries' extensions and descriptions,
// each list null-terminated.
struct PluginRow {
    const char* extensions[4];
    const char* descriptions[4];
    bool isFbx;
};

constexpr PluginRow kReaderRows[] = {
    {{"fbx"}, {"FBX (*.fbx)"}, true},
    {{"dxf"}, {"AutoCAD DXF (*.dxf)"}, false},
    {{"obj"}, {"Alias OBJ (*.obj)"}, false},
    {{"3ds"}, {"3D Studio 3DS (*.3ds)"}, false},
    {{"dae"}, {"Collada DAE (*.dae)"}, false},
    {{"abc"}, {"Alembic ABC (*.abc)"}, false},
    {{"bvh"}, {"Biovision BVH (*.bvh)"}, false},
    {{"htr"}, {"Motion Analysis HTR (*.htr)"}, false},
    {{"trc"}, {"Motion Analysis TRC (*.trc)"}, false},
    {{"asf"}, {"Acclaim ASF (*.asf)"}, false},
    {{"amc"}, {"Acclaim AMC (*.amc)"}, false},
    {{"c3d"}, {"Vicon C3D (*.c3d)"}, false},
    {{"aoa"}, {"Adaptive Optics AOA (*.aoa)"}, false},
    {{"mcd"}, {"Superfluo MCD (*.mcd)"}, false},
    {{"zip"}, {"(*.zip)"}, false},
};

constexpr PluginRow kWriterRows[] = {
    {{"fbx", "fbx", "fbx"}, {"FBX binary (*.fbx)", "FBX ascii (*.fbx)", "FBX encrypted (*.fbx)"}, true},
    {{"fbx", "fbx", "fbx"},
     {"FBX 6.0 binary (*.fbx)", "FBX 6.0 ascii (*.fbx)", "FBX 6.0 encrypted (*.fbx)"},
     true},
    {{"dxf"}, {"AutoCAD DXF (*.dxf)"}, false},
    {{"obj"}, {"Alias OBJ (*.obj)"}, false},
    {{"dae"}, {"Collada DAE (*.dae)"}, false},
    {{"bvh"}, {"Biovision BVH (*.bvh)"}, false},
    {{"htr"}, {"Motion Analysis HTR (*.htr)"}, false},
    {{"trc"}, {"Motion Analysis TRC (*.trc)"}, false},
    {{"asf"}, {"Acclaim ASF (*.asf)"}, false},
    {{"amc"}, {"Acclaim AMC (*.amc)"}, false},
    {{"c3d"}, {"Vicon C3D (*.c3d)"}, false},
    {{"aoa"}, {"Adaptive Optics AOA (*.aoa)"}, false},
    {{"mcd"}, {"Superfluo MCD (*.mcd)"}, false},
};

constexpr uint8_t kFbxFlag = 1;

// The description callback of one row, as the plug-in protocol asks for it.
template <const PluginRow* Rows, size_t Row>
const void* DescribeRow(FbxFormatInfo request, int32_t) {
    switch (request) {
        case FbxFormatInfo::eExtensions:
            return Rows[Row].extensions;
        case FbxFormatInfo::eDescriptions:
            return Rows[Row].descriptions;
        case FbxFormatInfo::eFbxFlag:
            return Rows[Row].isFbx ? &kFbxFlag : nullptr;
        default:
            return nullptr;
    }
}

template <size_t... Row>
constexpr auto ReaderDescriptions(std::index_sequence<Row...>) {
    return std::array<FbxFormatDescription, sizeof...(Row)>{DescribeRow<kReaderRows, Row>...};
}
template <size_t... Row>
constexpr auto WriterDescriptions(std::index_sequence<Row...>) {
    return std::array<FbxFormatDescription, sizeof...(Row)>{DescribeRow<kWriterRows, Row>...};
}

constexpr auto kReaderDescriptions = ReaderDescriptions(std::make_index_sequence<std::size(kReaderRows)>());
constexpr auto kWriterDescriptions = WriterDescriptions(std::make_index_sequence<std::size(kWriterRows)>());

bool IsUsable(const FbxFormatRange& range) {
    return range.firstId >= 0 && range.count >= 0;
}

FbxFbxReaderMaker gReaderMakers[FbxBuiltInFormats::kReaderKindCount] = {};

// Runs the kinds of the table in order, each opening the input through `open`; the
// first that opens it and accepts its major version is made afresh.
template <typename Open>
FbxOwned<FbxFileReader> Probe(FbxObjectManager& manager, FbxImporter& importer, int32_t id, Open open) {
    FbxErrorState& status = importer.GetStatus();
    for (int32_t kind = 0; kind < FbxBuiltInFormats::kReaderKindCount; ++kind) {
        const FbxFbxReaderMaker maker = gReaderMakers[kind];
        if (!maker) continue;
        FbxOwned<FbxFileReader> probe = maker(manager, importer, id, status);
        if (!probe || !open(*probe)) continue;
        int32_t major = 0, minor = 0, revision = 0;
        probe->GetVersion(major, minor, revision);
        probe->FileClose();
        if (FbxBuiltInFormats::IsReaderVersionAccepted(kind, major))
            return maker(manager, importer, id, status);
    }
    return nullptr;
}

// Probes of a caller's file object read a path, never the object itself: the
// object is handed whole to the winner's open. Its own path when it names a file,
// else a temporary copy, removed again when the probes are done.
FbxOwned<FbxFileReader> ProbeFileObject(FbxObjectManager& manager, FbxImporter& importer, int32_t id,
                                        FbxDiskFile& file) {
    FbxCharString path = file.OpenPath();
    FbxCharString copy;
    if (path.IsEmpty() || !FbxFileExists(path.Text())) path = copy = FbxFileReader::CopyToTemporaryFile(file);
    FbxOwned<FbxFileReader> reader;
    if (!path.IsEmpty()) {
        reader = Probe(manager, importer, id, [&](FbxFileReader& probe) {
            return probe.FileOpenWithFlags(path.Text(), eFbxOpenPlain);
        });
    }
    if (!copy.IsEmpty()) FbxDeleteFile(copy.Text());
    return reader;
}

}  // namespace

void FbxBuiltInFormats::RegisterAll(FbxFormatRegistry& registry) {
    registry.mNativeReaderId = -1;
    registry.mNativeWriterId = -1;
    registry.mRegisteringBuiltIns = true;
    for (size_t row = 0; row < kReaderDescriptions.size(); ++row) {
        const bool fbx = row == 0;
        const FbxFormatRange range = registry.RegisterReader(
            fbx ? CreateFbxReader : nullptr, kReaderDescriptions[row], fbx ? FillFbxImportOptions : nullptr);
        if (fbx && IsUsable(range)) registry.mNativeReaderId = range.firstId;
    }
    for (size_t row = 0; row < kWriterDescriptions.size(); ++row) {
        const FbxFormatRange range = registry.RegisterWriter(nullptr, kWriterDescriptions[row], nullptr);
        if (row == 0 && IsUsable(range)) registry.mNativeWriterId = range.firstId;
    }
    registry.mRegisteringBuiltIns = false;
}

bool FbxBuiltInFormats::IsReaderVersionAccepted(int32_t kind, int32_t major) {
    switch (kind) {
        case eFbx5Reader:
            return major < 6;
        case eFbx6Reader:
            return major == 6;
        case eFbx7Reader:
            return major == 7 || major == 8;
        default:
            return false;
    }
}

FbxFbxReaderMaker FbxBuiltInFormats::SetReaderMaker(ReaderKind kind, FbxFbxReaderMaker maker) {
    if (kind < 0 || kind >= kReaderKindCount) return nullptr;
    return std::exchange(gReaderMakers[kind], maker);
}

FbxFbxReaderMaker FbxBuiltInFormats::GetReaderMaker(ReaderKind kind) {
    return kind >= 0 && kind < kReaderKindCount ? gReaderMakers[kind] : nullptr;
}

FbxOwned<FbxFileReader> FbxBuiltInFormats::CreateFbxReader(FbxObjectManager& manager, FbxImporter& importer,
                                                           int32_t, int32_t id) {
    FbxOwned<FbxFileReader> reader;
    const FbxCharString& fileName = importer.GetFileName();
    if (!fileName.IsEmpty()) {
        reader = Probe(manager, importer, id, [&](FbxFileReader& probe) {
            return probe.FileOpenWithFlags(fileName.Text(), eFbxOpenPlain);
        });
    } else if (FbxDiskFile* file = importer.GetFileObject()) {
        reader = ProbeFileObject(manager, importer, id, *file);
    } else if (FbxUserStream* stream = importer.GetStream()) {
        void* streamData = importer.GetStreamData();
        reader = Probe(manager, importer, id,
                       [&](FbxFileReader& probe) { return probe.FileOpenOnStream(stream, streamData); });
    } else if (const FbxFbxReaderMaker maker = gReaderMakers[eFbx7Reader]) {
        reader = maker(manager, importer, id, importer.GetStatus());
    }
    // The readers report into the importer's own record: keep every distinct
    // message of the import, not just the last.
    if (reader) importer.GetStatus().SetKeepHistory(true);
    return reader;
}

}  // namespace vuvuvu
