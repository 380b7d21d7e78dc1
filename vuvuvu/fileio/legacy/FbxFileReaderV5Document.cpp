// The FBX 5 document read: the sections in their fixed order for both layouts (the
// early one with top-level models and names for links, the later one with Objects
// and Connections like FBX 6), the node relations, the merges of equal materials and
// textures, validation of strict reads and the scene-wide conversions. It reads only
// into scenes and posts no events. The steps are traced by name so the order can be
// checked.

#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxNumericLocale.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxNameCodecs.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/FbxTextureLayerConverter.h"
#include "vuvuvu/fileio/legacy/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/FbxLegacyCharacterSections.h"
#include "vuvuvu/fileio/legacy/FbxLegacyConstraintSections.h"
#include "vuvuvu/fileio/legacy/FbxLegacyMediaSections.h"
#include "vuvuvu/fileio/legacy/FbxLegacyMergeEqual.h"
#include "vuvuvu/fileio/legacy/FbxLegacyPoseSections.h"
#include "vuvuvu/fileio/legacy/FbxLegacyPostRead.h"
#include "vuvuvu/fileio/legacy/FbxLegacyTakes.h"
#include "vuvuvu/fileio/legacy/FbxLegacyV5Sections.h"
#include "vuvuvu/fileio/records/FbxDocumentReadSupport.h"
#include "vuvuvu/fileio/records/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/FbxRiggingRecordReads.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu {
namespace {

constexpr char kV5OptionTexture[] = "Import|AdvOptGrp|FileFormat|Fbx|Texture";
constexpr char kV5OptionGobo[] = "Import|AdvOptGrp|FileFormat|Fbx|Gobo";
constexpr char kV5OptionGlobalSettings[] = "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings";
constexpr char kV5OptionAnimation[] = "Import|IncludeGrp|Animation";

bool V5BoolOption(const FbxIOSettings* settings, const char* path, bool fallback) {
    return settings ? settings->GetBoolOption(path, fallback) : fallback;
}

}  // namespace

