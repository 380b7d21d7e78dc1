#include "converter/ImportScene.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "converter/ConsoleLines.h"
#include "converter/ConversionRecords.h"
#include "converter/ExtractScene.h"
#include "converter/SurfaceBudget.h"
#include "vuvuvu/base/FbxFileFunctions.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace tarvik {

namespace {

using vuvuvu::FbxObject;
using vuvuvu::FbxObjectManager;

// Each releases what it holds when the road leaves, whichever way it leaves;
// declared in this order, the importer goes first, the manager last.
struct ManagerHolder {
    FbxObjectManager* manager = nullptr;
    ~ManagerHolder() {
        if (manager) manager->Destroy();
    }
};

struct ObjectHolder {
    FbxObject* object = nullptr;
    ~ObjectHolder() { Release(); }
    void Release() {
        if (object) FbxObject::Destroy(object);
        object = nullptr;
    }
};

}  // namespace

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
    context.inputBytes = uint64_t(std::max<int64_t>(0, vuvuvu::FbxFileSizeOnDisk(inputPath.c_str())));

    ManagerHolder manager;
    ObjectHolder scene;
    ObjectHolder importer;
    vuvuvu::FbxScene* importedScene = nullptr;
    try {
        manager.manager = FbxObjectManager::Create();
        // The settings are one of the manager's objects and go with it.
        vuvuvu::FbxIOSettings* settings = vuvuvu::FbxIOSettings::Create(manager.manager, "IOSRoot");
        importedScene = vuvuvu::FbxScene::Create(manager.manager, "");
        scene.object = importedScene;
        auto* fileImporter = vuvuvu::FbxImporter::Create(manager.manager, "");
        importer.object = fileImporter;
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
        importer.Release();
    } catch (const std::bad_alloc&) {
        PrintLine({"Failed Import ", inputPath});
        return false;
    }

    {
        vuvuvu::FbxGeometryConversion conversion(manager.manager);
        // The surfaces' grids are the one thing a small file can make huge: they
        // are weighed against the input's size before any is made.
        if (!SurfacesFitInput(conversion.PlanSurfaceTessellation(importedScene),
                              int64_t(context.inputBytes))) {
            PrintLine(
                {"Failed Convert ", inputPath, ": surfaces tessellated past the memory the file allows"});
            return false;
        }
        // A mesh either call cannot convert reaches the mesh pass as it is.
        conversion.SeparateAllByMaterial(importedScene, true);
        conversion.TriangulateScene(importedScene, true, false);
    }
    ExtractScene(context, *importedScene);
    scene.Release();
    return true;
}

}  // namespace tarvik
