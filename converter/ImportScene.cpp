#include "converter/ImportScene.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "converter/ConsoleLines.h"
#include "converter/ConversionRecords.h"
#include "converter/ExtractScene.h"
#include "converter/ExtractionError.h"
#include "converter/MeshBytes.h"
#include "converter/SurfaceBytes.h"
#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/FbxHeldFile.h"
#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/objects/FbxOwnedObject.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace tarvik {

namespace {

constexpr char kImportShapes[] = "Import|AdvOptGrp|FileFormat|Fbx|Shape";

constexpr std::string_view kFailedImport = "Failed Import ";
constexpr std::string_view kFailedConvert = "Failed Convert ";
// Something that could not be read twice, or might never end: a FIFO, socket or device.
constexpr std::string_view kNotRegular = "not a regular file";
constexpr std::string_view kRefusedValue = "field \"";
constexpr std::string_view kRefusedPropertyValue = "property \"";
// What the importer says when no reader recognises the file.
constexpr std::string_view kNoReader = "None of the registered readers can process the file";
// How the read's note of a file that ends too soon begins.
constexpr std::string_view kCutShort = "the file ends at byte ";

// The note a read keeps of where a file that ends too soon ends; null when there is none.
const char* CutShortNote(const vuvuvu::FbxErrorState& status) {
    for (int32_t i = 0; i < status.HistoryCount(); ++i) {
        if (std::string_view(status.HistoryAt(i)).starts_with(kCutShort)) return status.HistoryAt(i);
    }
    return nullptr;
}

// The note a damaged file's read keeps of the first text value it refused
// (`field "<name>": "<value>" is no number`, or `property "<name>": ...`) or of a
// binary record whose values do not take its value bytes (`field "<name>" at byte
// ...`); null when there is none. A damaged record of the header extension fails the
// open, so that no reader takes the file: its note says why.
const char* RefusedValueNote(const vuvuvu::FbxErrorState& status) {
    if (status.Code() != vuvuvu::eFbxInvalidFile && std::string_view(status.MessageText()) != kNoReader)
        return nullptr;
    for (int32_t i = 0; i < status.HistoryCount(); ++i) {
        const std::string_view line = status.HistoryAt(i);
        if (line.starts_with(kRefusedValue) || line.starts_with(kRefusedPropertyValue))
            return status.HistoryAt(i);
    }
    return nullptr;
}

// A failed read's message, with why where memory was why, so that the user finds
// the limit that lifts it. A refusal names what was being read: the stage the
// account refused when it named itself, the file's arrays when the account refused
// one of them, the scene when the line refused a block of it.
// A media file the read could not make names itself and the system's reason; a
// damaged text file, the first value it refused; a file that ends too soon, where it
// ends, or that the run's own input was cut while it was read.
void PrintReadFailure(const vuvuvu::FbxImporter* importer, const ConversionContext& context,
                      const std::string& inputPath, const vuvuvu::FbxMadeFiles& media,
                      const vuvuvu::FbxHeldFile& input) {
    // A read of another file, or of none, says nothing of the one the run holds.
    if (!InputStillNamed(inputPath, input)) return;
    // Where the file ended then says nothing of the file the user gave.
    if (input.IsShorterNow()) {
        PrintLine({kFailedImport, inputPath, kCutWhileRead});
        return;
    }
    const char* cutShort = importer ? CutShortNote(importer->GetStatus()) : nullptr;
    const bool outOfMemory = importer && importer->GetStatus().Code() == vuvuvu::eFbxInsufficientMemory;
    const std::string_view message = outOfMemory ? importer->GetStatus().MessageText() : std::string_view();
    const char* refusedValue = importer ? RefusedValueNote(importer->GetStatus()) : nullptr;
    if (!outOfMemory && *media.Refusal()) {
        PrintLine({kFailedImport, inputPath, ": ", media.Refusal()});
    } else if (refusedValue) {
        PrintLine({kFailedImport, inputPath, ": ", refusedValue});
    } else if (message.ends_with(kPastTheMemory)) {
        PrintLine({kFailedImport, inputPath, ": ", message, kMemoryRemedy});
    } else if (context.memory.Refusals() > 0) {
        PrintPastTheMemory(kFailedImport, inputPath, "arrays read");
    } else if (outOfMemory) {
        PrintPastTheMemory(kFailedImport, inputPath, "scene read");
    } else if (cutShort) {
        PrintLine({kFailedImport, inputPath, ": ", cutShort});
    } else if (importer && std::string_view(importer->GetStatus().MessageText()) == kNoReader) {
        PrintLine({kFailedImport, inputPath, ": not an FBX file (",
                   context.options.inputBytes == 0 ? "it is empty"
                                                   : "no FBX reader here takes its header or version",
                   ")"});
    } else {
        PrintLine({kFailedImport, inputPath});
    }
}

// Reads the file into the scene, the record of the media it extracted going to
// `media`; false after its "Failed Import" message.
bool ReadScene(vuvuvu::FbxObjectManager* manager, vuvuvu::FbxScene* scene, ConversionContext& context,
               const std::string& inputPath, vuvuvu::FbxOwnedObject<vuvuvu::FbxImporter>& importer,
               vuvuvu::FbxReplacingFileSet* stage, vuvuvu::FbxMadeFiles& media,
               const vuvuvu::FbxHeldFile& input) {
    try {
        // The settings are one of the manager's objects and go with it.
        vuvuvu::FbxIOSettings* settings = vuvuvu::FbxIOSettings::Create(manager, "IOSRoot");
        importer.reset(vuvuvu::FbxImporter::Create(manager, ""));
        if (importer) {
            importer->SetMemoryAccount(&context.memory);
            importer->SetMediaStage(stage);
        }
        // No output holds a blend shape, and a face's shapes, each read as a whole copy
        // of its base's points and normals and carried through the cutting, would take
        // most of what the file allows: they are left in the file.
        if (settings) settings->SetBoolOption(kImportShapes, false);
        if (!settings || !scene || !importer ||
            !importer->InitializeByName(inputPath.c_str(), -1, settings)) {
            PrintReadFailure(importer.get(), context, inputPath, media, input);
            return false;
        }
        PrintLine({"Start Import ", inputPath});
        // A read that fails part-way (a wrong password, a damaged file) fails the
        // run: converting what it left would report a broken scene as success.
        const bool read = importer->Import(scene, false);
        // What the read extracted outlives the importer; a failed read has taken it back.
        media.Append(importer->TakeExtractedMedia());
        if (!read) {
            PrintReadFailure(importer.get(), context, inputPath, media, input);
            return false;
        }
        // A name left out on purpose is no failure, but the user hears of it.
        for (const vuvuvu::FbxCharString* line : media.Skipped()) PrintLine({line->Text()});
        // The scene holds all the run needs of the file: what the reader keeps of it
        // goes before the conversion's peak, and the media it extracted can still be
        // taken back.
        importer->CloseFile();
    } catch (const std::bad_alloc&) {
        PrintPastTheMemory(kFailedImport, inputPath, "scene read");
        return false;
    }
    return true;
}

// Cuts the scene's surfaces and polygons into triangle meshes, one material each;
// false after its "Failed Convert" message.
bool ConvertScene(vuvuvu::FbxObjectManager* manager, vuvuvu::FbxScene& scene, ConversionContext& context,
                  const std::string& inputPath) {
    const char* subject = "meshes";
    try {
        vuvuvu::FbxGeometryConversion conversion(manager);
        // The surfaces' grids and the triangles are what a small file can make
        // huge: the least they hold is spent before any is made, beside what the
        // process holds now, so that a scene that cannot fit is refused at once.
        // Whatever passes that is stopped by the line, if it must be, as it goes.
        const bool counted = CountAccountFromLine(context);
        const int64_t surfaceBytes = SurfaceBytes(conversion.PlanSurfaceTessellation(&scene));
        if (surfaceBytes > 0) subject = "surfaces tessellated";
        const int64_t meshBytesBefore = SceneMeshBytes(scene);
        const int64_t triangleBytes = TriangulationGrowth(scene);
        if (!context.memory.Spend(surfaceBytes)) {
            PrintPastTheMemory(kFailedConvert, inputPath, "surfaces tessellated");
            return false;
        }
        if (!context.memory.Spend(triangleBytes)) {
            PrintPastTheMemory(kFailedConvert, inputPath, "meshes");
            return false;
        }
        // A mesh either call cannot convert reaches the mesh pass as it is.
        conversion.SeparateAllByMaterial(&scene, true);
        conversion.TriangulateScene(&scene, true, false);
        // What the meshes hold now takes the place of what was spent for them.
        if (counted) {
            CountAccountFromLine(context);
        } else {
            context.memory.Refund(surfaceBytes + triangleBytes + meshBytesBefore);
            if (!context.memory.Spend(SceneMeshBytes(scene))) {
                PrintPastTheMemory(kFailedConvert, inputPath, "meshes");
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        PrintPastTheMemory(kFailedConvert, inputPath, subject);
        return false;
    }
    return true;
}

// Fills the context from the scene; false after its "Failed Extract" message.
bool ExtractFromScene(vuvuvu::FbxScene& scene, ConversionContext& context, const std::string& inputPath) {
    try {
        ExtractScene(context, scene);
    } catch (const ExtractionError& error) {
        PrintLine({"Failed Extract ", inputPath, ": ", error.what(), error.IsMemory() ? kMemoryRemedy : ""});
        return false;
    } catch (const ExtractionStepOutOfMemory& step) {
        PrintPastTheMemory("Failed Extract ", inputPath, step.what());
        return false;
    } catch (const std::bad_alloc&) {
        PrintPastTheMemory("Failed Extract ", inputPath, "model");
        return false;
    }
    return true;
}

}  // namespace

bool MeasureInput(ConversionContext& context, const std::string& inputPath,
                  const vuvuvu::FbxHeldFile& input) {
    if (!input.IsHeld()) {
        // Said as the path is now: missing, or there and not to be read, and why.
        if (vuvuvu::FbxProbePath(inputPath.c_str()) == vuvuvu::FbxPathPresence::eMissing) {
            PrintLine({inputPath, " Are Not Found."});
        } else if (input.Error() != 0) {
            PrintLine({kFailedImport, inputPath, ": ", vuvuvu::FbxSystemErrorText(input.Error())});
        } else if (vuvuvu::FbxFilePath::FolderExists(inputPath.c_str())) {
            PrintLine({kFailedImport, inputPath, ": ", vuvuvu::FbxSystemErrorText(EISDIR)});
        } else {
            PrintLine({kFailedImport, inputPath, ": ", kNotRegular});
        }
        return false;
    }
    if (!input.IsRegular()) {
        PrintLine({kFailedImport, inputPath, ": ", kNotRegular});
        return false;
    }
    context.options.inputBytes = uint64_t(std::max<int64_t>(0, input.Size()));
    context.memory.Reset(RunMemoryLimit(context.options.inputBytes, context.options.memoryLimit));
    return true;
}

bool ImportScene(ConversionContext& context, const std::string& inputPath, const vuvuvu::FbxHeldFile& input,
                 vuvuvu::FbxMadeFiles& media, vuvuvu::FbxReplacingFileSet* stage) {
    // Each goes when the road leaves, whichever way it leaves; declared in this
    // order, the importer goes first, the manager last.
    vuvuvu::FbxOwnedManager manager;
    vuvuvu::FbxOwnedObject<vuvuvu::FbxScene> scene;
    vuvuvu::FbxOwnedObject<vuvuvu::FbxImporter> importer;
    try {
        manager.reset(vuvuvu::FbxObjectManager::Create());
        scene.reset(vuvuvu::FbxScene::Create(manager.get(), ""));
    } catch (const std::bad_alloc&) {
        PrintPastTheMemory(kFailedImport, inputPath, "scene read");
        return false;
    }
    // The read spends each array it decodes and what it builds from it, and frees the
    // decoded copy once read: held to the line, the account refuses only what would
    // not fit beside what the process holds, not the sum of all the read spent.
    vuvuvu::FbxMemoryAccount& account = context.memory;
    account.HoldTo(context.memoryLine);
    const bool read =
        ReadScene(manager.get(), scene.get(), context, inputPath, importer, stage, media, input);
    account.HoldTo(nullptr);
    // Whatever way the read left, what it extracted outlives the importer.
    if (importer) media.Append(importer->TakeExtractedMedia());
    return read && ConvertScene(manager.get(), *scene, context, inputPath) &&
           ExtractFromScene(*scene, context, inputPath);
}

bool InputStillNamed(const std::string& inputPath, const vuvuvu::FbxHeldFile& input) {
    int refusal = 0;
    if (input.IsNamedBy(inputPath.c_str(), &refusal)) return true;
    if (refusal != 0) {
        PrintFailedFor(kFailedImport, inputPath, refusal);
    } else {
        PrintLine({kFailedImport, inputPath, kReplacedWhileRead});
    }
    return false;
}

}  // namespace tarvik
