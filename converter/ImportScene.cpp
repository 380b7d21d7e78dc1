#include "converter/ImportScene.h"

#include <algorithm>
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
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxMadeFiles.h"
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

// The words of every refusal by the account, the read's as the run's own.
constexpr std::string_view kPastTheAccount = "past the memory the file allows";

// The end of a failed read's message: why, where memory was why (the stage the
// account refused, when it named itself), so that the user finds the limit that
// lifts it.
std::string ReadFailure(const vuvuvu::FbxImporter* importer, const ConversionContext& context) {
    const bool outOfMemory = importer && importer->GetStatus().Code() == vuvuvu::eFbxInsufficientMemory;
    const std::string_view message = outOfMemory ? importer->GetStatus().MessageText() : std::string_view();
    if (message.ends_with(kPastTheAccount)) return std::string(": ").append(message).append(kMemoryRemedy);
    if (context.memory.Refusals() > 0) {
        return std::string(": ").append(kPastTheAccount).append(kMemoryRemedy);
    }
    if (outOfMemory) return std::string(": out of memory").append(kMemoryRemedy);
    return {};
}

// Reads the file into the scene; false after its "Failed Import" message.
bool ReadScene(vuvuvu::FbxObjectManager* manager, vuvuvu::FbxScene* scene, ConversionContext& context,
               const std::string& inputPath, vuvuvu::FbxOwnedObject<vuvuvu::FbxImporter>& importer) {
    try {
        // The settings are one of the manager's objects and go with it.
        vuvuvu::FbxIOSettings* settings = vuvuvu::FbxIOSettings::Create(manager, "IOSRoot");
        importer.reset(vuvuvu::FbxImporter::Create(manager, ""));
        if (importer) importer->SetMemoryAccount(&context.memory);
        // No output holds a blend shape, and a face's shapes, each read as a whole copy
        // of its base's points and normals and carried through the cutting, would take
        // most of what the file allows: they are left in the file.
        if (settings) settings->SetBoolOption(kImportShapes, false);
        if (!settings || !scene || !importer ||
            !importer->InitializeByName(inputPath.c_str(), -1, settings)) {
            PrintLine({"Failed Import ", inputPath, ReadFailure(importer.get(), context)});
            return false;
        }
        PrintLine({"Start Import ", inputPath});
        // A read that fails part-way (a wrong password, a damaged file) fails the
        // run: converting what it left would report a broken scene as success.
        if (!importer->Import(scene, false)) {
            PrintLine({"Failed Import ", inputPath, ReadFailure(importer.get(), context)});
            return false;
        }
        // The scene holds all the run needs of the file: what the reader keeps of it
        // goes before the conversion's peak, and the media it extracted can still be
        // taken back.
        importer->CloseFile();
    } catch (const std::bad_alloc&) {
        PrintLine({"Failed Import ", inputPath, ": out of memory", kMemoryRemedy});
        return false;
    }
    return true;
}

// Cuts the scene's surfaces and polygons into triangle meshes, one material each;
// false after its "Failed Convert" message.
bool ConvertScene(vuvuvu::FbxObjectManager* manager, vuvuvu::FbxScene& scene, ConversionContext& context,
                  const std::string& inputPath) {
    try {
        vuvuvu::FbxGeometryConversion conversion(manager);
        // The surfaces' grids and the triangles are what a small file can make
        // huge: both are priced from the scene and spent from what the read left
        // of the run's account before any is made.
        const int64_t surfaceBytes = SurfaceBytes(conversion.PlanSurfaceTessellation(&scene));
        if (!context.memory.Spend(surfaceBytes)) {
            PrintLine({"Failed Convert ", inputPath, ": surfaces tessellated past the memory the file allows",
                       kMemoryRemedy});
            return false;
        }
        const int64_t meshBytesBefore = SceneMeshBytes(scene);
        const int64_t triangleBytes = TriangulationBytes(scene);
        if (!context.memory.Spend(triangleBytes)) {
            PrintLine(
                {"Failed Convert ", inputPath, ": meshes past the memory the file allows", kMemoryRemedy});
            return false;
        }
        // A mesh either call cannot convert reaches the mesh pass as it is.
        conversion.SeparateAllByMaterial(&scene, true);
        conversion.TriangulateScene(&scene, true, false);
        // What the meshes hold now takes the place of the prices and of the meshes
        // they were made from.
        context.memory.Refund(surfaceBytes + triangleBytes + meshBytesBefore);
        if (!context.memory.Spend(SceneMeshBytes(scene))) {
            PrintLine(
                {"Failed Convert ", inputPath, ": meshes past the memory the file allows", kMemoryRemedy});
            return false;
        }
    } catch (const std::bad_alloc&) {
        PrintLine({"Failed Convert ", inputPath, ": out of memory", kMemoryRemedy});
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
    } catch (const std::bad_alloc&) {
        PrintLine({"Failed Extract ", inputPath, ": ", "out of memory", kMemoryRemedy});
        return false;
    }
    return true;
}

}  // namespace

bool MeasureInput(ConversionContext& context, const std::string& inputPath) {
    switch (vuvuvu::FbxProbePath(inputPath.c_str())) {
        case vuvuvu::FbxPathPresence::eExists:
            if (vuvuvu::FbxIsRegularFile(inputPath.c_str())) break;
            PrintLine({"Failed Import ", inputPath});
            return false;
        case vuvuvu::FbxPathPresence::eMissing:
            PrintLine({inputPath, " Are Not Found."});
            return false;
        case vuvuvu::FbxPathPresence::eUnknown:
            PrintLine({"Failed Import ", inputPath});
            return false;
    }
    context.options.inputBytes = uint64_t(std::max<int64_t>(0, vuvuvu::FbxFileSizeOnDisk(inputPath.c_str())));
    context.memory.Reset(RunMemoryLimit(context.options.inputBytes, context.options.memoryLimit));
    return true;
}

bool ImportScene(ConversionContext& context, const std::string& inputPath, vuvuvu::FbxMadeFiles& media) {
    // Each goes when the road leaves, whichever way it leaves; declared in this
    // order, the importer goes first, the manager last.
    vuvuvu::FbxOwnedManager manager;
    vuvuvu::FbxOwnedObject<vuvuvu::FbxScene> scene;
    vuvuvu::FbxOwnedObject<vuvuvu::FbxImporter> importer;
    try {
        manager.reset(vuvuvu::FbxObjectManager::Create());
        scene.reset(vuvuvu::FbxScene::Create(manager.get(), ""));
    } catch (const std::bad_alloc&) {
        PrintLine({"Failed Import ", inputPath, ": out of memory", kMemoryRemedy});
        return false;
    }
    const bool read = ReadScene(manager.get(), scene.get(), context, inputPath, importer);
    // What the read extracted outlives the importer; a failed read has taken it back.
    if (importer) media.Append(importer->TakeExtractedMedia());
    return read && ConvertScene(manager.get(), *scene, context, inputPath) &&
           ExtractFromScene(*scene, context, inputPath);
}

}  // namespace tarvik
