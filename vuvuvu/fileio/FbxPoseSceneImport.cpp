#include "vuvuvu/fileio/internal/FbxPoseSceneImport.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

#include <iterator>

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/objects/FbxOwnedObject.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

const char* const kFbxPoseSceneOptions[8] = {
    kFbxImportModel, kFbxImportMaterial, kFbxImportTexture,   kFbxImportShape,
    kFbxImportGobo,  kFbxImportPivot,    kFbxImportAnimation, kFbxImportGlobalSettings,
};

namespace {

// Everything the pose read changes, given back on leaving the scope.
class PoseSceneImportScope {
public:
    PoseSceneImportScope(FbxObjectManager& manager, FbxIOSettings* settings, FbxFieldFile& file,
                         bool earlyLayout)
        : mFile(file), mEarlyLayout(file.IsEarlyLayout()), mImporter(FbxImporter::Create(&manager, "")) {
        if (mImporter && settings) mImporter->SetIOSettings(settings);
        mSettings = mImporter ? mImporter->GetIOSettings() : nullptr;
        if (mSettings) {
            for (size_t i = 0; i < std::size(mSaved); ++i) {
                // An option the tree lacks counts as off.
                mSaved[i] = mSettings->GetBoolOption(kFbxPoseSceneOptions[i], false);
                mSettings->SetBoolOption(kFbxPoseSceneOptions[i], false);
            }
        }
        if (earlyLayout) FbxFieldReadProtocol::SetEarlyLayout(mFile, true);
    }
    ~PoseSceneImportScope() {
        FbxFieldReadProtocol::SetEarlyLayout(mFile, mEarlyLayout);
        if (mSettings) {
            for (size_t i = 0; i < std::size(mSaved); ++i)
                mSettings->SetBoolOption(kFbxPoseSceneOptions[i], mSaved[i]);
        }
    }
    PoseSceneImportScope(const PoseSceneImportScope&) = delete;
    PoseSceneImportScope& operator=(const PoseSceneImportScope&) = delete;

    FbxImporter* Importer() const { return mImporter.get(); }

private:
    FbxFieldFile& mFile;
    const bool mEarlyLayout;
    // Destroyed after the destructor's body has given the options back.
    const FbxOwnedObject<FbxImporter> mImporter;
    FbxIOSettings* mSettings = nullptr;
    bool mSaved[std::size(kFbxPoseSceneOptions)] = {};
};

}  // namespace

bool FbxImportPoseScene(FbxObjectManager& manager, FbxIOSettings* settings, FbxFieldFile& file,
                        FbxScene& scene, bool earlyLayout) {
    const PoseSceneImportScope scope(manager, settings, file, earlyLayout);
    return scope.Importer() && scope.Importer()->ImportEmbeddedScene(&scene, &file);
}

}  // namespace vuvuvu
