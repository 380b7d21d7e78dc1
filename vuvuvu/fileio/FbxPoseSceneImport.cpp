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
        FbxIOSettings* options = mImporter ? mImporter->GetIOSettings() : nullptr;
        if (options) {
            for (size_t i = 0; i < std::size(mSaved); ++i) {
                // Found here, once: the way back walks no path and builds no index.
                mOptions[i] = options->FindOption(kFbxPoseSceneOptions[i]);
                // An option the tree lacks counts as off.
                mSaved[i] = options->GetBoolOption(kFbxPoseSceneOptions[i], false);
                options->SetBoolOption(kFbxPoseSceneOptions[i], false);
            }
        }
        if (earlyLayout) FbxFieldReadProtocol::SetEarlyLayout(mFile, true);
    }
    // May run while an exception unwinds: each option is the settings' own (their
    // tree is built on the object itself), so its value is set back in place.
    ~PoseSceneImportScope() {
        FbxFieldReadProtocol::SetEarlyLayout(mFile, mEarlyLayout);
        for (size_t i = 0; i < std::size(mSaved); ++i) {
            if (mOptions[i].IsValid()) mOptions[i].SetValueTyped(&mSaved[i], FbxValueType::Bool, true);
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
    FbxPropertyRef mOptions[std::size(kFbxPoseSceneOptions)];
    bool mSaved[std::size(kFbxPoseSceneOptions)] = {};
};

}  // namespace

bool FbxImportPoseScene(FbxObjectManager& manager, FbxIOSettings* settings, FbxFieldFile& file,
                        FbxScene& scene, bool earlyLayout) {
    const PoseSceneImportScope scope(manager, settings, file, earlyLayout);
    return scope.Importer() && scope.Importer()->ImportEmbeddedScene(&scene, &file);
}

}  // namespace vuvuvu
