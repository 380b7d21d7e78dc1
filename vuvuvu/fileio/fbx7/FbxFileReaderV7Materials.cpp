// Materials, file textures and layered textures of an FBX 7 file, and the passes
// after the read that concern them. Material names and texture file names are what
// the converter takes from here.

#include <algorithm>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxFilesBeside.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyRecordReads.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// Turns the record at the file cursor into a material, a file texture or a layered texture, and
// adjusts layered textures once a scene is filled. Materials are built in a fixed order: choose
// the class, apply template values, read the file's own properties over them, then convert old
// colour properties. Texture reading sets names first, because the search for the image beside the
// file works on the texture. The readers share the field file, manager, templates and status held
// in the reader's private state. The layer alpha pass needs textures already connected to their
// layered texture.
constexpr int32_t kLegacyColourVersion = 102;

// Case does not matter, so "phong" and "PHONG" both choose the Phong class.
bool SameWord(const FbxCharString& text, const char* word) {
    return text.CompareIgnoringCase(word) == 0;
}

// A material of the class, or null when the class makes no material.
FbxSurfaceMaterial* MaterialOfClass(FbxObjectManager& manager, FbxClassHandle materialClass,
                                    const char* name) {
    FbxObject* object = manager.CreateObjectOfClass(materialClass, name);
    if (object && object->IsA(FbxSurfaceMaterial::ClassId)) return static_cast<FbxSurfaceMaterial*>(object);
    // An object of some other class was already created through the manager, so it is destroyed
    // here and not left behind.
    if (object) FbxObject::Destroy(object);
    return nullptr;
}

int32_t AlphaSourceFromName(const char* name) {
    const FbxCharString text(name);
    if (text.EqualsText("RGB_Intensity")) return 1;
    if (text.EqualsText("Alpha_Black")) return 2;
    // Names that are not recognised, the empty one included, give 0.
    return 0;
}

// Numbers of a record stored as one array or as plain values; both forms occur.
void ReadIntList(FbxFieldFile& file, FbxDynArray<int32_t>& out) {
    // Only one of the two forms is read. An array with no values falls through to the plain path.
    if (file.ArrayValueCount() > 0) {
        int32_t count = 0;
        const int32_t* values = file.ReadIntArrayValue(count);
        if (out.Resize(count)) std::copy_n(values, count, out.Data());
        return;
    }
    const int32_t count = file.ValueCount();
    if (!out.Resize(count)) return;
    // Each call takes the next value from the cursor, so the loop must run in order and exactly
    // once per stored value.
    for (int32_t i = 0; i < count; ++i) out[i] = ReadStoredInt32(file);
}

// The counterpart of ReadIntList for doubles, with the same choice between the array form and
// plain values.
void ReadDoubleList(FbxFieldFile& file, FbxDynArray<double>& out) {
    if (file.ArrayValueCount() > 0) {
        int32_t count = 0;
        const double* values = file.ReadDoubleArrayValue(count);
        if (out.Resize(count)) std::copy_n(values, count, out.Data());
        return;
    }
    const int32_t count = file.ValueCount();
    if (!out.Resize(count)) return;
    for (int32_t i = 0; i < count; ++i) out[i] = ReadStoredNumber(file);
}

}  // namespace

