// The FBX 6 document read: the sections in their fixed order (document name,
// references, Definitions, Objects, connections), the validation of strict reads and
// the scene-wide repairs that turn FBX 6 conventions into the current data model. The
// steps are traced by name so the order can be checked.

#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxNumericLocale.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImportEvents.h"
#include "vuvuvu/fileio/FbxNameCodecs.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/FbxSourcesOfClass.h"
#include "vuvuvu/fileio/FbxTextureLayerConverter.h"
#include "vuvuvu/fileio/FbxTrimNurbsRepair.h"
#include "vuvuvu/fileio/legacy/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/FbxLegacyAttributeSections.h"
#include "vuvuvu/fileio/legacy/FbxLegacyConstraintSections.h"
#include "vuvuvu/fileio/legacy/FbxLegacyDeformerSections.h"
#include "vuvuvu/fileio/legacy/FbxLegacyGlobalSettings.h"
#include "vuvuvu/fileio/legacy/FbxLegacyMaterialSections.h"
#include "vuvuvu/fileio/legacy/FbxLegacyNodeAttributeSources.h"
#include "vuvuvu/fileio/legacy/FbxLegacyPostRead.h"
#include "vuvuvu/fileio/legacy/FbxLegacySceneFixes.h"
#include "vuvuvu/fileio/legacy/FbxLegacyTakes.h"
#include "vuvuvu/fileio/records/FbxDocumentReadSupport.h"
#include "vuvuvu/fileio/records/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/FbxReferenceTable.h"
#include "vuvuvu/fileio/records/FbxRiggingRecordReads.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu {
namespace {

constexpr char kOptionPrefix[] = "Import|AdvOptGrp|FileFormat|Fbx|";
constexpr char kOptionTexture[] = "Import|AdvOptGrp|FileFormat|Fbx|Texture";
constexpr char kOptionGlobalSettings[] = "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings";
constexpr char kOptionAnimation[] = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
constexpr char kOptionKeepProducer[] = "Import|AdvOptGrp|FileFormat|Fbx|KeepProducerCamSrcObj";
constexpr char kOptionExtractFolder[] = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

// The switches of FbxFileReaderV6::ReadOptionIndex, in its order.
constexpr const char* kReadOptionNames[] = {"Shape",
                                            "LayerElementNormal",
                                            "LayerElementBinormal",
                                            "LayerElementTangent",
                                            "LayerElementVertexColor",
                                            "LayerElementPolygroup",
                                            "LayerElementSmoothing",
                                            "LayerElementUserData",
                                            "LayerElementVisibility",
                                            "LayerElementEdgeCrease",
                                            "LayerElementVertexCrease",
                                            "LayerElementHole",
                                            "Link",
                                            "Constraint",
                                            "ExtractEmbeddedData"};
static_assert(sizeof(kReadOptionNames) / sizeof(kReadOptionNames[0]) == FbxFileReaderV6::eReadOptionCount);

bool BoolOption(const FbxIOSettings* settings, const char* path, bool fallback) {
    return settings ? settings->GetBoolOption(path, fallback) : fallback;
}

}  // namespace

