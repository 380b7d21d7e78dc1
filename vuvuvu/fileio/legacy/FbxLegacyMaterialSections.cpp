// Materials and textures of FBX 6 and FBX 5 files. Older files describe a material
// by plain colours and numbers; they are turned into the colour and factor properties
// the converter reads, so an old file's materials look like a new file's.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyMaterialSections.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/records/internal/FbxFilesBeside.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyRecordReads.h"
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

// Materials stored with a version below this one go through ConvertLegacyMaterialProperties after
// their properties are read. A material with no "Version" field counts as 100 and so is converted
// too.
constexpr int32_t kLegacyColourVersion = 102;
// Shininess of files before 3000 ran on a scale 1.28 times wider.
constexpr int32_t kShininessScaleVersion = 3000;
// Dividing by this brings an old value to the newer scale: 128 becomes 100, and 64 becomes 50.
constexpr double kOldShininessScale = 1.28;

// Looks only among the children of the object's root property and needs the exact name, so callers
// pass the name constants of the material classes.
FbxPropertyRef PropertyNamed(const FbxObject& object, const char* name) {
    return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
}

// The value goes in by address with a type tag beside it. The two must agree, since the pointer
// itself carries no type: a double with Number here, an FbxVec4 with Vector in SetColour.
void SetNumber(const FbxObject& object, const char* name, double value) {
    PropertyNamed(object, name).SetValueTyped(&value, FbxValueType::Number, true);
}

void SetColour(const FbxObject& object, const char* name, const double rgb[3]) {
    // Colour properties are written as four-component vectors, so the three stored channels are
    // padded with a zero.
    const FbxVec4 colour(rgb[0], rgb[1], rgb[2], 0.0);
    PropertyNamed(object, name).SetValueTyped(&colour, FbxValueType::Vector, true);
}

void SetText(const FbxPropertyRef& property, const char* text) {
    const FbxCharString value(text);
    property.SetValueTyped(&value, FbxValueType::String, true);
}

void SetMultiLayer(const FbxSurfaceMaterial& material, int32_t stored) {
    // Any non-zero number counts as true. The local is a real bool because the Bool tag below
    // describes what its address points to; the address of the int32_t would not match it.
    const bool multiLayer = stored != 0;
    material.MultiLayer().SetValueTyped(&multiLayer, FbxValueType::Bool, true);
}

// Takes over an object that has just been made and hands it back only if it is some kind of
// surface material. Anything else is destroyed here, so a caller that gets null has nothing left
// to release. Null in gives null out.
FbxSurfaceMaterial* KeepMaterial(FbxObject* object) {
    if (object && object->IsA(FbxSurfaceMaterial::ClassId)) return static_cast<FbxSurfaceMaterial*>(object);
    if (object) FbxObject::Destroy(object);
    return nullptr;
}

FbxCharString LowerCase(const char* text) {
    return FbxCharString(text).LowerCaseCopy();
}

// The early-layout colours of an FBX 5 material.
void ReadEarlyMaterialBlock(FbxFieldFile& file, FbxSurfacePhong& material) {
    SetText(material.ShadingModel(), LowerCase(file.ReadStringField("ShadingModel", "phong")).Text());
    // Each row ties a stored field to the colour property it fills and to the factor that scales
    // that colour.
    static const struct {
        const char* field;
        const char* colour;
        const char* factor;
    } kColours[] = {
        {"Ambient", FbxSurfaceLambert::kAmbientColor, FbxSurfaceLambert::kAmbientFactor},
        {"Diffuse", FbxSurfaceLambert::kDiffuseColor, FbxSurfaceLambert::kDiffuseFactor},
        {"Specular", FbxSurfacePhong::kSpecularColor, FbxSurfacePhong::kSpecularFactor},
        {"Emissive", FbxSurfaceLambert::kEmissiveColor, FbxSurfaceLambert::kEmissiveFactor},
    };
    for (const auto& row : kColours) {
        // An absent field leaves both the colour and its factor as the new material had them.
        if (!file.OpenReadField(row.field)) continue;
        double rgb[3];
        LegacyReadDoubles(file, rgb, 3);
        file.CloseReadField();
        SetColour(material, row.colour, rgb);
        // Old files store the finished colour with no separate strength, so the factor is set to 1
        // and the colour counts in full.
        SetNumber(material, row.factor, 1.0);
    }
    if (file.OpenReadField("Shininess")) {
        double shininess = ReadStoredNumber(file);
        file.CloseReadField();
        // Only the shininess depends on the section version; the other fields of the block are
        // read the same way for every version.
        if (file.CurrentSectionVersion() < kShininessScaleVersion) shininess /= kOldShininessScale;
        SetNumber(material, FbxSurfacePhong::kShininessExponent, shininess);
    }
    if (file.OpenReadField("Reflectivity")) {
        const double reflectivity = ReadStoredNumber(file);
        file.CloseReadField();
        const double white[3] = {1.0, 1.0, 1.0};
        // The old format has one number for reflection. It becomes the factor, and the colour is
        // set to white so that the product of the two is that number in every channel.
        SetNumber(material, FbxSurfacePhong::kReflectionFactor, reflectivity);
        SetColour(material, FbxSurfacePhong::kReflectionColor, white);
    }
    if (file.OpenReadField("Alpha")) {
        const double alpha = ReadStoredNumber(file);
        file.CloseReadField();
        const double white[3] = {1.0, 1.0, 1.0};
        SetColour(material, FbxSurfaceLambert::kTransparentColor, white);
        // Alpha measures opacity while the factor measures transparency, hence the reversal: a
        // stored alpha of 0.25 gives a factor of 0.75, and an alpha of 1 gives 0, fully opaque.
        // The white colour set above applies it equally to all channels.
        SetNumber(material, FbxSurfaceLambert::kTransparencyFactor, 1.0 - alpha);
    }
}