FbxSurfaceMaterial* FbxFileReaderV7::ReadSurfaceMaterial(const FbxCharString& name,
                                                         const FbxCharString& subtype,
                                                         FbxObject* referenced) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    FbxObjectManager& manager = *state.manager;
    // A material without a version counts as 100 and so goes through the legacy conversion below.
    const int32_t version = ReadStoredIntField(file, "Version", 100);
    // The object's subtype wins over the "ShadingModel" field, and with neither present the
    // material is treated as Phong.
    const FbxCharString shadingModel(subtype.IsEmpty() ? file.ReadStringField("ShadingModel", "Phong")
                                                       : subtype.Text());
    FbxSurfaceMaterial* material = nullptr;
    // With a referenced object the templates are handed to the creating call, so this branch does
    // not apply one itself.
    if (referenced) {
        material =
            CreateOrReuseReadObject<FbxSurfaceMaterial>(manager, name.Text(), referenced, state.templates);
    } else {
        // The order decides. If this class is registered it is used for every material whatever
        // its shading model; the built-in models come next, then a class named like the model.
        if (const FbxClassHandle custom =
                FbxObjectManager::FindClassByName("VAZUSurfaceMaterialDefinition")) {
            material = MaterialOfClass(manager, custom, name.Text());
        } else if (SameWord(shadingModel, "Phong") || SameWord(shadingModel, "Blinn")) {
            // Blinn has no class of its own here and becomes a Phong material.
            material = FbxSurfacePhong::Create(&manager, name.Text());
        } else if (SameWord(shadingModel, "Lambert")) {
            material = FbxSurfaceLambert::Create(&manager, name.Text());
        } else if (const FbxClassHandle named = FbxObjectManager::FindClassByName(shadingModel.Text())) {
            material = MaterialOfClass(manager, named, name.Text());
        } else if ((material = FbxSurfaceMaterial::Create(&manager, name.Text()))) {
            // A model that matches no class gets the base material, which keeps the model's name
            // as a property so that it is not lost.
            material->ShadingModel().SetValueTyped(&shadingModel, FbxValueType::String, true);
        }
        // The file leaves out what its templates hold, like for every other object.
        state.templates.ApplyTemplate(material);
    }
    if (!material) return nullptr;
    const bool multiLayer = ReadStoredIntField(file, "MultiLayer", 0) != 0;
    material->MultiLayer().SetValueTyped(&multiLayer, FbxValueType::Bool, true);
    // Follows the template, so values stored in the file replace the template's defaults and not
    // the other way round.
    ReadObjectProperties(*material);
    // Needs the properties just read. Versions 100 and 101 are converted and 102 is not; materials
    // that are not Lambert or derived from it are left alone.
    if (version < kLegacyColourVersion && material->IsA(FbxSurfaceLambert::ClassId))
        ConvertLegacyMaterialProperties(*material);
    return material;
}

// Fields missing from the record leave the texture's present setting in place, except the two file
// names, which are assigned in any case. The result is true whichever fields were found.
bool FbxFileReaderV7::ReadFileTexture(FbxFileTexture& texture) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    if (file.OpenReadField("TextureName")) {
        texture.SetCurrentName(RemoveNameSpacePrefix(file.ReadStringValue()));
        file.CloseReadField();
    }
    texture.AssignFileName(file.ReadStringField("FileName"));
    texture.AssignRelativeFileName(file.ReadStringField("RelativeFilename"));
    // Must come after both file names are assigned, since it is given the texture to work on. The
    // option for extracting embedded data is passed along.
    FbxFindTextureBesideFile(file, texture, state.options[eExtractEmbeddedData]);
    if (file.OpenReadField("Media")) {
        texture.AssignMediaName(RemoveNameSpacePrefix(file.ReadStringValue()));
        file.CloseReadField();
    }
    ReadObjectProperties(texture);
    double pair[2];
    if (file.OpenReadField("ModelUVTranslation")) {
        // The two numbers are read in separate statements because C++ does not fix the order in
        // which call arguments are evaluated; read inside the call, u and v could change places.
        pair[0] = ReadStoredNumber(file);
        pair[1] = ReadStoredNumber(file);
        texture.SetModelUVTranslation(FbxVec2d(pair[0], pair[1]));
        file.CloseReadField();
    }
    if (file.OpenReadField("ModelUVScaling")) {
        pair[0] = ReadStoredNumber(file);
        pair[1] = ReadStoredNumber(file);
        texture.SetModelUVScaling(FbxVec2d(pair[0], pair[1]));
        file.CloseReadField();
    }
    if (file.OpenReadField("Texture_Alpha_Source")) {
        texture.SetAlphaSourceMode(AlphaSourceFromName(file.ReadStringValue()));
        file.CloseReadField();
    }
    if (file.OpenReadField("Cropping")) {
        int32_t box[4];
        // Stored values 10, 20, 30, 40 are passed on as 10, 30, 20, 40, which the setter puts back
        // into the stored order.
        for (int32_t& value : box) value = ReadStoredInt32(file);
        // The setter stores its arguments 1, 3, 2, 4 as the values 1 to 4.
        texture.SetCroppingBox(box[0], box[2], box[1], box[3]);
        file.CloseReadField();
    }
    return true;
}

