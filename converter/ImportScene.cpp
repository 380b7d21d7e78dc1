#include "converter/ImportScene.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "converter/ConsoleLines.h"
#include "converter/ConversionRecords.h"
#include "converter/ExtractScene.h"
#include "converter/ExtractionBudget.h"
#include "converter/SurfaceBudget.h"
#include "vuvuvu/base/FbxFileFunctions.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/objects/FbxOwnedObject.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace tarvik {

bool ImportScene(ConversionContext& context, const std::string& inputPath) {
    switch (vuvuvu::FbxProbePath(inputPath.c_str())) {
        case vuvuvu::FbxPathPresence::eExists:
            break;
        case vuvuvu::FbxPathPresence::eMissing:
            PrintLine({inputPath, " Are Not Found."});
            return false;
        case vuvuvu::FbxPathPresence::eUnknown:
            PrintLine({"Failed Import ", inputPath});
            return false;
    }
    context.options.inputBytes = uint64_t(std::max<int64_t>(0, vuvuvu::FbxFileSizeOnDisk(inputPath.c_str())));
    context.memory.Reset(vuvuvu::FbxMemoryAccount::LimitForFileSize(int64_t(context.options.inputBytes)) -
                         kProgramReserve);

    // Each goes when the road leaves, whichever way it leaves; declared in this
    // order, the importer goes first, the manager last.
    vuvuvu::FbxOwnedManager manager;
    vuvuvu::FbxOwnedObject<vuvuvu::FbxScene> scene;
    vuvuvu::FbxOwnedObject<vuvuvu::FbxImporter> importer;
    vuvuvu::FbxScene* importedScene = nullptr;
    try {
        manager.reset(vuvuvu::FbxObjectManager::Create());
        // The settings are one of the manager's objects and go with it.
        vuvuvu::FbxIOSettings* settings = vuvuvu::FbxIOSettings::Create(manager.get(), "IOSRoot");
        importedScene = vuvuvu::FbxScene::Create(manager.get(), "");
        scene.reset(importedScene);
        auto* fileImporter = vuvuvu::FbxImporter::Create(manager.get(), "");
        importer.reset(fileImporter);
        if (fileImporter) fileImporter->SetMemoryAccount(&context.memory);
        if (!settings || !importedScene || !fileImporter ||
            !fileImporter->InitializeByName(inputPath.c_str(), -1, settings)) {
            PrintLine({"Failed Import ", inputPath});
            return false;
        }
        PrintLine({"Start Import ", inputPath});
        // A read that fails part-way (a wrong password, a damaged file) fails the
        // run: converting what it left would report a broken scene as success.
        if (!fileImporter->Import(importedScene, false)) {
            PrintLine({"Failed Import ", inputPath});
            return false;
        }
        importer.reset();
    } catch (const std::bad_alloc&) {
        PrintLine({"Failed Import ", inputPath});
        return false;
    }

    {
        vuvuvu::FbxGeometryConversion conversion(manager.get());
        // The surfaces' grids are the one thing a small file can make huge: they
        // are weighed against the input's size, and spent from what the read left
        // of the run's account, before any is made.
        if (!SpendSurfaces(conversion.PlanSurfaceTessellation(importedScene),
                           int64_t(context.options.inputBytes), context.memory)) {
            PrintLine(
                {"Failed Convert ", inputPath, ": surfaces tessellated past the memory the file allows"});
            return false;
        }
        // Cutting polygons into triangles adds to the meshes, and a few hundred
        // kilobytes of file can hold millions of polygons on the same few points.
        if (!TriangulationFitsInput(*importedScene, context.options.inputBytes)) {
            PrintLine(
                {"Failed Convert ", inputPath, ": meshes past the memory the file allows"});
            return false;
        }
        // A mesh either call cannot convert reaches the mesh pass as it is.
        conversion.SeparateAllByMaterial(importedScene, true);
        conversion.TriangulateScene(importedScene, true, false);
    }
    ExtractScene(context, *importedScene);
    scene.reset();
    return true;
}

}  // namespace tarvik