// Matching is case-sensitive. Any other word, including an empty one, gives 0, the same code the
// FBX 5 readers use when the field is absent.
int32_t AlphaSourceFromName(const char* name) {
    if (std::strcmp(name, "RGB_Intensity") == 0) return 1;
    if (std::strcmp(name, "Alpha_Black") == 0) return 2;
    return 0;
}

// Two numbers stored second component first.
bool ReadSwappedPair(FbxFieldFile& file, const char* name, FbxVec2d& out) {
    // When the field is absent, out is left alone and the result is false, so callers must not use
    // the pair without checking.
    if (!file.OpenReadField(name)) return false;
    // The two reads are separate statements because each one moves on through the field, and C++
    // does not fix the order in which function arguments are evaluated. Stored numbers 0.5 and 2
    // end up as the pair (2, 0.5).
    const double first = ReadStoredNumber(file);
    const double second = ReadStoredNumber(file);
    file.CloseReadField();
    out = FbxVec2d(second, first);
    return true;
}

// Fields every texture form reads alike. The alpha source of FBX 5 falls back to 0
// when absent; FBX 6 keeps the texture's.
void ReadSharedTextureFields(FbxFieldFile& file, FbxTexture& texture, bool alphaSourceDefaults) {
    FbxVec2d pair;
    if (ReadSwappedPair(file, "ModelUVTranslation", pair)) texture.SetModelUVTranslation(pair);
    if (ReadSwappedPair(file, "ModelUVScaling", pair)) texture.SetModelUVScaling(pair);
    if (file.OpenReadField("Texture_Alpha_Source")) {
        // The word is turned into its code before the field is closed, so no pointer to the file's
        // text is kept past that point.
        texture.SetAlphaSourceMode(AlphaSourceFromName(file.ReadStringValue()));
        file.CloseReadField();
    } else if (alphaSourceDefaults) {
        // This writes 0 over whatever code the texture held, so it belongs only to the FBX 5
        // paths.
        texture.SetAlphaSourceMode(0);
    }
    if (file.OpenReadField("Cropping")) {
        // Traced with stored values 10, 20, 30, 40: the setter is called with (40, 30, 20, 10),
        // and C1 to C4 become 40, 20, 30, 10.
        int32_t v[4];
        for (int32_t& value : v) value = ReadStoredInt32(file);
        file.CloseReadField();
        // Stored as C1 := V4, C2 := V2, C3 := V3, C4 := V1; the setter places its
        // arguments 1, 3, 2, 4 in C1 to C4.
        texture.SetCroppingBox(v[3], v[2], v[1], v[0]);
    }
}

// Null or empty text is skipped, so a missing or blank path field does not wipe a name the texture
// already has. The setter is passed as a member pointer so that the full and relative file names
// share this check.
void AssignIfNotEmpty(const char* text, bool (FbxFileTexture::*assign)(const char*),
                      FbxFileTexture& texture) {
    if (text && *text) (texture.*assign)(text);
}

// The position in the table is the code, so the order of the words must not change. An unknown or
// missing word gives 0, which makes the first entry the default. The count is passed by hand and
// must match the table.
int32_t CodeOfWord(const char* word, const char* const* words, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(word, words[i]) == 0) return i;
    return 0;
}