bool FbxFileReaderV5::Read(FbxDocument* document) {
    mStepTrace.Resize(0);
    if (!document) {
        Status().SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    FbxScene* scene = FbxScene::AsScene(document);
    if (!scene) {
        Status().SetCodeAndMessage(eFbxUnknownError, "Document not supported");
        return false;
    }
    // Numbers in texts read with a point whatever locale the caller's thread runs in.
    // A scene embedded in another file is read inside that file's read, which has
    // switched already.
    const FbxThreadNumericLocale classic;
    return ReadDocument(scene, nullptr);
}

bool FbxFileReaderV5::ReadEmbeddedScene(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                                        FbxErrorState& status, FbxScene& scene, FbxFieldFile& file) {
    FbxFileReaderV5 reader(manager, importer, formatId, status);
    return reader.ReadDocument(&scene, &file);
}

bool FbxFileReaderV5::ReadDocument(FbxScene* scene, FbxFieldFile* explicitFile) {
    mStepTrace.Resize(0);
    if (!scene) {
        Status().SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    ClearObjectNames();

    // An explicit field file is read for the call only.
    const FbxReaderFieldFile::LendScope lent = LendFieldFile(explicitFile);
    FbxFieldFile* file = GetFieldFile();
    const FbxFieldFileScope scope(file, GetManager().GetRefPathRegistry());
    const FbxIOSettings* settings = GetIOSettings();

    // A scene embedded in another file's open block keeps the layout its caller set,
    // and has no password of its own.
    bool ok = PrepareDocumentFile(file, explicitFile != nullptr, CorruptFileWording::eNameAfterSpace);
    scene->Clear();
    ClearNodeTable();
    mLookAtTable.Clear();
    mUpVectorTable.Clear();
    mCameraBackgroundTable.Clear();
    if (ok) ok = ReadSections(*scene, *file);

    // Arrays past the file's decode budget were left out, whatever the read did then.
    if (ok && file && !file->CheckDecodeBudget()) ok = false;
    // A section reader that met damaged data and went on fails a strict read.
    const bool strict = !V5BoolOption(settings, legacy_options::kRelaxedCheck, false);
    if (ok && strict && Status().Code() == eFbxInvalidFile) ok = false;
    return ok;
}

bool FbxFileReaderV5::ReadSections(FbxScene& scene, FbxFieldFile& file) {
    const auto step = [this](const char* name) { mStepTrace.Append(name); };
    const FbxIOSettings* settings = GetIOSettings();
    const bool early = file.IsEarlyLayout();

    step("Definitions");
    FbxObjectTypeList types;
    ReadDefinitions(&scene, types);
    step("CameraSwitcher");
    FbxV5ReadCameraSwitcherSection(file, scene);
    file.RewindReadBlock();
    bool ok = true;
    if (early) {
        step("Models");
        ok = FbxV5ReadModels(*this, &scene);
    } else {
        step("Objects");
        ok = ReadObjectsSection(&scene, types);
    }
    // Links to the file's scene object reach the scene's own root.
    if (scene.GetRootNode()) {
        ForgetObjectName("Model::Scene");
        RecordObjectName("Model::Scene", scene.GetRootNode());
    }
    if (!ok) return false;

    step("NodeRelations");
    if (!ResolveNodeRelations(scene.GetRootNode())) return false;
    if (!early) {
        step("ProducerCameras");
        TakeProducerCameraNodes(scene, false);
    }
    step("CameraBackgrounds");
    FbxV5LinkCameraBackgroundTextures(scene, mCameraBackgroundTable);
    step("MergeEqualTextures");
    FbxV5MergeEqualTextures(*this, scene);
    step("MergeEqualMaterials");
    FbxV5MergeEqualMaterials(*this, scene);

    if (V5BoolOption(settings, kV5OptionTexture, true)) {
        step("Media");
        FbxV5ReadMedia(*this, scene);
    }
    // The early layout's "CHARACTER" sections; nothing for the later one.
    FbxV5ReadCharacterSections(*this, scene);
    FbxV5ReadSceneGenericPersistence(*this, scene);
    if (V5BoolOption(settings, kV5OptionGobo, true)) {
        step("Gobos");
        FbxV5ReadGoboManager(file, scene);
    }
    if (V5BoolOption(settings, kV5OptionGlobalSettings, true)) {
        step("GlobalSettings");
        // The early layout keeps them in the current block, without "Version5".
        if (early) {
            FbxV5ReadEarlySettings(file, scene);
        } else {
            FbxV5ReadVersion5Block(file, scene);
        }
    }
    if (!early) {
        step("Connections");
        ReadConnections();
    }
    FbxOwningArray<FbxTakeRecord>* takes = GetTakeInfoArray();
    if (V5BoolOption(settings, kV5OptionAnimation, true) && takes && takes->Count() > 0) {
        step("Takes");
        if (!FbxV5ReadTakes(*this, &scene)) return false;
    }

    if (!V5BoolOption(settings, legacy_options::kRelaxedCheck, false)) {
        step("Validate");
        FbxSceneValidator validator(&scene, &Status(), nullptr);
        if (!validator.Validate(FbxSceneValidator::eCycles, false)) return false;
        validator.Validate(FbxSceneValidator::eReaderObjectChecks, true);
        validator.CheckMaterialIndices();
    }
    FixScene(scene, early);
    return true;
}

void FbxFileReaderV5::FixScene(FbxScene& scene, bool earlyLayout) {
    const auto step = [this](const char* name) { mStepTrace.Append(name); };
    if (!earlyLayout) {
        step("MaterialLayerReferences");
        scene.ResolveMaterialLayerReferences();
        step("TextureLayerIndices");
        scene.ResolveTextureLayerReferences();
        step("SkeletonInheritTypes");
        scene.FixSkeletonInheritTypes(scene.GetRootNode());
    }
    step("TextureLayers");
    FbxTextureLayerConverter(&GetManager()).ConvertScene(&scene);
    step("CameraSwitcherIndexes");
    FbxV5ConvertCameraSwitcherIndexes(scene);
    step("NameCodec");
    FbxNameCodecV5().DecodeScene(&scene);
    step("LightAngles");
    FbxMoveLegacyLightAngles(scene);
    step("Characters");
    FbxUpgradeSceneCharacters(scene, FbxCharacterVersionOrigin::eUnstored);
    step("ConstraintLinks");
    FbxReverseConstrainedObjectLinks(scene);
    step("ProducerCameraNodes");
    FbxPlaceProducerCameraNodes(scene);
}

}  // namespace vuvuvu
