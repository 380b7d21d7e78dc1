/*
 * Registers the built-in formats from two constant tables, one of readers and one of writers, and
 * finds the right reader for an FBX input by trying it. Each table row becomes a description
 * callback of its own at compile time, and registration passes it on with the row's options
 * callback. Only the first reader row also gets a factory. That factory takes the importer's file
 * name, file object or stream and lets Probe open it with one reader kind after another until the
 * major version fits. The makers it tries sit in a process-wide table that starts empty.
 */
#include "vuvuvu/fileio/FbxBuiltInFormats.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <utility>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxFileReader.h"
#include "vuvuvu/fileio/FbxFormatRegistry.h"
#include "vuvuvu/fileio/FbxImporter.h"

namespace vuvuvu {
namespace {

// One plug-in of the built-in table: its entries' extensions and descriptions,
// each list null-terminated, and the callback declaring its options. The FBX
// writers also list the file versions they write, with a label and a sentence
// for each.
struct PluginRow {
    // Unset elements are null, so four slots hold at most three entries: the FBX writer rows fill
    // three and leave the fourth as the terminator. Entry n here belongs to entry n of the
    // descriptions.
    const char* extensions[4];
    const char* descriptions[4];
    bool isFbx;
    FbxFormatOptionsFill fillOptions;
    // Set by the two FBX writer rows alone; for the other rows, the FBX reader's included, the
    // null goes out as the answer to a version request.
    const char* const* versions = nullptr;
    const char* const* versionLabels = nullptr;
    const char* const* versionDescriptions = nullptr;
};

using Formats = FbxBuiltInFormats;

// The FBX row has to stay at index 0, because RegisterAll gives the factory to that index alone.
constexpr PluginRow kReaderRows[] = {
    {{"fbx"}, {"FBX (*.fbx)"}, true, Formats::FillFbxImportOptions},
    {{"dxf"}, {"AutoCAD DXF (*.dxf)"}, false, Formats::FillDxfImportOptions},
    {{"obj"}, {"Alias OBJ (*.obj)"}, false, Formats::FillObjImportOptions},
    {{"3ds"}, {"3D Studio 3DS (*.3ds)"}, false, Formats::Fill3dsImportOptions},
    {{"dae"}, {"Collada DAE (*.dae)"}, false, nullptr},
    {{"abc"}, {"Alembic ABC (*.abc)"}, false, nullptr},
    {{"bvh"}, {"Biovision BVH (*.bvh)"}, false, Formats::FillBvhImportOptions},
    {{"htr"}, {"Motion Analysis HTR (*.htr)"}, false, Formats::FillHtrImportOptions},
    {{"trc"}, {"Motion Analysis TRC (*.trc)"}, false, Formats::FillTrcImportOptions},
    {{"asf"}, {"Acclaim ASF (*.asf)"}, false, Formats::FillAsfImportOptions},
    {{"amc"}, {"Acclaim AMC (*.amc)"}, false, Formats::FillAmcImportOptions},
    {{"c3d"}, {"Vicon C3D (*.c3d)"}, false, Formats::FillMotionImportOptions},
    {{"aoa"}, {"Adaptive Optics AOA (*.aoa)"}, false, Formats::FillMotionImportOptions},
    {{"mcd"}, {"Superfluo MCD (*.mcd)"}, false, Formats::FillMotionImportOptions},
    {{"zip"}, {"(*.zip)"}, false, nullptr},
};

// Parallel to the labels and descriptions that follow: index 3 is FBX201600 here, "FBX 2016/2017"
// in the labels and the FBX201600 sentence in the descriptions. Add or remove a version in all
// three, and keep the closing null, since no length travels with the lists.
constexpr const char* kFbx7Versions[] = {"FBX202000", "FBX201900", "FBX201800", "FBX201600", "FBX201400",
                                         "FBX201300", "FBX201200", "FBX201100", nullptr};
constexpr const char* kFbx7Labels[] = {"FBX 2020", "FBX 2019", "FBX 2018", "FBX 2016/2017", "FBX 2014/2015",
                                       "FBX 2013", "FBX 2012", "FBX 2011", nullptr};
// Each sentence names its version, so that no two are alike.
constexpr const char* kFbx7Descriptions[] = {
    "FBX202000: file version 7.7, read by readers of file version 7.7 and later.",
    "FBX201900: file version 7.5, read by readers of file version 7.5 and later.",
    "FBX201800: file version 7.5, read by readers of file version 7.5 and later.",
    "FBX201600: file version 7.5, read by readers of file version 7.5 and later.",
    "FBX201400: file version 7.4, read by readers of file version 7.4 and later.",
    "FBX201300: file version 7.3, read by readers of file version 7.3 and later.",
    "FBX201200: file version 7.2, read by readers of file version 7.2 and later.",
    "FBX201100: file version 7.1, read by readers of file version 7.1 and later.",
    nullptr};
// No text here or in the two lists below repeats one of the FBX 7 lists. The export options merge
// both writers' lists and keep each text once, so a repeat would shift the later items of one list
// against the others.
constexpr const char* kFbx6Versions[] = {"FBX201000", "FBX200900", "FBX200611", nullptr};
constexpr const char* kFbx6Labels[] = {"FBX 2010", "FBX 2009", "FBX 2006", nullptr};
constexpr const char* kFbx6Descriptions[] = {
    "FBX201000: file version 6.1, read by readers of file version 6.1 and later.",
    "FBX200900: file version 6.1, read by readers of file version 6.1 and later.",
    "FBX200611: file version 6.1, read by readers of file version 6.1 and later.", nullptr};

// The first two rows must keep the order of WriterPlugin, whose values index this table in
// DescribeFbxWriter.
constexpr PluginRow kWriterRows[] = {
    {{"fbx", "fbx", "fbx"},
     {"FBX binary (*.fbx)", "FBX ascii (*.fbx)", "FBX encrypted (*.fbx)"},
     true,
     Formats::FillFbxExportOptions,
     kFbx7Versions,
     kFbx7Labels,
     kFbx7Descriptions},
    {{"fbx", "fbx", "fbx"},
     {"FBX 6.0 binary (*.fbx)", "FBX 6.0 ascii (*.fbx)", "FBX 6.0 encrypted (*.fbx)"},
     true,
     Formats::FillFbxExportOptions,
     kFbx6Versions,
     kFbx6Labels,
     kFbx6Descriptions},
    {{"dxf"}, {"AutoCAD DXF (*.dxf)"}, false, Formats::FillDxfExportOptions},
    {{"obj"}, {"Alias OBJ (*.obj)"}, false, Formats::FillObjExportOptions},
    {{"dae"}, {"Collada DAE (*.dae)"}, false, Formats::FillColladaExportOptions},
    {{"bvh"}, {"Biovision BVH (*.bvh)"}, false, Formats::FillBvhExportOptions},
    {{"htr"}, {"Motion Analysis HTR (*.htr)"}, false, Formats::FillHtrExportOptions},
    {{"trc"}, {"Motion Analysis TRC (*.trc)"}, false, Formats::FillTrcExportOptions},
    {{"asf"}, {"Acclaim ASF (*.asf)"}, false, Formats::FillAsfExportOptions},
    {{"amc"}, {"Acclaim AMC (*.amc)"}, false, Formats::FillAmcExportOptions},
    {{"c3d"}, {"Vicon C3D (*.c3d)"}, false, Formats::FillMotionExportOptions},
    {{"aoa"}, {"Adaptive Optics AOA (*.aoa)"}, false, Formats::FillMotionExportOptions},
    {{"mcd"}, {"Superfluo MCD (*.mcd)"}, false, Formats::FillMotionExportOptions},
};

// Handed out by address, so it needs static storage; a local would be gone when the caller reads
// it.
constexpr uint8_t kFbxFlag = 1;

// The description callback of one row, as the plug-in protocol asks for it.
template <const PluginRow* Rows, size_t Row>
const void* DescribeRow(FbxFormatInfo request, int32_t) {
    // The table and row are template arguments, so each row has a plain function that needs no
    // context pointer. The unnamed second parameter has no influence on the answer.
    switch (request) {
        case FbxFormatInfo::eExtensions:
            return Rows[Row].extensions;
        case FbxFormatInfo::eDescriptions:
            return Rows[Row].descriptions;
        case FbxFormatInfo::eVersions:
            return Rows[Row].versions;
        case FbxFormatInfo::eVersionDescriptions:
            return Rows[Row].versionDescriptions;
        case FbxFormatInfo::eVersionLabels:
            return Rows[Row].versionLabels;
        case FbxFormatInfo::eFbxFlag:
            return Rows[Row].isFbx ? &kFbxFlag : nullptr;
        default:
            return nullptr;
    }
}

// Expands to one DescribeRow per index in table order, so element n answers for kReaderRows[n].
template <size_t... Row>
constexpr auto ReaderDescriptions(std::index_sequence<Row...>) {
    return std::array<FbxFormatDescription, sizeof...(Row)>{DescribeRow<kReaderRows, Row>...};
}
template <size_t... Row>
constexpr auto WriterDescriptions(std::index_sequence<Row...>) {
    return std::array<FbxFormatDescription, sizeof...(Row)>{DescribeRow<kWriterRows, Row>...};
}

// The size comes from the table itself, so a new row gets its callback without a change here, and
// RegisterAll can use one index for both arrays.
constexpr auto kReaderDescriptions = ReaderDescriptions(std::make_index_sequence<std::size(kReaderRows)>());
constexpr auto kWriterDescriptions = WriterDescriptions(std::make_index_sequence<std::size(kWriterRows)>());

// Constant initialization empties the table before any dynamic initializer runs, so a maker set
// during another file's static initialization is not wiped afterwards.
constinit FbxFbxReaderMaker gReaderMakers[FbxBuiltInFormats::kReaderKindCount] = {};
constinit FbxEmbeddedSceneReader gEmbeddedSceneReader = nullptr;

// Runs the kinds of the table in order, each opening the input through `open`; the
// first that opens it and accepts its major version is made afresh.
template <typename Open>
FbxOwned<FbxFileReader> Probe(FbxObjectManager& manager, FbxImporter& importer, int32_t id, Open open) {
    FbxErrorState& status = importer.GetStatus();
    for (int32_t kind = 0; kind < FbxBuiltInFormats::kReaderKindCount; ++kind) {
        const FbxFbxReaderMaker maker = gReaderMakers[kind];
        if (!maker) continue;
        FbxOwned<FbxFileReader> probe = maker(manager, importer, id, status);
        // A probe that fails to open is dropped at the end of this turn; the next kind starts with
        // a reader of its own.
        if (!probe || !open(*probe)) continue;
        int32_t major = 0, minor = 0, revision = 0;
        probe->GetVersion(major, minor, revision);
        // Closed before the version is judged, so the input is released whether the next kind is
        // tried or the caller goes on with the winner.
        probe->FileClose();
        // With major version 7, kinds 0 and 1 decline even if they could open the file, and kind 2
        // accepts. The returned reader has not been opened; that is left to the caller.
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
    // The copy is made when the object has no path or its path names no existing file. `copy` is
    // filled in this case alone, which is how the clean-up below tells a temporary file from the
    // caller's own.
    if (path.IsEmpty() || !FbxFileExists(path.Text())) path = copy = FbxFileReader::CopyToTemporaryFile(file);
    FbxOwned<FbxFileReader> reader;
    // The path is still empty if the copy failed; no probe runs then and the result is null.
    if (!path.IsEmpty()) {
        reader = Probe(manager, importer, id, [&](FbxFileReader& probe) {
            return probe.FileOpenWithFlags(path.Text(), eFbxOpenPlain);
        });
    }
    // Must come after Probe, which opens this path once for each kind it tries.
    if (!copy.IsEmpty()) FbxDeleteFile(copy.Text());
    return reader;
}

}  // namespace

void FbxBuiltInFormats::RegisterAll(FbxFormatRegistry& registry) {
    for (size_t row = 0; row < kReaderDescriptions.size(); ++row) {
        // Rows after the first register a null factory but still bring their description and
        // options callbacks.
        registry.RegisterReader(row == 0 ? CreateFbxReader : nullptr, kReaderDescriptions[row],
                                kReaderRows[row].fillOptions);
    }
    for (size_t row = 0; row < kWriterDescriptions.size(); ++row) {
        registry.RegisterWriter(nullptr, kWriterDescriptions[row], kWriterRows[row].fillOptions);
    }
}

const char* const* FbxBuiltInFormats::DescribeFbxWriter(WriterPlugin writer, FbxFormatInfo request) {
    // Checked before the value is used as an index: 0 and 1 select the two FBX rows, and other
    // writers get null.
    if (writer != eFbx7Writer && writer != eFbx6Writer) return nullptr;
    return static_cast<const char* const*>(kWriterDescriptions[writer](request, 0));
}

// The ranges do not overlap, so at most one kind accepts a given version: 5 goes to FBX 5, 6 to
// FBX 6, 8 to FBX 7, and 9 to none.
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
    // Null is the answer both for a kind outside the table, where nothing is stored, and for a
    // slot that was empty.
    if (kind < 0 || kind >= kReaderKindCount) return nullptr;
    // Returning the old maker lets a caller put it back later; storing null empties the slot, and
    // Probe then passes over that kind.
    return std::exchange(gReaderMakers[kind], maker);
}

FbxFbxReaderMaker FbxBuiltInFormats::GetReaderMaker(ReaderKind kind) {
    return kind >= 0 && kind < kReaderKindCount ? gReaderMakers[kind] : nullptr;
}

FbxEmbeddedSceneReader FbxBuiltInFormats::SetEmbeddedSceneReader(FbxEmbeddedSceneReader reader) {
    return std::exchange(gEmbeddedSceneReader, reader);
}

FbxEmbeddedSceneReader FbxBuiltInFormats::GetEmbeddedSceneReader() {
    return gEmbeddedSceneReader;
}

FbxOwned<FbxFileReader> FbxBuiltInFormats::CreateFbxReader(FbxObjectManager& manager, FbxImporter& importer,
                                                           int32_t, int32_t id) {
    // The inputs are tried in a fixed order and only the first one present counts: if a file name
    // is set but no kind accepts the file, the object and stream are not consulted.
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
        // With no input there is no version to judge, so the FBX 7 maker is used directly; if it
        // is not set, the result stays null.
        reader = maker(manager, importer, id, importer.GetStatus());
    }
    // The readers report into the importer's own record: keep every distinct
    // message of the import, not just the last.
    if (reader) importer.GetStatus().SetKeepHistory(true);
    return reader;
}

}  // namespace vuvuvu
