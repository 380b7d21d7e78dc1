// Materials by shading model, old colour properties, file and layered textures, blend
// names and the layered-texture alpha pass of FBX 6 and FBX 5 files.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/fileio/legacy/FbxLegacyGeometryTestSupport.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMaterialSections.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"

namespace vuvuvu::testing {
namespace {

// Takes the property by exact name from the direct children of the root property and returns its
// value as a vector, so callers can check one channel by index, such as [1] of "DiffuseColor".
FbxVec4 ColourOf(const FbxObject& object, const char* name) {
    FbxVec4 value;
    object.RootProperty()
        .FindChildByName(name, FbxNameMatch::eExact)
        .GetValueTyped(&value, FbxValueType::Vector);
    return value;
}

double NumberOf(const FbxObject& object, const char* name) {
    return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact).GetDouble();
}

// Takes the property itself rather than a name, unlike the two helpers above, because the tests
// get the shading model through its own accessor.
std::string TextOf(const FbxPropertyRef& property) {
    FbxCharString text;
    property.GetValueTyped(&text, FbxValueType::String);
    return text.Text();
}

class FbxLegacyMaterialSectionsTest : public FbxLegacyGeometryTest {
protected:
    // Enters the named "Material" record, lets the reader create the material and leaves the
    // record again, so the next call can enter another one from the same level. The checks are
    // EXPECT and not ASSERT because a fatal gtest assertion cannot be used in a function that
    // returns a value. The subtype is handed to the reader as given, and an empty one is allowed.
    FbxSurfaceMaterial* ReadMaterial(const char* name, const char* subtype) {
        EXPECT_TRUE(EnterRecord("Material", name));
        FbxSurfaceMaterial* material = ReadLegacyMaterialV6(Context(), name, FbxCharString(subtype), nullptr);
        LeaveRecord();
        return material;
    }
    // The FBX 5 early-layout record of the "Early" geometry, read as the field file has it.
    template <typename T, typename Read>
    T* ReadEarly(const char* field, int32_t n, Read read) {
        // The field file belongs to the FBX 6 reader, although the functions run on it here are
        // the FBX 5 ones; the early layout is therefore switched on by hand.
        FbxFieldFile& file = *V6().GetFieldFile();
        EXPECT_TRUE(EnterRecord("Geometry", "Early"));
        // The flag is set after the record is entered and cleared before it is left, so both of
        // those steps run under the file's own layout. It sits on the shared field file and would
        // otherwise affect later reads.
        FbxFieldReadProtocol::SetEarlyLayout(file, true);
        // The number picks one of several fields with the same name in the record: the texture
        // tests read "Texture" 0 and then "Texture" 1.
        EXPECT_TRUE(file.OpenReadFieldAt(field, n));
        // The object starts with an empty name, so a name found on it afterwards, such as "Skin",
        // must come from the read.
        T* object = T::CreateInContainer(mScene, "");
        read(Context(), *object);
        file.CloseReadField();
        FbxFieldReadProtocol::SetEarlyLayout(file, false);
        LeaveRecord();
        return object;
    }
};

TEST_F(FbxLegacyMaterialSectionsTest, ClassFollowsTheShadingModel) {
    for (const char* fixture : kGeometry6Files) {
        SCOPED_TRACE(fixture);
        // Drops the reader of the previous fixture before the next file is opened.
        mV6.reset();
        OpenObjects(fixture);
        FbxSurfaceMaterial* plain = ReadMaterial("Plain", "");
        // This is fatal because the next line dereferences the pointer.
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(plain->IsA(FbxSurfacePhong::ClassId));
        FbxSurfaceMaterial* blinn = ReadMaterial("Blinny", "");
        EXPECT_TRUE(blinn->IsA(FbxSurfacePhong::ClassId));
        // Starts as false, so a read that leaves the variable untouched fails the expectation
        // below.
        bool multiLayer = false;
        blinn->MultiLayer().GetValueTyped(&multiLayer, FbxValueType::Bool);
        EXPECT_TRUE(multiLayer);
        FbxSurfaceMaterial* toon = ReadMaterial("Toon", "");
        // An unknown shading model gives neither of the known classes, yet its name is kept as
        // text on the material.
        EXPECT_FALSE(toon->IsA(FbxSurfaceLambert::ClassId));
        EXPECT_EQ(TextOf(toon->ShadingModel()), "ToonShader");
    }
}

TEST_F(FbxLegacyMaterialSectionsTest, OldVersionsConvertTheirColours) {
    OpenObjects("geometry6_6100.fbx");
    FbxSurfaceMaterial* flat = ReadMaterial("Flat", "Lambert");
    ASSERT_TRUE(flat->IsA(FbxSurfaceLambert::ClassId));
    // In the FBX class tree a Phong material is also a Lambert, so the check above would pass for
    // both; this one tells them apart.
    EXPECT_FALSE(flat->IsA(FbxSurfacePhong::ClassId));
    EXPECT_DOUBLE_EQ(ColourOf(*flat, "DiffuseColor")[1], 0.2);
    EXPECT_DOUBLE_EQ(NumberOf(*flat, "DiffuseFactor"), 1.0);
    EXPECT_DOUBLE_EQ(NumberOf(*flat, "TransparencyFactor"), 0.75);
    // The conversion must not add specular properties to a material whose class has none.
    EXPECT_FALSE(flat->RootProperty().FindChildByName("SpecularColor", FbxNameMatch::eExact).IsValid());

    FbxSurfaceMaterial* old = ReadMaterial("Old", "");
    EXPECT_DOUBLE_EQ(ColourOf(*old, "SpecularColor")[0], 0.5);
    EXPECT_DOUBLE_EQ(NumberOf(*old, "ShininessExponent"), 40.0);  // unscaled in FBX 6
    // The legacy properties stay.
    EXPECT_TRUE(old->RootProperty().FindChildByName("Opacity", FbxNameMatch::eExact).IsValid());

    FbxSurfaceMaterial* kept = ReadMaterial("Kept", "phong");
    // The default is taken from a fresh Phong material instead of being written as a number, so
    // the test follows the class if its default changes.
    const double defaultFactor = NumberOf(*FbxSurfacePhong::Create(mManager, ""), "TransparencyFactor");
    EXPECT_DOUBLE_EQ(NumberOf(*kept, "TransparencyFactor"), defaultFactor);
}

TEST_F(FbxLegacyMaterialSectionsTest, Fbx5EarlyMaterialRescalesOldShininess) {
    struct Case {
        const char* fixture;
        double shininess;
    };
    // Of the values checked below, the shininess is the one that differs between the two files: 64
    // for the first and 50 for the second.
    for (const Case& c : {Case{"geometry6_6100.fbx", 64.0}, Case{"material5_2000.fbx", 50.0}}) {
        SCOPED_TRACE(c.fixture);
        mV6.reset();
        OpenObjects(c.fixture);
        // The class is fixed by the template argument here, not chosen by the reader as in
        // ReadMaterial, so the shading model text has no say in it.
        auto* material = ReadEarly<FbxSurfacePhong>("Material", 0, ReadLegacyMaterialV5);
        EXPECT_STREQ(material->GetName(), "Skin");
        EXPECT_EQ(TextOf(material->ShadingModel()), "lambert");  // still a Phong
        EXPECT_DOUBLE_EQ(ColourOf(*material, "DiffuseColor")[2], 1.0);
        EXPECT_DOUBLE_EQ(NumberOf(*material, "ShininessExponent"), c.shininess);
        EXPECT_DOUBLE_EQ(NumberOf(*material, "ReflectionFactor"), 0.5);
        EXPECT_DOUBLE_EQ(NumberOf(*material, "TransparencyFactor"), 0.75);
        EXPECT_DOUBLE_EQ(ColourOf(*material, "TransparentColor")[0], 1.0);
    }
}

TEST_F(FbxLegacyMaterialSectionsTest, FileTextureFields) {
    for (const char* fixture : kGeometry6Files) {
        SCOPED_TRACE(fixture);
        mV6.reset();
        OpenObjects(fixture);
        ASSERT_TRUE(EnterRecord("Texture", "Wood"));
        // The texture is created under the name of its record, and the read must replace that with
        // the name held inside the record, "WoodName".
        FbxFileTexture* texture = FbxFileTexture::CreateInContainer(mScene, "Wood");
        EXPECT_TRUE(ReadLegacyFileTextureV6(Context(), *texture));
        LeaveRecord();
        EXPECT_STREQ(texture->GetName(), "WoodName");
        EXPECT_STREQ(texture->FileNameText().Text(), "/no/such/folder/wood.png");
        // Plain equality is enough for these numbers, since 0.75, 0.25 and 3.0 are exact in binary
        // floating point.
        EXPECT_EQ(texture->ModelUVTranslation()[0], 0.75);
        EXPECT_EQ(texture->ModelUVTranslation()[1], 0.25);
        EXPECT_EQ(texture->ModelUVScaling()[0], 3.0);
        EXPECT_EQ(texture->AlphaSourceCode(), 0);  // names compare exactly
        // The four cropping values all differ, so two sides swapped by the reader would show.
        EXPECT_EQ(texture->GetCropping0(), 4);
        EXPECT_EQ(texture->GetCropping1(), 2);
        EXPECT_EQ(texture->GetCropping2(), 3);
        EXPECT_EQ(texture->GetCropping3(), 1);
    }
}

TEST_F(FbxLegacyMaterialSectionsTest, RelativeFileNameOnlyInsideTheFileFolder) {
    const std::string fixture = FixturePath("geometry6_6100.fbx");
    // Cuts the path at its last slash: "a/b/c.fbx" becomes "a/b".
    const std::string folder = fixture.substr(0, fixture.find_last_of('/'));
    // Each stream is a temporary that is destroyed at the end of its statement, so the file is
    // closed and complete before the texture is read.
    std::ofstream(folder + "/wood.png") << "png";
    std::ofstream(folder + "/../outside.png") << "png";
    struct Case {
        const char* texture;
        bool extract;
        bool found;
    };
    for (const Case& c :
         {Case{"Wood", true, true}, Case{"Wood", false, false}, Case{"Escape", true, false}}) {
        SCOPED_TRACE(std::string(c.texture) + (c.extract ? "" : " no extraction"));
        // The option is set before the reader is dropped and the file reopened, so each case is
        // opened and read under its own setting.
        mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", c.extract);
        mV6.reset();
        OpenObjects("geometry6_6100.fbx");
        ASSERT_TRUE(EnterRecord("Texture", c.texture));
        FbxFileTexture* texture = FbxFileTexture::CreateInContainer(mScene, "");
        ReadLegacyFileTextureV6(Context(), *texture);
        LeaveRecord();
        const std::string name = texture->FileNameText().Text();
        // The stored name begins with "/no/such/", so its absence shows that the name was
        // replaced. With extraction off, "Wood" keeps the stored name, find gives 0, and the left
        // side is false like c.found.
        EXPECT_EQ(name.find("/no/such/") == std::string::npos, c.found) << name;
        if (c.found) {
            // Nine is the length of "/wood.png".
            EXPECT_EQ(name.substr(name.size() - 9), "/wood.png");
        }
    }
}

TEST_F(FbxLegacyMaterialSectionsTest, LayeredTextureModesAndAlphas) {
    OpenObjects("geometry6_plain_6100.fbx");
    ASSERT_TRUE(EnterRecord("LayeredTexture", "Stack"));
    FbxLayeredTexture* stack = FbxLayeredTexture::Create(mManager, "");
    ReadLegacyLayeredTextureV6(Context(), *stack);
    LeaveRecord();
    // Fatal, because the lines below index up to entry 2.
    ASSERT_EQ(stack->LayerRecords().Count(), 3);
    EXPECT_EQ(stack->LayerRecords()[0].blendMode, 3);
    EXPECT_EQ(stack->LayerRecords()[1].blendMode, 5);
    EXPECT_EQ(stack->LayerRecords()[2].blendMode, 5);
    EXPECT_EQ(stack->LayerRecords()[2].alpha, 1.0);
    ASSERT_TRUE(EnterRecord("LayeredTexture", "NoModes"));
    FbxLayeredTexture* none = FbxLayeredTexture::Create(mManager, "");
    ReadLegacyLayeredTextureV6(Context(), *none);
    LeaveRecord();
    // A record without blend modes leaves the texture with no layer entries at all, rather than
    // with default ones.
    EXPECT_EQ(none->LayerRecords().Count(), 0);

    // Alphas 0.5, 2.0 (refused) and 0.25; a fourth texture has no entry.
    FbxLayeredTexture* layered = FbxLayeredTexture::Create(mManager, "");
    // The alpha pass is given nothing but the scene, so the texture has to be attached to it to be
    // found.
    mScene->AttachSourceObject(layered);
    ASSERT_TRUE(layered->LayerRecords().Resize(3));
    // Each entry starts with alpha 1.0, so an alpha that is refused can be recognised by the 1.0
    // that stays.
    for (auto& record : layered->LayerRecords()) record = {5, 1.0};
    for (double alpha : {0.5, 2.0, 0.25, 0.75}) {
        FbxFileTexture* texture = FbxFileTexture::Create(mManager, "");
        texture->TextureAlpha().SetValueTyped(&alpha, FbxValueType::Number, false);
        // The order of attachment pairs textures with entries: the first texture belongs to entry
        // 0, the second to entry 1.
        layered->AttachSourceObject(texture);
    }
    FixLayeredTextureAlphas(*mScene);
    EXPECT_EQ(layered->LayerRecords()[0].alpha, 0.5);
    // The refused 2.0 leaves its own entry alone and does not shift the rest: 0.25 still lands in
    // entry 2, not here.
    EXPECT_EQ(layered->LayerRecords()[1].alpha, 1.0);
    EXPECT_EQ(layered->LayerRecords()[2].alpha, 0.25);
}

TEST_F(FbxLegacyMaterialSectionsTest, BlendModeNames) {
    struct Case {
        const char* name;
        int32_t v6;
        int32_t v5;
    };
    // Names are matched to the letter, including case and a trailing tab: "Screen\t" gives 12 in
    // FBX 6, but "Screen" falls back to 5, as do "add" and the empty name. The FBX 5 lookup falls
    // back to 0 and recognises just "Add", "Over" and "MaxBlend" among these names.
    const Case cases[] = {{"Add", 1, 1},    {"Over", 4, 4},       {"Normal", 5, 0},
                          {"Screen", 5, 0}, {"Screen\t", 12, 0},  {"Hardlight\t", 17, 0},
                          {"Hue", 26, 0},   {"MaxBlend", 31, 31}, {"Translucent", 5, 0},
                          {"add", 5, 0},    {"Overlay", 30, 0},   {"", 5, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(LegacyBlendModeFromNameV6(c.name), c.v6) << c.name;
        EXPECT_EQ(LegacyBlendModeFromNameV5(c.name), c.v5) << c.name;
    }
}

TEST_F(FbxLegacyMaterialSectionsTest, Fbx5EarlyTextureFields) {
    OpenObjects("geometry6_6100.fbx");
    auto* texture = ReadEarly<FbxFileTexture>("Texture", 0, ReadLegacyTextureV5);
    EXPECT_STREQ(texture->GetName(), "Skin");
    EXPECT_EQ(texture->TranslationVector()[1], 0.25);
    // The third component ends up neutral, 0 for the translation and 1 for the scaling below.
    EXPECT_EQ(texture->TranslationVector()[2], 0.0);
    EXPECT_EQ(texture->RotationVector()[2], 3.0);
    EXPECT_EQ(texture->ScalingVector()[1], 4.0);
    EXPECT_EQ(texture->ScalingVector()[2], 1.0);
    EXPECT_EQ(texture->AlphaValue(), 1.0);
    // Starts at a value that is not expected, so an enum that was never read cannot pass by
    // chance.
    int32_t mapping = -1;
    texture->CurrentMappingType().GetValueTyped(&mapping, FbxValueType::Enum);
    EXPECT_EQ(mapping, 1);  // planar on Z
    EXPECT_TRUE(texture->IsUVSwapped());
    EXPECT_EQ(texture->MaterialUseCode(), 1);
    int32_t use = -1;
    texture->TextureTypeUse().GetValueTyped(&use, FbxValueType::Enum);
    EXPECT_EQ(use, 4);  // "LightMap"
    EXPECT_EQ(texture->WrapModeUCode(), 1);
    EXPECT_EQ(texture->WrapModeVCode(), 0);
    EXPECT_EQ(texture->BlendModeCode(), 3);
    EXPECT_EQ(texture->GetCropping0(), 4);

    auto* bare = ReadEarly<FbxFileTexture>("Texture", 1, ReadLegacyTextureV5);
    EXPECT_EQ(bare->AlphaValue(), 0.0);
    // The variable still holds 1 from the first texture, so finding 10 proves that it was read
    // again.
    bare->CurrentMappingType().GetValueTyped(&mapping, FbxValueType::Enum);
    EXPECT_EQ(mapping, 10);
}

}  // namespace
}  // namespace vuvuvu::testing