bool FbxFileReaderV6::Read(FbxDocument* document) {
    if (!document) {
        Status().SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    FbxScene* scene = FbxScene::AsScene(document);
    if (scene) NotifyPluginsPreImport(scene);
    const bool ok = ReadDocument(document, nullptr);
    if (scene) NotifyPluginsPostImport(scene);
    return ok;
}

void FbxFileReaderV6::LoadReadOptions() {
    const FbxIOSettings* settings = GetIOSettings();
    for (int32_t i = 0; i < eReadOptionCount; ++i) {
        FbxCharString path(kOptionPrefix);
        path += kReadOptionNames[i];
        mOptions[i] = BoolOption(settings, path.Text(), true);
    }
    mStrict = !BoolOption(settings, legacy_options::kRelaxedCheck, false);
}

void FbxFileReaderV6::AdvanceConnectionProgress() {
    if (mProgress && !mObjectPhase) mProgress->Advance(1.0f, "");
}

bool FbxFileReaderV6::ReadDocument(FbxDocument* document, FbxFieldFile* explicitFile) {
    mStepTrace.Resize(0);
    FbxResetLastLegacyCamera();
    if (!document) {
        Status().SetCodeAndMessage(eFbxUnknownError, "Invalid document handle");
        return false;
    }
    // Numbers in texts read with a point whatever locale the caller's thread runs in;
    // the thread's own comes back on every path out.
    const FbxThreadNumericLocale classic;
    FbxScene* scene = FbxScene::AsScene(document);
    LoadReadOptions();
    FbxEventPreImport preImport(document);  // no listener list takes it yet
    (void)preImport;
    mTemplates.Clear();
    ClearObjectNames();
    ClearCycleRefused();

    // An explicit field file is read for the call only.
    const FbxReaderFieldFile::LendScope lent = LendFieldFile(explicitFile);
    FbxFieldFile* file = GetFieldFile();
    const FbxFieldFileScope scope(file, GetManager().GetRefPathRegistry());
    const FbxIOSettings* settings = GetIOSettings();

    bool ok = PrepareDocumentFile(file, explicitFile != nullptr, CorruptFileWording::eQuotedNameAfterColon);
    if (scene) {
        scene->Clear();
        ClearNodeTable();
        mValidator = FbxMakeOwned<FbxSceneValidator>(scene, &Status(), nullptr);
    }
    if (ok) ok = ReadSections(document, scene, *file);

    // The tail, whatever happened since the document was known.
    if (file) {
        const FbxCharString extractFolder =
            settings ? settings->GetStringOption(kOptionExtractFolder, "") : FbxCharString();
        const FbxCharString folder =
            file->MediaFolder(false, extractFolder.IsEmpty() ? nullptr : extractFolder.Text());
        if (!folder.IsEmpty()) {
            if (!document->GetInfo()) document->SetInfo(FbxDocumentInfo::Create(&GetManager(), ""));
            document->GetInfo()->DocumentEmbeddedUrl().SetValueTyped(&folder, FbxValueType::String, false);
        }
    }
    if (ok) {
        mStepTrace.Append("StripDocumentNamePrefix");
        FbxStripDocumentNamePrefix(document);
        FbxEventPostImport postImport(document);  // no listener list takes it yet
        (void)postImport;
    }
    // Arrays past the file's decode budget were left out, whatever the read did then.
    if (ok && file && !file->CheckDecodeBudget()) ok = false;
    // A section reader that met damaged data and went on fails a strict read.
    if (ok && mStrict && Status().Code() == eFbxInvalidFile) ok = false;
    return ok;
}

bool FbxFileReaderV6::ReadSections(FbxDocument* document, FbxScene* scene, FbxFieldFile& file) {
    mStepTrace.Append("DocumentName");
    FbxCharString name;
    ReadDocumentName(document, name);
    document->SetName(name.Text());
    document->SetCurrentName(name.Text());

    mStepTrace.Append("References");
    FbxReferenceTable references;
    ReadReferences(document, references);
    ResolveReferences(document, references);
    if (!references.AllResolved())
        Status().SetCodeAndMessage(eFbxUnknownError, "Unresolved external references");

    mStepTrace.Append("Definitions");
    FbxObjectTypeList types;
    ReadDefinitions(document, types);
    file.RewindReadBlock();
    if (mProgress) mProgress->SetTotal(mProgress->GetTotal() * 1.15f);
    mStepTrace.Append("Objects");
    SetObjectPhase(false);
    bool ok = ReadObjectsSection(document, types, &references);
    SetObjectPhase(true);
    // Links to the file's scene object reach the scene's own root.
    if (scene && scene->GetRootNode()) {
        ForgetObjectName("Model::Scene");
        RecordObjectName("Model::Scene", scene->GetRootNode());
    }
    if (!ok) return false;
    if (BoolOption(GetIOSettings(), kOptionTexture, true)) FbxV6FixTextureFileNames(file, *document);
    if (scene && BoolOption(GetIOSettings(), kOptionGlobalSettings, true))
        FbxReadLegacyVersion5Block(file, *scene);

    mStepTrace.Append("Connections");
    SetObjectPhase(false);
    ReadConnectionsSection(document, true);
    SetObjectPhase(true);
    if (CycleRefused() && mStrict) {
        Status().SetCodeAndMessage(eFbxMalformedScene, "Cycle(s) detected in the scene graph");
        return false;
    }
    if (BoolOption(GetIOSettings(), kOptionAnimation, true) && GetTakeInfoArray()->Count() > 0) {
        mStepTrace.Append("Takes");
        if (!FbxV6ReadTakes(*this, document)) return false;
    }
    if (scene && mStrict) {
        mStepTrace.Append("Validate");
        if (!mValidator->Validate(FbxSceneValidator::eCycles, false)) return false;
        mValidator->Validate(FbxSceneValidator::eReaderObjectChecks, true);
        mValidator->CheckMaterialIndices();
    }
    if (scene) FixScene(*scene);
    return true;
}

void FbxFileReaderV6::ResolveReferences(FbxDocument* document, FbxReferenceTable& table) {
    FbxResolveReferencesInManager(GetManager(), document, table);
}

void FbxFileReaderV6::FixScene(FbxScene& scene) {
    const auto step = [this](const char* name) { mStepTrace.Append(name); };
    // Before the producer cameras: a camera node answers its camera only then.
    step("DefaultAttributes");
    FbxDefaultAttributeIndices(scene);
    step("ProducerCameras");
    TakeProducerCameraNodes(scene, BoolOption(GetIOSettings(), kOptionKeepProducer, false));
    step("MaterialLayerIndices");
    scene.ResolveMaterialIndexReferences();
    step("TextureLayerIndices");
    scene.ResolveTextureLayerReferences();
    step("SkeletonInheritTypes");
    scene.FixSkeletonInheritTypes(scene.GetRootNode());
    step("LegacyAnimation");
    FbxV6ConvertLegacyAnimation(scene);
    step("TrimNurbsSurfaces");
    FixTrimNurbsSurfaces(scene);
    step("NodeAttributeSources");
    FbxV6FixNodeAttributeSources(scene);
    step("LegacyDeformers");
    ConvertLegacyDeformers(scene);
    step("TextureLayers");
    FbxTextureLayerConverter(&GetManager()).ConvertScene(&scene);
    step("LayeredTextureAlphas");
    FixLayeredTextureAlphas(scene);
    step("NameCodec");
    FbxNameCodecV6().DecodeScene(&scene);
    step("LightAngles");
    FbxMoveLegacyLightAngles(scene);
    step("Characters");
    FbxUpgradeSceneCharacters(scene, FbxCharacterVersionOrigin::eUnstored);
    step("ConstraintLinks");
    FbxReverseConstrainedObjectLinks(scene);
    step("ProducerCameraPositions");
    FbxPlaceProducerCameraNodes(scene);
}

}  // namespace vuvuvu