// The blend modes set the number of layers, so they are read before the alphas, which only fill
// layers that exist.
void FbxFileReaderV7::ReadLayeredTexture(FbxLayeredTexture& texture) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    ReadStoredIntField(file, "Version", 100);
    FbxDynArray<FbxLayeredTexture::LayerRecord>& layers = texture.LayerRecords();
    // Drops layers the texture already had, so none of them mix with those from the file.
    layers.Free();
    // Without "BlendModes" the texture has no layers.
    FbxDynArray<int32_t> modes;
    if (file.OpenReadField("BlendModes")) {
        ReadIntList(file, modes);
        file.CloseReadField();
    }
    if (modes.Count() > 0 && layers.Resize(modes.Count())) {
        for (int32_t i = 0; i < modes.Count(); ++i) {
            const int32_t mode = modes[i];
            // A mode outside the known range becomes eNormal, so later code can rely on a valid
            // value in each layer.
            layers[i].blendMode = mode >= 0 && mode < int32_t(FbxLayerBlendMode::eModeCount)
                                      ? mode
                                      : int32_t(FbxLayerBlendMode::eNormal);
            // Opaque until an alpha is read. With 3 modes and 2 alphas, the third layer stays at
            // 1.0.
            layers[i].alpha = 1.0;
        }
    }
    if (file.OpenReadField("Alphas")) {
        FbxDynArray<double> alphas;
        ReadDoubleList(file, alphas);
        file.CloseReadField();
        int32_t count = alphas.Count();
        // Three alphas for two layers record an error, and the first two are still used.
        if (count > layers.Count()) {
            state.status->SetCodeAndMessage(eFbxInvalidParameter,
                                            "Invalid parameter while reading layered texture Alphas");
            count = layers.Count();
        }
        // Alphas are held to the range 0 to 1: 1.5 becomes 1.0 and -0.2 becomes 0.0.
        for (int32_t i = 0; i < count; ++i) layers[i].alpha = std::clamp(alphas[i], 0.0, 1.0);
    }
    ReadObjectProperties(texture);
}

void FbxFileReaderV7::FixTextureFileNames(FbxDocument*) {}

// Copies the alpha of each texture connected to a layered texture into the layer with the same
// number, replacing what ReadLayeredTexture stored there. It has to run after the connections are
// made, because it finds the textures as source objects.
void FbxFileReaderV7::FixLegacyLayeredTextures(FbxScene& scene) {
    int32_t major = 0, minor = 0, revision = 0;
    mPrivate->importer->GetFileVersion(major, minor, revision);
    if (major >= 7 && minor >= 2) return;
    const FbxPropertyRef root = scene.RootProperty();
    // The count and the lookup below use the same class filter, so t numbers layered textures only
    // and not all source objects.
    const int32_t textures = root.GetSourceObjectCount(FbxObjectFilter::ForClass(FbxLayeredTexture::ClassId));
    for (int32_t t = 0; t < textures; ++t) {
        auto* layered = static_cast<FbxLayeredTexture*>(
            root.GetSourceObject(FbxObjectFilter::ForClass(FbxLayeredTexture::ClassId), t));
        const FbxPropertyRef layeredRoot = layered->RootProperty();
        const int32_t count =
            layeredRoot.GetSourceObjectCount(FbxObjectFilter::ForClass(FbxTexture::ClassId));
        for (int32_t i = 0; i < count; ++i) {
            auto* texture = static_cast<FbxTexture*>(
                layeredRoot.GetSourceObject(FbxObjectFilter::ForClass(FbxTexture::ClassId), i));
            // Texture i belongs to layer i by its order among the connected textures, so that
            // order carries meaning and must not change before this pass.
            layered->SetLayerAlpha(i, texture->TextureAlpha().GetDouble());
        }
    }
}

}  // namespace vuvuvu
