/*
 * Checks how the version 7 reader turns material, texture and layered-texture records into
 * objects. For most tests ForEachForm opens the materials fixture in each stored form, and a
 * helper moves to one named record and lets the reader build or fill the object. The tests then
 * compare its class, properties, file names or layer list. Texture names need real files on disk,
 * so two tests first lay out small folders next to the fixtures. The last test builds its layered
 * texture by hand and takes only the file version from the importer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FbxObjectRecordTestSupport.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"

namespace vuvuvu::fbx7_materials_test {

using testing::FixturePath;
using testing::kSceneForms;

class FbxFileReaderV7MaterialsTest : public testing::FbxObjectRecordTest {
protected:
    // The reader creates the material itself, since the record and the subtype decide its class;
    // the lambda hands it out through the captured pointer, which stays null if the record is not
    // reached. EXPECT is used because a fatal ASSERT cannot stand in a function that returns a
    // value.
    FbxSurfaceMaterial* ReadMaterialRecord(const char* name, const char* subtype = "") {
        FbxSurfaceMaterial* material = nullptr;
        EXPECT_TRUE(AtRecord("Material", name, [&] {
            material = mReader->ReadSurfaceMaterial(FbxCharString(name), FbxCharString(subtype), nullptr);
        }));
        return material;
    }
    // Unlike a material, the texture is created first and then filled, so its name starts as the
    // record's name and the record may replace it. It is returned even when reading fails, with
    // the failure already noted.
    FbxFileTexture* ReadTextureRecord(const char* name) {
        FbxFileTexture* texture = FbxFileTexture::Create(mManager, name);
        EXPECT_TRUE(AtRecord("Texture", name, [&] { EXPECT_TRUE(mReader->ReadFileTexture(*texture)); }));
        return texture;
    }
    // The reader's outcome is not checked here, because one record is meant to raise an error.
    // Callers look at Status() instead.
    FbxLayeredTexture* ReadLayeredRecord(const char* name) {
        FbxLayeredTexture* texture = FbxLayeredTexture::Create(mManager, name);
        EXPECT_TRUE(AtRecord("LayeredTexture", name, [&] { mReader->ReadLayeredTexture(*texture); }));
        return texture;
    }
    // A fatal failure inside test leaves only that call, and the loop goes on with the next form.
    // A form that does not open ends the whole run.
    template <typename Test>
    void ForEachForm(Test test) {
        for (const char* form : kSceneForms) {
            SCOPED_TRACE(form);
            Renew();
            ASSERT_TRUE(OpenSection(std::string("materials7") + form));
            test();
        }
    }
};

double Number(const FbxObject& object, const char* name) {
    return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact).GetDouble();
}

// The colour starts as black, so a failed read is compared as zeros and not as stray memory. The
// property name is added to each message, since one test checks several colours.
void ExpectColour(const FbxObject& object, const char* name, double r, double g, double b) {
    double colour[3] = {};
    EXPECT_TRUE(object.RootProperty()
                    .FindChildByName(name, FbxNameMatch::eExact)
                    .GetValueTyped(colour, FbxValueType::Vector));
    EXPECT_DOUBLE_EQ(colour[0], r) << name;
    EXPECT_DOUBLE_EQ(colour[1], g) << name;
    EXPECT_DOUBLE_EQ(colour[2], b) << name;
}

// The class is held as a pointer to its handle, so the handle is read when it is compared and not
// when the table is built.
struct ShadingCase {
    const char* name;
    const char* subtype;
    FbxClassHandle* expected;
};

TEST_F(FbxFileReaderV7MaterialsTest, ShadingModelChoosesTheClass) {
    // With no shading model the reader falls back to Phong, while a model it has no class for
    // gives the plain surface material. The upper and lower case names must not change the choice.
    const ShadingCase cases[] = {
        {"NoModel", "", &FbxSurfacePhong::ClassId},
        {"BlinnUpper", "", &FbxSurfacePhong::ClassId},
        {"LambertLower", "", &FbxSurfaceLambert::ClassId},
        {"Toon", "", &FbxSurfaceMaterial::ClassId},
        // A subtype wins over the record's "ShadingModel".
        {"SubtypeWins", "Lambert", &FbxSurfaceLambert::ClassId},
    };
    ForEachForm([&] {
        for (const ShadingCase& c : cases) {
            SCOPED_TRACE(c.name);
            const FbxSurfaceMaterial* material = ReadMaterialRecord(c.name, c.subtype);
            ASSERT_NE(material, nullptr);
            // Equality asks for exactly this class. A test with IsA would also let a derived class
            // through.
            EXPECT_EQ(material->GetClassHandle(), *c.expected);
            EXPECT_STREQ(material->GetName(), c.name);
        }
        const FbxSurfaceMaterial* toon = ReadMaterialRecord("Toon");
        // The base class says nothing about the shading, so the model's own text has to be kept.
        EXPECT_STREQ(toon->ShadingModel().GetStringValue().Text(), "toon");
        // Starts as false, so the true checked below can only come from the property.
        bool multiLayer = false;
        ReadMaterialRecord("LambertLower")->MultiLayer().GetValueTyped(&multiLayer, FbxValueType::Bool);
        EXPECT_TRUE(multiLayer);
    });
}

TEST_F(FbxFileReaderV7MaterialsTest, OlderMaterialsTakeTheirColoursIntoTheCurrentProperties) {
    ForEachForm([&] {
        const FbxSurfaceMaterial* phong = ReadMaterialRecord("LegacyPhong");
        ExpectColour(*phong, "DiffuseColor", 0.1, 0.2, 0.3);
        EXPECT_DOUBLE_EQ(Number(*phong, "DiffuseFactor"), 1.0);
        // The older record gives an opacity and the current property a transparency: 1 - 0.25 =
        // 0.75. The Opacity of 0.25 is checked further down as still present.
        EXPECT_DOUBLE_EQ(Number(*phong, "TransparencyFactor"), 0.75);
        ExpectColour(*phong, "SpecularColor", 0.5, 0.6, 0.7);
        EXPECT_DOUBLE_EQ(Number(*phong, "SpecularFactor"), 1.0);
        EXPECT_DOUBLE_EQ(Number(*phong, "ShininessExponent"), 20.0);
        EXPECT_DOUBLE_EQ(Number(*phong, "ReflectionFactor"), 0.3);
        // The old properties stay.
        EXPECT_DOUBLE_EQ(Number(*phong, "Opacity"), 0.25);

        // A Lambert takes no Phong-only property.
        const FbxSurfaceMaterial* lambert = ReadMaterialRecord("LegacyLambert");
        ExpectColour(*lambert, "DiffuseColor", 0.1, 0.2, 0.3);
        EXPECT_FALSE(
            lambert->RootProperty().FindChildByName("SpecularFactor", FbxNameMatch::eExact).IsValid());

        // Version 102 leaves what it read.
        const FbxSurfaceMaterial* current = ReadMaterialRecord("CurrentPhong");
        // A newly made Phong supplies the default values, so the test does not depend on what
        // those numbers are. If the conversion for older versions also ran on this record, its
        // values would move away from them.
        FbxSurfacePhong* fresh = FbxSurfacePhong::Create(mManager, "fresh");
        EXPECT_DOUBLE_EQ(Number(*current, "TransparencyFactor"), Number(*fresh, "TransparencyFactor"));
        EXPECT_DOUBLE_EQ(Number(*current, "ShininessExponent"), Number(*fresh, "ShininessExponent"));
    });
}

TEST_F(FbxFileReaderV7MaterialsTest, FileTexturesReadNamesPlacementAlphaSourceAndCropping) {
    ForEachForm([&] {
        const FbxFileTexture* full = ReadTextureRecord("Full");
        // The object was created as "Full", so this name must have come from inside the record.
        EXPECT_STREQ(full->GetName(), "Renamed");
        EXPECT_STREQ(full->RelativeFileNameText().Text(), "beside7.png");
        // The stored name points nowhere; the relative one exists beside the file.
        EXPECT_EQ(std::filesystem::path(full->FileNameText().Text()),
                  std::filesystem::path(FixturePath("beside7.png")));
        EXPECT_STREQ(full->MediaNameString().Text(), "Clip");
        EXPECT_DOUBLE_EQ(full->ModelUVTranslation()[0], 0.25);
        EXPECT_DOUBLE_EQ(full->ModelUVTranslation()[1], 0.5);
        EXPECT_DOUBLE_EQ(full->ModelUVScaling()[0], 2.0);
        EXPECT_DOUBLE_EQ(full->ModelUVScaling()[1], 3.0);
        EXPECT_EQ(full->AlphaSourceCode(), 2);
        // Four different numbers, so that two swapped cropping values would be noticed.
        EXPECT_EQ(full->GetCropping0(), 1);
        EXPECT_EQ(full->GetCropping1(), 2);
        EXPECT_EQ(full->GetCropping2(), 3);
        EXPECT_EQ(full->GetCropping3(), 4);

        EXPECT_EQ(ReadTextureRecord("Climbing")->AlphaSourceCode(), 1);
        const FbxFileTexture* plain = ReadTextureRecord("Plain");
        EXPECT_EQ(plain->AlphaSourceCode(), 0);
        // With no usable file beside the scene, the stored name stays as it was written, although
        // it leads nowhere.
        EXPECT_STREQ(plain->FileNameText().Text(), "/nowhere/c.png");
    });
}

// A relative name that climbs out of the file's folder is not followed, even to a
// file that exists; without extraction, or with a media handler, none is.
TEST_F(FbxFileReaderV7MaterialsTest, RelativeTextureNamesStayBelowTheFilesFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(FixturePath("materials7_7500.fbx")).parent_path() / "i42_textures";
    // Creating folders that exist is no error, and the copies below overwrite, so the test can run
    // again over what an earlier run left.
    fs::create_directories(folder / "inner");
    fs::copy_file(FixturePath("materials7_7500.fbx"), folder / "inner" / "m.fbx",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(FixturePath("beside7.png"), folder / "outside7.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(mReader->FileOpenWithFlags((folder / "inner" / "m.fbx").string().c_str(), eFbxOpenPlain));
    mReader->LoadReadOptions();
    ASSERT_TRUE(File().OpenFirstSection());
    // outside7.png lies one folder above m.fbx, so the climbing name would reach a real file.
    // Keeping the stored name therefore shows a refusal and not just a file that was not found.
    EXPECT_STREQ(ReadTextureRecord("Climbing")->FileNameText().Text(), "/nowhere/b.png");

    Renew();
    // Has to be set before the section is opened. The same "Full" record finds beside7.png when
    // extraction is left on, so the different result comes from this option alone.
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", false);
    ASSERT_TRUE(OpenSection("materials7_7500.fbx"));
    EXPECT_STREQ(ReadTextureRecord("Full")->FileNameText().Text(), "/nowhere/a.png");
}

// A relative name written on Windows ("textures\\deep7.png") finds its file below the
// file's folder, whose own name may hold a backslash, a letter here; one that climbs
// out or names a drive ("..\\outside7.png", "C:\\outside7.png") is not followed.
TEST_F(FbxFileReaderV7MaterialsTest, RelativeTextureNamesWrittenOnWindowsFindTheirFiles) {
    namespace fs = std::filesystem;
    // The second name holds one backslash. Where that is an ordinary letter, turning every
    // backslash of the joined path into a slash would look for "back/slash" and miss the file, so
    // only the relative name may be converted.
    for (const char* below : {"plain", "back\\slash"}) {
        SCOPED_TRACE(below);
        const fs::path folder = fs::path(FixturePath("materials7_7500.fbx")).parent_path() / "windows_names";
        const fs::path scene = folder / below;
        fs::create_directories(scene / "textures");
        fs::copy_file(FixturePath("materials7_7500.fbx"), scene / "m.fbx",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(FixturePath("beside7.png"), scene / "textures" / "deep7.png",
                      fs::copy_options::overwrite_existing);
        // Placed in the parent of the scene's folder, where a climbing name would find it if it
        // were followed.
        fs::copy_file(FixturePath("beside7.png"), folder / "outside7.png",
                      fs::copy_options::overwrite_existing);
        Renew();
        ASSERT_TRUE(mReader->FileOpenWithFlags((scene / "m.fbx").string().c_str(), eFbxOpenPlain));
        mReader->LoadReadOptions();
        ASSERT_TRUE(File().OpenFirstSection());
        const FbxFileTexture* found = ReadTextureRecord("Backslashed");
        // Compared as text, not as a path, so the folder's own backslash and each separator must
        // match exactly.
        EXPECT_EQ(std::string(found->FileNameText().Text()), (scene / "textures" / "deep7.png").string());
        // Conversion serves the search only; the relative name itself keeps its Windows spelling.
        EXPECT_STREQ(found->RelativeFileNameText().Text(), "textures\\deep7.png");
        EXPECT_STREQ(ReadTextureRecord("ClimbingBack")->FileNameText().Text(), "C:\\art\\up7.png");
        EXPECT_STREQ(ReadTextureRecord("DriveRelative")->FileNameText().Text(), "C:\\art\\drive7.png");
    }
}

TEST_F(FbxFileReaderV7MaterialsTest, LayeredTexturesReadBlendModesAndClampedAlphas) {
    ForEachForm([&] {
        const FbxLayeredTexture* modes = ReadLayeredRecord("Modes");
        ASSERT_EQ(modes->LayerRecords().Count(), 3);
        const int32_t expectedModes[] = {int32_t(FbxLayerBlendMode::eNormal),
                                         int32_t(FbxLayerBlendMode::eNormal), 3};
        // The last two alphas sit at the ends of the range from 0 to 1, where clamping puts a
        // value that lies outside it.
        const double expectedAlphas[] = {1.0, 0.0, 1.0};
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(modes->LayerRecords()[i].blendMode, expectedModes[i]) << i;
            EXPECT_DOUBLE_EQ(modes->LayerRecords()[i].alpha, expectedAlphas[i]) << i;
        }
        // This check has to stand before "Surplus" is read, because that record sets the error
        // expected below.
        EXPECT_EQ(Status().Code(), eFbxSuccess);

        const FbxLayeredTexture* surplus = ReadLayeredRecord("Surplus");
        ASSERT_EQ(surplus->LayerRecords().Count(), 3);
        // The error does not cost the layers: the third one still has its blend mode and its alpha
        // of 0.3.
        EXPECT_EQ(surplus->LayerRecords()[2].blendMode, 2);
        EXPECT_DOUBLE_EQ(surplus->LayerRecords()[2].alpha, 0.3);
        EXPECT_EQ(Status().Code(), eFbxInvalidParameter);
        EXPECT_STREQ(Status().Message().Text(), "Invalid parameter while reading layered texture Alphas");

        // The blend modes decide how many layers there are, so a record without them gives an
        // empty list.
        EXPECT_EQ(ReadLayeredRecord("NoModes")->LayerRecords().Count(), 0);
    });
}

// Files before 7.2 keep each layer's alpha in its sub-texture.
TEST_F(FbxFileReaderV7MaterialsTest, OlderFilesTakeLayerAlphasFromTheSubTextures) {
    FbxLayeredTexture* layered = FbxLayeredTexture::Create(mManager, "Layered");
    ASSERT_TRUE(layered->LayerRecords().Resize(2));
    // Both alphas start at 1.0, a value neither sub-texture has, so a later change can be told
    // from no change.
    layered->LayerRecords()[0] = {int32_t(FbxLayerBlendMode::eNormal), 1.0};
    layered->LayerRecords()[1] = {int32_t(FbxLayerBlendMode::eNormal), 1.0};
    // The layered texture must belong to the scene, since the call below is given nothing but the
    // scene.
    mScene->AttachSourceObject(layered);
    // The order of attachment pairs textures with layers: 0.25 goes with record 0 and 0.75 with
    // record 1.
    for (double alpha : {0.25, 0.75}) {
        FbxFileTexture* texture = FbxFileTexture::Create(mManager, "Sub");
        texture->TextureAlpha().SetValueTyped(&alpha, FbxValueType::Number, true);
        layered->AttachSourceObject(texture);
    }
    // The importer is opened only to set the file version; the scene stays the one built above.
    // The newer file comes first, because once the older one has replaced the alphas, the
    // unchanged 1.0 could no longer be checked.
    ASSERT_TRUE(mImporter->Initialize(FixturePath("materials7_7500.fbx").c_str(), -1, mSettings));
    mReader->FixLegacyLayeredTextures(*mScene);
    EXPECT_DOUBLE_EQ(layered->LayerRecords()[0].alpha, 1.0);  // a 7.5 file keeps what it read

    ASSERT_TRUE(mImporter->Initialize(FixturePath("settings_in_objects_7000.fbx").c_str(), -1, mSettings));
    mReader->FixLegacyLayeredTextures(*mScene);
    EXPECT_DOUBLE_EQ(layered->LayerRecords()[0].alpha, 0.25);
    EXPECT_DOUBLE_EQ(layered->LayerRecords()[1].alpha, 0.75);
}

}  // namespace vuvuvu::fbx7_materials_test