void ReadEarlyTextureBlock(FbxFieldFile& file, FbxFileTexture& texture) {
    // An absent "Media" field still assigns a name here, made from the empty default, whereas the
    // FBX 6 reader assigns one only when the field exists.
    texture.AssignMediaName(RemoveNameSpacePrefix(file.ReadStringField("Media", "")));
    // Scratch space shared by the three fields below; translation and scaling fill and use just
    // the first two entries.
    double values[3];
    if (file.OpenReadField("Translation")) {
        LegacyReadDoubles(file, values, 2);
        file.CloseReadField();
        texture.SetTranslationUV(values[0], values[1]);
    }
    if (file.OpenReadField("Rotation")) {
        LegacyReadDoubles(file, values, 3);
        file.CloseReadField();
        texture.SetRotationUVW(values[0], values[1], values[2]);
    }
    if (file.OpenReadField("Scaling")) {
        LegacyReadDoubles(file, values, 2);
        file.CloseReadField();
        texture.SetScalingUV(values[0], values[1]);
    }
    if (file.OpenReadField("TextureAlpha")) {
        // Out-of-range values are pulled to the nearest end, so 1.5 is stored as 1 and -0.2 as 0.
        texture.SetAlphaValue(std::clamp(ReadStoredNumber(file), 0.0, 1.0));
        file.CloseReadField();
    }
    ReadSharedTextureFields(file, texture, true);
    static const char* const kMappings[] = {"None", "Planar", "Spherical", "Cylindrical",
                                            "Box",  "Face",   "UV",        "Environment"};
    // "UV" gives 6, for example, and a file without the field gets 0, the code of "None".
    texture.SetMappingTypeCode(CodeOfWord(file.ReadStringField("Texture_Mapping_Type", ""), kMappings, 8));
    static const char* const kAxes[] = {"X", "Y", "Z"};
    texture.SetPlanarNormalCode(
        CodeOfWord(file.ReadStringField("Texture_Planar_Mapping_Normal", ""), kAxes, 3));
    texture.SetUVSwapped(ReadStoredIntField(file, "SwapUV", 0) != 0);
    texture.SetMaterialUseCode(ReadStoredIntField(file, "MaterialMode", 0));
    // These words must stay spelled as the files spell them, since they are compared exactly.
    static const char* const kUses[] = {
        "Standard", "ShadowMap", "LightMap", "SphericalReflexionMap", "SphereReflexionMap", "BumpNormalMap"};
    texture.SetTextureUseCode(CodeOfWord(file.ReadStringField("TextureUse", ""), kUses, 6));
    const int32_t wrapV = ReadStoredIntField(file, "WrapV", 0);
    const int32_t wrapU = ReadStoredIntField(file, "WrapU", 0);
    // The setter takes U first, although V is read first. The fields are found by name, so the
    // order of the two reads does not decide which is which.
    texture.SetWrapModes(wrapU, wrapV);
    texture.SetBlendModeCode(ReadStoredIntField(file, "BlendMode", 0));
}

}  // namespace

// Makes the material itself and returns it, or null when creation fails. An instance to clone
// comes first, then the registered custom class, and only then does the shading model choose the
// class.
FbxSurfaceMaterial* ReadLegacyMaterialV6(const FbxLegacySectionContext& context, const char* name,
                                         const FbxCharString& subtype, FbxObject* instance) {
    FbxFieldFile& file = context.file;
    const int32_t version = ReadStoredIntField(file, "Version", 100);
    // The subtype given by the caller wins. Only when it is empty is the "ShadingModel" field
    // consulted, with Phong as the fallback.
    const FbxCharString model(subtype.CompareIgnoringCase("") == 0
                                  ? file.ReadStringField("ShadingModel", "Phong")
                                  : subtype.Text());
    FbxSurfaceMaterial* material = nullptr;
    if (instance) {
        // Duplicate returns a plain object, so KeepMaterial checks the kind and destroys a clone
        // that is not a material.
        material = KeepMaterial(
            instance->Duplicate(FbxObject::CloneType::eFromInstance, context.container, nullptr));
        if (!material) return nullptr;
        material->SetCurrentName(name);
    } else if (const FbxClassHandle custom =
                   FbxObjectManager::FindClassByName("VAZUSurfaceMaterialDefinition")) {
        // Once this class is registered, it is used whatever the shading model says. If creating
        // it fails, the result is null; there is no fall back to the classes below.
        material = KeepMaterial(context.manager.CreateObjectOfClass(custom, name, context.container));
    } else if (model.CompareIgnoringCase("Phong") == 0 || model.CompareIgnoringCase("Blinn") == 0) {
        // Blinn shares the Phong class, and its own name is not written to the material here.
        material = context.Create<FbxSurfacePhong>(name);
    } else if (model.CompareIgnoringCase("Lambert") == 0) {
        material = context.Create<FbxSurfaceLambert>(name);
    } else if ((material = context.Create<FbxSurfaceMaterial>(name))) {
        // No class stands for this model, so its name is kept as text on a plain surface material;
        // otherwise it would be lost.
        SetText(material->ShadingModel(), model.Text());
    }
    if (!material) return nullptr;
    SetMultiLayer(*material, ReadStoredIntField(file, "MultiLayer", 0));
    context.ReadProperties(*material);
    // Must follow ReadProperties, because the conversion works on the values just read. Phong
    // materials pass the test as well, since their class derives from Lambert; plain surface
    // materials are left as read.
    if (version < kLegacyColourVersion && material->IsA(FbxSurfaceLambert::ClassId))
        ConvertLegacyMaterialProperties(*material);
    return material;
}

