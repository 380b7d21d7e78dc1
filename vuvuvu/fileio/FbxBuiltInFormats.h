#pragma once
// The formats every format registry starts with: the FBX reader first (reader id
// 0, the fallback), the readers of fourteen other formats, then the FBX 7 and FBX 6
// writers and eleven writers of other formats. Only the FBX reader is built here;
// the other rows carry their extension and description and no factory, so they
// cannot be created. The FBX reader's factory looks into the file and hands it to
// the FBX reader kind that accepts its major version; each kind joins the probe
// table when its reader is built, and a kind not there yet is skipped.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fileio/FbxFormatRegistry.h"

namespace vuvuvu {

class FbxErrorState;
class FbxFieldFile;
class FbxFileReader;
class FbxImporter;
class FbxIOSettings;
class FbxObjectManager;
class FbxScene;

// Makes a reader of one FBX kind for the importer, reporting into the status.
using FbxFbxReaderMaker = FbxOwned<FbxFileReader> (*)(FbxObjectManager& manager, FbxImporter& importer,
                                                      int32_t id, FbxErrorState& status);
// Reads the scene embedded in the current block of an open field file into the scene,
// through a reader of its own made for the importer, reporting into the status.
using FbxEmbeddedSceneReader = bool (*)(FbxObjectManager& manager, FbxImporter& importer, int32_t id,
                                        FbxErrorState& status, FbxScene& scene, FbxFieldFile& file);

class FbxBuiltInFormats {
public:
    // The FBX reader kinds, in the order they probe a file.
    enum ReaderKind : int32_t {
        eFbx5Reader = 0,
        eFbx6Reader = 1,
        eFbx7Reader = 2,
    };
    static constexpr int32_t kReaderKindCount = 3;
    // The FBX writer plug-ins, first in the writer table.
    enum WriterPlugin : int32_t {
        eFbx7Writer = 0,
        eFbx6Writer = 1,
    };

    FbxBuiltInFormats() = delete;

    // Appends the built-in readers and writers: a new registry's fill. The FBX reader
    // and the FBX 7 binary writer come first, so they are the native ones.
    static void RegisterAll(FbxFormatRegistry& registry);

    // The FBX reader's factory: with a file name (else a file object, else a stream)
    // each kind in the table opens the input plainly (no section is parsed), and the
    // first whose open succeeds and whose major version it accepts wins: a fresh
    // reader of that kind is the result. Without any input, a new FBX 7 reader.
    // Null when no kind accepts the file. The result's status (the importer's) keeps
    // its history.
    static FbxOwned<FbxFileReader> CreateFbxReader(FbxObjectManager& manager, FbxImporter& importer,
                                                   int32_t subId, int32_t id);
    // FBX 5: below 6; FBX 6: 6; FBX 7: 7 and 8 (the importer refuses 8 later).
    static bool IsReaderVersionAccepted(int32_t kind, int32_t major);

    // The probe table, one process-wide maker per kind (null: not built). Each FBX
    // reader sets its own when its subsystem registers; the previous one is returned.
    static FbxFbxReaderMaker SetReaderMaker(ReaderKind kind, FbxFbxReaderMaker maker);
    static FbxFbxReaderMaker GetReaderMaker(ReaderKind kind);
    // Beside the probe table: the reader of embedded scenes (null: not built), set by
    // the FBX 5 reader when its subsystem registers; the previous one is returned.
    static FbxEmbeddedSceneReader SetEmbeddedSceneReader(FbxEmbeddedSceneReader reader);
    static FbxEmbeddedSceneReader GetEmbeddedSceneReader();

    // The FBX reader's options (FbxImportOptions.cpp): the group
    // "Import|AdvOptGrp|FileFormat|Fbx" and what it holds. Nothing happens when the
    // group exists already, or when "FileFormat" is missing.
    static void FillFbxImportOptions(FbxIOSettings& settings);

    // What an FBX writer's description callback answers (the version lists of
    // eVersions, eVersionDescriptions, eVersionLabels); null for anything else.
    static const char* const* DescribeFbxWriter(WriterPlugin writer, FbxFormatInfo request);

    // The FBX writers' options (FbxExportOptions.cpp): the group
    // "Export|AdvOptGrp|Fbx", filled by the first of both writers to ask.
    static void FillFbxExportOptions(FbxIOSettings& settings);

    // The options of the other formats (FbxFormatOptions.cpp), whose readers and
    // writers are not built: declared all the same, so that the tree has its
    // whole shape for presets and queries. Each adds nothing where its parent
    // group is missing.
    static void FillDxfImportOptions(FbxIOSettings& settings);
    static void FillObjImportOptions(FbxIOSettings& settings);
    static void Fill3dsImportOptions(FbxIOSettings& settings);
    static void FillBvhImportOptions(FbxIOSettings& settings);
    static void FillHtrImportOptions(FbxIOSettings& settings);
    static void FillTrcImportOptions(FbxIOSettings& settings);
    static void FillAsfImportOptions(FbxIOSettings& settings);
    static void FillAmcImportOptions(FbxIOSettings& settings);
    static void FillDxfExportOptions(FbxIOSettings& settings);
    static void FillObjExportOptions(FbxIOSettings& settings);
    static void FillColladaExportOptions(FbxIOSettings& settings);
    static void FillBvhExportOptions(FbxIOSettings& settings);
    static void FillHtrExportOptions(FbxIOSettings& settings);
    static void FillTrcExportOptions(FbxIOSettings& settings);
    static void FillAsfExportOptions(FbxIOSettings& settings);
    static void FillAmcExportOptions(FbxIOSettings& settings);
    // The "Motion_Base" group every motion format shares, made by the first to
    // ask and left alone after; the C3D, AOA and MCD entries' own callbacks.
    static void FillMotionImportOptions(FbxIOSettings& settings);
    static void FillMotionExportOptions(FbxIOSettings& settings);
};

}  // namespace vuvuvu