// Fills a material the caller already made. In the early layout the name is the field's own value
// and the rest lies in a nested block; otherwise the values come from fields and a property list.
bool ReadLegacyMaterialV5(const FbxLegacySectionContext& context, FbxSurfacePhong& material) {
    FbxFieldFile& file = context.file;
    if (file.IsEarlyLayout()) {
        material.SetCurrentName(RemoveNameSpacePrefix(file.ReadStringValue()));
        // A material without a block is still valid: it gets its name and keeps its other values.
        if (!file.EnterReadBlock()) return true;
        ReadEarlyMaterialBlock(file, material);
        file.LeaveReadBlock();
        return true;
    }
    ReadStoredIntField(file, "Version", 100);
    SetText(material.ShadingModel(), LowerCase(file.ReadStringField("ShadingModel", "phong")).Text());
    SetMultiLayer(material, ReadStoredIntField(file, "MultiLayer", 0));
    context.ReadProperties(material);
    return true;
}

bool ReadLegacyFileTextureV6(const FbxLegacySectionContext& context, FbxFileTexture& texture) {
    FbxFieldFile& file = context.file;
    // Without this field the texture keeps the name it came with; the FBX 5 reader sets the name
    // in either case.
    if (file.OpenReadField("TextureName")) {
        texture.SetCurrentName(RemoveNameSpacePrefix(file.ReadStringValue()));
        file.CloseReadField();
    }
    AssignIfNotEmpty(file.ReadStringField("FileName", ""), &FbxFileTexture::AssignFileName, texture);
    AssignIfNotEmpty(file.ReadStringField("RelativeFilename", ""), &FbxFileTexture::AssignRelativeFileName,
                     texture);
    // Comes after both path fields, so the search is given a texture that already carries its
    // stored names.
    FbxFindTextureBesideFile(file, texture, context.options[FbxReadSwitches::eExtractEmbeddedData]);
    if (file.OpenReadField("Media")) {
        texture.AssignMediaName(RemoveNameSpacePrefix(file.ReadStringValue()));
        file.CloseReadField();
    }
    context.ReadProperties(texture);
    // Runs after the properties, so where a shared field is present its value is the one that
    // stays. Passing false leaves the alpha source alone when its field is absent.
    ReadSharedTextureFields(file, texture, false);
    return true;
}

bool ReadLegacyLayeredTextureV6(const FbxLegacySectionContext& context, FbxLayeredTexture& texture) {
    FbxFieldFile& file = context.file;
    ReadStoredIntField(file, "Version", 100);
    FbxDynArray<FbxLayeredTexture::LayerRecord>& layers = texture.LayerRecords();
    // Without "BlendModes" the texture has no layers.
    layers.Free();
    if (file.OpenReadField("BlendModes")) {
        const int32_t count = LegacyNumberCount(file);
        FbxDynArray<int32_t> modes;
        // Both arrays must reach the full count before anything is read, since the loop below
        // indexes them side by side.
        if (count > 0 && modes.Resize(count) && layers.Resize(count)) {
            LegacyReadInts(file, modes.Data(), count);
            for (int32_t i = 0; i < count; ++i) {
                const int32_t mode = modes[i];
                // Codes outside 0 to 30 become Normal: a stored 30 is kept, while 31 or -1 is
                // replaced.
                layers[i].blendMode = mode >= 0 && mode <= 30 ? mode : int32_t(FbxLayerBlendMode::eNormal);
                // Layers start fully opaque. FixLayeredTextureAlphas later puts in the alpha of
                // the texture connected at the same position.
                layers[i].alpha = 1.0;
            }
        }
        file.CloseReadField();
    }
    // Unlike the other texture readers here, this one passes on the result of the property read.
    return context.ReadProperties(texture);
}

bool ReadLegacyTextureV5(const FbxLegacySectionContext& context, FbxFileTexture& texture) {
    FbxFieldFile& file = context.file;
    if (file.IsEarlyLayout()) {
        texture.SetCurrentName(RemoveNameSpacePrefix(file.ReadStringValue()));
        if (!file.EnterReadBlock()) return true;
        ReadEarlyTextureBlock(file, texture);
        file.LeaveReadBlock();
        return true;
    }
    texture.SetCurrentName(RemoveNameSpacePrefix(file.ReadStringField("TextureName", "")));
    AssignIfNotEmpty(file.ReadStringField("FileName", ""), &FbxFileTexture::AssignFileName, texture);
    AssignIfNotEmpty(file.ReadStringField("RelativeFilename", ""), &FbxFileTexture::AssignRelativeFileName,
                     texture);
    texture.AssignMediaName(RemoveNameSpacePrefix(file.ReadStringField("Media", "")));
    context.ReadProperties(texture);
    // Passing true makes an absent alpha source 0, as in the early block.
    ReadSharedTextureFields(file, texture, true);
    return true;
}

// Codes start at 1, so a word's code is its position plus one: "Add" gives 1 and "Overlay" gives
// 30. Adding or moving an entry shifts every code after it.
int32_t LegacyBlendModeFromNameV6(const char* name) {
    static const char* const kNames[] = {
        "Add",          "Modulate",   "Modulate2",   "Over",       "Normal",      "Dissolve",   "Darken",
        "Colorburn",    "Linearburn", "Darkercolor", "Lighten",    "Screen\t",    "Colordodge", "Lineardodge",
        "Lightercolor", "Softlight",  "Hardlight\t", "Vividlight", "Linearlight", "Pinlight",   "Hardmix",
        "Difference",   "Exclusion",  "Subtract",    "Divide",     "Hue",         "Saturation", "Color",
        "Luminosity",   "Overlay",    "MaxBlend"};
    for (int32_t i = 0; i < int32_t(sizeof(kNames) / sizeof(kNames[0])); ++i)
        if (std::strcmp(name, kNames[i]) == 0) return i + 1;
    // The code of "Normal", used for unknown words.
    return 5;
}

int32_t LegacyBlendModeFromNameV5(const char* name) {
    static const char* const kNames[] = {"Add", "Modulate", "Modulate2", "Over"};
    for (int32_t i = 0; i < 4; ++i)
        if (std::strcmp(name, kNames[i]) == 0) return i + 1;
    // The four words above have the same codes as in FBX 6, and "MaxBlend" is handled apart so
    // that it also gets its FBX 6 code, 31. Unknown words give 0 here rather than Normal.
    return std::strcmp(name, "MaxBlend") == 0 ? 31 : 0;
}

// Copies each connected texture's alpha into the layer with the same index. It must run after the
// textures are connected to their layered texture and their alphas are read, because both are
// looked up here.
void FixLayeredTextureAlphas(FbxScene& scene) {
    const FbxPropertyRef root = scene.RootProperty();
    const auto layeredFilter = FbxObjectFilter::ForClass(FbxLayeredTexture::ClassId);
    const auto textureFilter = FbxObjectFilter::ForClass(FbxTexture::ClassId);
    for (int32_t t = 0; t < root.GetSourceObjectCount(layeredFilter); ++t) {
        // The filter lets through only objects of the class asked for, which is what makes the
        // static_cast valid; the same holds for the textures below.
        auto* layered = static_cast<FbxLayeredTexture*>(root.GetSourceObject(layeredFilter, t));
        const FbxPropertyRef layeredRoot = layered->RootProperty();
        // The count is taken again at each step: nothing here may be assumed fixed.
        for (int32_t i = 0; i < layeredRoot.GetSourceObjectCount(textureFilter); ++i) {
            auto* texture = static_cast<FbxTexture*>(layeredRoot.GetSourceObject(textureFilter, i));
            layered->SetLayerAlpha(i, texture->AlphaValue());
        }
    }
}

}  // namespace vuvuvu
