/*
 * Merges equal materials and equal file textures of a scene and checks that one object remains for
 * each distinct content. The merge tests put objects in up to three places: the scene, the
 * reader's name map and the layer elements of a mesh. They then run the merge on reader and scene
 * and read those places back. Scene order decides which equal object survives, so the order of
 * creation in a test fixes its expected lists. Two further tests hold the content hashes against
 * the equality, since both must agree for equal objects to meet. Another covers the renumbering of
 * material indexes when links name one material twice.
 */
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMergeEqual.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxValueType.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {
namespace {

// GoogleTest builds a new fixture object for each test, so the scene, the mesh and the counts of
// the name map start afresh and the exact counts in the tests hold.
class FbxLegacyMergeEqualTest : public testing::FbxLegacyReaderTest {
protected:
    void SetUp() override {
        // Runs before anything here uses mManager or V5().
        FbxLegacyReaderTest::SetUp();
        mScene = FbxScene::Create(mManager, "scene");
        mMesh = FbxMesh::Create(mManager, "mesh");
        // The merge is handed the reader and the scene but no mesh, so the mesh must hang under
        // the scene for its elements to be found and rewritten.
        mScene->AttachSourceObject(mMesh);
    }

    // A material of the class with the diffuse colour (level, 0, 0), in the scene and
    // under its full name in the reader's map.
    template <typename Material>
    Material* AddMaterial(const char* name, double level) {
        Material* material = Material::Create(mManager, name);
        const double color[3] = {level, 0.0, 0.0};
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(material->DiffuseColor().SetValueTyped(color, FbxValueType::Vector, false));
        mScene->AttachSourceObject(material);
        // The tests look objects up with this same "Material::" prefix, so the two spellings must
        // stay in step.
        V5().RecordObjectName((std::string("Material::") + name).c_str(), material);
        return material;
    }

    // Textures made here share one media name, so two with the same file differ in their name
    // alone until the test changes something else.
    FbxFileTexture* AddFileTexture(const char* name, const char* file) {
        FbxFileTexture* texture = FbxFileTexture::Create(mManager, name);
        EXPECT_TRUE(texture->AssignFileName(file));
        texture->AssignMediaName("Video::wood");
        mScene->AttachSourceObject(texture);
        V5().RecordObjectName((std::string("Texture::") + name).c_str(), texture);
        return texture;
    }

    // The layer must already exist, since the result of LayerAt is followed unchecked. A layer
    // without a material element gives an empty list.
    std::vector<FbxObject*> MaterialItems(int32_t layer) const {
        return Items(mMesh->LayerAt(layer)->GetMaterialChannel());
    }
    std::vector<FbxObject*> DiffuseTextureItems() const {
        return Items(mMesh->LayerAt(0)->GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture));
    }
    // Keeps the scene's order, which the expected lists rely on to show that the earliest of a
    // group stayed in its place.
    std::vector<FbxObject*> SceneMaterials() const {
        std::vector<FbxObject*> materials;
        for (int32_t i = 0; i < mScene->GetMaterialCount(); ++i) materials.push_back(mScene->GetMaterial(i));
        return materials;
    }
    // Lists textures of any class, so a layered texture shows up here beside the file textures.
    std::vector<FbxObject*> SceneTextures() const {
        std::vector<FbxObject*> textures;
        for (int32_t i = 0; i < mScene->GetTextureCount(); ++i) textures.push_back(mScene->GetTexture(i));
        return textures;
    }

    // Reads the direct array, because these elements hold the object pointers themselves. Repeats
    // stay in the list, which lets a test check each position after a merge.
    static std::vector<FbxObject*> Items(FbxLayerChannel* channel) {
        std::vector<FbxObject*> items;
        if (!channel) return items;
        FbxLayerChannelArray& direct = channel->GetDirectArray();
        for (int32_t i = 0; i < direct.GetCount(); ++i) {
            // Reset for each item, so a GetAt that writes nothing yields null and not the pointer
            // of the item before.
            FbxObject* item = nullptr;
            direct.GetAt(i, item);
            items.push_back(item);
        }
        return items;
    }

    // Plain pointers to objects created through mManager; the fixture deletes neither of them. The
    // slot test points mMesh at a new mesh for each of its cases.
    FbxScene* mScene = nullptr;
    FbxMesh* mMesh = nullptr;
};

// Eight materials fall into four groups: level 1.0 as Lambert (Red, Red2, Red3), 0.5 (Blue,
// Blue2), 0.0 (Black, Black2) and the Phong one alone. The first of each group in the scene
// survives.
TEST_F(FbxLegacyMergeEqualTest, EqualMaterialsCollapseIntoTheEarliestAndElementsFollow) {
    FbxSurfaceLambert* red = AddMaterial<FbxSurfaceLambert>("Red", 1.0);
    FbxSurfaceLambert* blue = AddMaterial<FbxSurfaceLambert>("Blue", 0.5);
    FbxSurfaceLambert* red2 = AddMaterial<FbxSurfaceLambert>("Red2", 1.0);
    FbxSurfaceLambert* red3 = AddMaterial<FbxSurfaceLambert>("Red3", 1.0);
    FbxSurfaceLambert* blue2 = AddMaterial<FbxSurfaceLambert>("Blue2", 0.5);
    // Same values, another class: not equal.
    FbxSurfacePhong* phong = AddMaterial<FbxSurfacePhong>("Shiny", 1.0);
    // -0 equals 0.
    FbxSurfaceLambert* black = AddMaterial<FbxSurfaceLambert>("Black", 0.0);
    // The two zeros compare equal but differ in their sign bit, so a hash over the raw bytes would
    // put them in different buckets and they would never be compared.
    FbxSurfaceLambert* black2 = AddMaterial<FbxSurfaceLambert>("Black2", -0.0);
    // Black is left out on purpose of this list: Black2 is replaced by a survivor the element did
    // not name before, so the replacement has to come from the scene and not from the element.
    for (FbxSurfaceMaterial* material :
         std::vector<FbxSurfaceMaterial*>{red, blue, red2, red3, blue2, phong, black2}) {
        ASSERT_GE(mMesh->AddMaterial(material, 0, nullptr, true), 0);
    }
    // Layer 1 names Red3 and Blue2 but neither Red nor Blue, so its element has to be rewritten on
    // its own account, not just layer 0's.
    for (FbxSurfaceMaterial* material : std::vector<FbxSurfaceMaterial*>{red3, phong, blue2}) {
        ASSERT_GE(mMesh->AddMaterial(material, 1, nullptr, true), 0);
    }

    FbxV5MergeEqualMaterials(V5(), *mScene);

    EXPECT_EQ(SceneMaterials(), (std::vector<FbxObject*>{red, blue, phong, black}));
    // Seven items go in and seven come out: an item changes its material but keeps its position,
    // as indexes into the element would otherwise shift.
    EXPECT_EQ(MaterialItems(0), (std::vector<FbxObject*>{red, blue, red, red, blue, phong, black}));
    EXPECT_EQ(MaterialItems(1), (std::vector<FbxObject*>{red, phong, blue}));
    // Connections read later still find a material under a merged one's name.
    const std::pair<const char*, FbxObject*> names[] = {
        {"Material::Red", red},    {"Material::Red2", red},     {"Material::Red3", red},
        {"Material::Blue2", blue}, {"Material::Black2", black}, {"Material::Shiny", phong},
    };
    for (const auto& [name, object] : names) EXPECT_EQ(V5().FindObjectByFullName(name), object) << name;
    // Eight names for four remaining materials: a merge redirects a name and does not remove it.
    EXPECT_EQ(V5().ObjectNameCount(), 8);
}

// Three equal materials share the one key "Material::Wood". Dropping or redirecting the entry by
// the name of a merged material would hit the survivor's own entry, so the entry must still lead
// to the first.
TEST_F(FbxLegacyMergeEqualTest, ASurvivorKeepsTheNameEntryAnEqualNamesakeShares) {
    FbxSurfaceLambert* first = AddMaterial<FbxSurfaceLambert>("Wood", 0.25);
    AddMaterial<FbxSurfaceLambert>("Wood", 0.25);  // the map keeps the first under the name
    AddMaterial<FbxSurfaceLambert>("Wood", 0.25);

    FbxV5MergeEqualMaterials(V5(), *mScene);

    EXPECT_EQ(SceneMaterials(), (std::vector<FbxObject*>{first}));
    EXPECT_EQ(V5().FindObjectByFullName("Material::Wood"), first);
    EXPECT_EQ(V5().ObjectNameCount(), 1);
}

// Both textures of a case agree in file and media name, which leaves the name alone to decide
// whether they merge.
TEST_F(FbxLegacyMergeEqualTest, TextureNamesCompareWithoutTrailingDigitsAndBlanks) {
    struct Case {
        const char* first;
        const char* second;
        bool merged;
    };
    // Digits and blanks are stripped from the end in any mix: "Wood 7 " loses the blank, the 7 and
    // the next blank and becomes "Wood". "1" and " 2" both shrink to nothing and so are equal. The
    // digit inside "W1ood" stays, and letter case counts.
    const Case cases[] = {
        {"Wood 1", "Wood2", true}, {"Wood", "Wood 7 ", true}, {"Wood12", "Wood", true}, {"1", " 2", true},
        {"Wood", "Woods", false},  {"Wood", "wood", false},   {"W1ood", "Wood", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        // A scene for each case keeps the textures of earlier cases out of the count.
        FbxScene* scene = FbxScene::Create(mManager, "textures");
        FbxFileTexture* first = FbxFileTexture::Create(mManager, c.first);
        FbxFileTexture* second = FbxFileTexture::Create(mManager, c.second);
        for (FbxFileTexture* texture : {first, second}) {
            texture->AssignFileName("wood.png");
            texture->AssignMediaName("Video::wood");
            scene->AttachSourceObject(texture);
        }
        // These textures were not recorded in the reader's name map, so the merge must also manage
        // objects the map does not know.
        FbxV5MergeEqualTextures(V5(), *scene);
        EXPECT_EQ(scene->GetTextureCount(), c.merged ? 1 : 2);
        // Holds for both outcomes: the first texture either survives the merge or was never part
        // of one.
        EXPECT_EQ(scene->GetTexture(0), first);
    }
}

// The names of the file textures all reduce to "Wood", so what keeps some of them apart is the
// file, the media or the material use.
TEST_F(FbxLegacyMergeEqualTest, EqualFileTexturesMergeAndTheDiffuseElementFollows) {
    FbxFileTexture* wood = AddFileTexture("Wood 1", "wood.png");
    FbxFileTexture* wood2 = AddFileTexture("Wood2", "wood.png");
    FbxFileTexture* otherFile = AddFileTexture("Wood3", "oak.png");
    FbxFileTexture* otherMedia = AddFileTexture("Wood4", "wood.png");
    // Changed after the helper has set "Video::wood", so this texture differs from the first in
    // its media name alone.
    otherMedia->AssignMediaName("Video::oak");
    FbxFileTexture* noMaterial = AddFileTexture("Wood5", "wood.png");
    // For a whole number, 1 - code never equals code, so this differs from the first texture
    // whatever the default is.
    noMaterial->SetMaterialUseCode(1 - wood->MaterialUseCode());
    // Another class is left alone, even under a name equal to the file textures'.
    FbxLayeredTexture* layered = FbxLayeredTexture::Create(mManager, "Wood 6");
    // Attached to the scene but not recorded by name, which is why the count of names at the end
    // is six and not seven.
    mScene->AttachSourceObject(layered);
    // Comes after the layered texture in the scene, so the search for equals must go on past an
    // object of another class.
    FbxFileTexture* wood7 = AddFileTexture("Wood 7", "wood.png");
    // The texture that survives stands last here, behind two that merge into it; the order in the
    // element has no say in who stays.
    for (FbxTexture* texture : std::vector<FbxTexture*>{wood2, layered, otherFile, wood7, wood}) {
        ASSERT_GE(mMesh->AddTexture(texture, 0), 0);
    }

    FbxV5MergeEqualTextures(V5(), *mScene);

    EXPECT_EQ(SceneTextures(), (std::vector<FbxObject*>{wood, otherFile, otherMedia, noMaterial, layered}));
    // Wood2 and Wood 7 turn into the first texture, which then stands three times in the element.
    // The repeats are kept, so the five positions stay valid.
    EXPECT_EQ(DiffuseTextureItems(), (std::vector<FbxObject*>{wood, layered, otherFile, wood, wood}));
    for (const char* name : {"Texture::Wood 1", "Texture::Wood2", "Texture::Wood 7"})
        EXPECT_EQ(V5().FindObjectByFullName(name), wood) << name;
    EXPECT_EQ(V5().ObjectNameCount(), 6);
}

// The bucket keys. Objects that differ in one value the equality compares must hash
// apart, or many different objects share a bucket and the merge compares every pair;
// equal ones must hash alike, or they never meet.
template <typename T>
std::function<bool(const FbxPropertyRef&, bool)> ValuePair(T first, T second) {
    // Captures both values by copy, since the parameters are gone when the returned function runs.
    // SetValueTyped gets an address and the property's own type, so T must be the C++ type in
    // which that property type is stored.
    return [first, second](const FbxPropertyRef& property, bool useSecond) {
        return property.SetValueTyped(useSecond ? &second : &first, property.GetValueType(), false);
    };
}

FbxBlobValue BlobOf(unsigned char last) {
    // Blobs from here differ in their last byte alone, which shows up a hash that stops before the
    // end of the data.
    const unsigned char bytes[4] = {1, 2, 3, last};
    FbxBlobValue blob;
    blob.AssignBytes(bytes, 4);
    return blob;
}

FbxAffineMatrix MatrixWithCorner(double corner) {
    FbxAffineMatrix matrix = FbxAffineMatrix::ConstructZero();
    // The last element is the one that varies, with zeros before it, so a hash that covers just
    // part of the matrix gives the same result for two corners.
    matrix.ElementAt(3, 3) = corner;
    return matrix;
}

// The two materials carry different names, "First" and "Second", and still have to be equal and
// hash alike in the second half of the loop: a material's name is no part of its content.
TEST_F(FbxLegacyMergeEqualTest, MaterialsDifferingInOneValueOfAnyTypeHashApart) {
    struct Row {
        // The property type to test, and the writer that stores the first value for false and the
        // second for true.
        FbxValueType type;
        std::function<bool(const FbxPropertyRef&, bool)> write;
    };
    // For types of several components the pair differs in the last one, such as {1, 2, 3} and {1,
    // 2, 4}, so equality and hash must both reach the end of the value.
    const Row rows[] = {
        {FbxValueType::Bool, ValuePair<bool>(false, true)},
        {FbxValueType::Byte, ValuePair<int8_t>(1, 2)},
        {FbxValueType::UByte, ValuePair<uint8_t>(1, 2)},
        {FbxValueType::Short, ValuePair<int16_t>(1, 2)},
        {FbxValueType::UShort, ValuePair<uint16_t>(1, 2)},
        {FbxValueType::Integer, ValuePair<int32_t>(1, 2)},
        {FbxValueType::UInteger, ValuePair<uint32_t>(1, 2)},
        {FbxValueType::Enum, ValuePair<int32_t>(1, 2)},
        {FbxValueType::LongLong, ValuePair<int64_t>(1, 2)},
        {FbxValueType::ULongLong, ValuePair<uint64_t>(1, 2)},
        {FbxValueType::Time, ValuePair(FbxTimeValue(1), FbxTimeValue(2))},
        {FbxValueType::Float, ValuePair(0.5f, 0.25f)},
        {FbxValueType::Number, ValuePair(0.5, 0.25)},
        {FbxValueType::Vector2, ValuePair(std::array<double, 2>{1, 2}, std::array<double, 2>{1, 3})},
        {FbxValueType::Vector, ValuePair(std::array<double, 3>{1, 2, 3}, std::array<double, 3>{1, 2, 4})},
        {FbxValueType::Vector4,
         ValuePair(std::array<double, 4>{1, 2, 3, 4}, std::array<double, 4>{1, 2, 3, 5})},
        {FbxValueType::Matrix, ValuePair(MatrixWithCorner(1.0), MatrixWithCorner(2.0))},
        {FbxValueType::String, ValuePair(FbxCharString("phong"), FbxCharString("lambert"))},
        {FbxValueType::Blob, ValuePair(BlobOf(4), BlobOf(5))},
        {FbxValueType::Distance, ValuePair(FbxLength(1.0f, "cm"), FbxLength(2.0f, "cm"))},
        {FbxValueType::DateTime, ValuePair(FbxCalendarTime::FromFields(1, 5, 2024, 12, 0, 0, 0),
                                           FbxCalendarTime::FromFields(1, 5, 2024, 12, 0, 0, 1))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(TypedValueDataTypeName(row.type));
        FbxSurfacePhong* first = FbxSurfacePhong::Create(mManager, "First");
        FbxSurfacePhong* second = FbxSurfacePhong::Create(mManager, "Second");
        // Called twice for the second material. The later call has to lead to the property the
        // earlier one made, because the write through it is what turns the two materials equal.
        const auto value = [&row](FbxObject* material) {
            return FbxPropertyRef::CreateDynamic(material, TypedValueDataType(row.type), "Value", "", true,
                                                 nullptr);
        };
        ASSERT_TRUE(row.write(value(first), false));
        ASSERT_TRUE(row.write(value(second), true));
        EXPECT_FALSE(second->HasSamePropertyValues(*first));
        EXPECT_NE(FbxV5MaterialContentHash(*second), FbxV5MaterialContentHash(*first));

        // Puts the first value back, so the hash has to follow the current value; one remembered
        // from the earlier call would still differ.
        ASSERT_TRUE(row.write(value(second), false));
        EXPECT_TRUE(second->HasSamePropertyValues(*first));
        EXPECT_EQ(FbxV5MaterialContentHash(*second), FbxV5MaterialContentHash(*first));
    }
}

// Each row starts from two equal textures and changes one value in one of them, so a failing row
// names the value that the equality or the hash leaves out.
TEST_F(FbxLegacyMergeEqualTest, TexturesDifferingInOneComparedValueHashApart) {
    struct Row {
        const char* what;
        std::function<void(FbxFileTexture&)> change;
    };
    // Values with several components get one row per component: a hash that took in U but not V
    // would fail in the V row alone.
    const Row rows[] = {
        {"name", [](FbxFileTexture& t) { t.SetName("Oak"); }},
        {"translation U", [](FbxFileTexture& t) { t.SetTranslationUV(0.5, 0.0); }},
        {"translation V", [](FbxFileTexture& t) { t.SetTranslationUV(0.0, 0.5); }},
        {"rotation U", [](FbxFileTexture& t) { t.SetRotationUVW(5.0, 0.0, 0.0); }},
        {"rotation V", [](FbxFileTexture& t) { t.SetRotationUVW(0.0, 5.0, 0.0); }},
        {"rotation W", [](FbxFileTexture& t) { t.SetRotationUVW(0.0, 0.0, 5.0); }},
        {"scaling U", [](FbxFileTexture& t) { t.SetScalingUV(2.0, 1.0); }},
        {"scaling V", [](FbxFileTexture& t) { t.SetScalingUV(1.0, 2.0); }},
        {"alpha", [](FbxFileTexture& t) { t.SetAlphaValue(0.5); }},
        {"cropping a", [](FbxFileTexture& t) { t.SetCroppingBox(1, 0, 0, 0); }},
        {"cropping b", [](FbxFileTexture& t) { t.SetCroppingBox(0, 1, 0, 0); }},
        {"cropping c", [](FbxFileTexture& t) { t.SetCroppingBox(0, 0, 1, 0); }},
        {"cropping d", [](FbxFileTexture& t) { t.SetCroppingBox(0, 0, 0, 1); }},
        {"alpha source", [](FbxFileTexture& t) { t.SetAlphaSourceMode(2); }},
        {"mapping", [](FbxFileTexture& t) { t.SetMappingTypeCode(2); }},
        {"planar normal", [](FbxFileTexture& t) { t.SetPlanarNormalCode(2); }},
        {"use", [](FbxFileTexture& t) { t.SetTextureUseCode(2); }},
        {"UV swap", [](FbxFileTexture& t) { t.SetUVSwapped(!t.IsUVSwapped()); }},
        {"premultiplied alpha",
         [](FbxFileTexture& t) {
             // Negates what is there, so the row makes a difference whichever way the default
             // stands.
             const bool premultiplied = FbxReadProperty<bool>(t.PremultiplyAlpha(), FbxValueType::Bool);
             FbxWriteProperty(t.PremultiplyAlpha(), FbxValueType::Bool, !premultiplied);
         }},
        {"model UV scaling U",
         [](FbxFileTexture& t) {
             t.SetModelUVScaling({2.0, 1.0});
         }},
        {"model UV scaling V",
         [](FbxFileTexture& t) {
             t.SetModelUVScaling({1.0, 2.0});
         }},
        {"model UV translation U",
         [](FbxFileTexture& t) {
             t.SetModelUVTranslation({0.5, 0.0});
         }},
        {"model UV translation V",
         [](FbxFileTexture& t) {
             t.SetModelUVTranslation({0.0, 0.5});
         }},
        {"material use", [](FbxFileTexture& t) { t.SetMaterialUseCode(1 - t.MaterialUseCode()); }},
        {"file", [](FbxFileTexture& t) { t.AssignFileName("oak.png"); }},
        {"media", [](FbxFileTexture& t) { t.AssignMediaName("Video::oak"); }},
    };
    // The textures join no scene and no name map: equality and hash are taken from the objects
    // alone.
    const auto make = [this](const char* name) {
        FbxFileTexture* texture = FbxFileTexture::Create(mManager, name);
        texture->AssignFileName("wood.png");
        texture->AssignMediaName("Video::wood");
        return texture;
    };
    // Names compare without their trailing digits and blanks.
    EXPECT_TRUE(make("Wood 1")->IsEqual(*make("Wood2")));
    // The hash has to strip names just as the equality does; hashing the full name would part
    // "Wood 1" from "Wood2" before they could be compared.
    EXPECT_EQ(FbxV5TextureContentHash(*make("Wood 1")), FbxV5TextureContentHash(*make("Wood2")));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const FbxFileTexture* first = make("Wood");
        FbxFileTexture* second = make("Wood");
        row.change(*second);
        EXPECT_FALSE(second->IsEqual(*first));
        EXPECT_NE(FbxV5TextureContentHash(*second), FbxV5TextureContentHash(*first));
    }
}

// A material element bound to a node hands all its items to the node on every write:
// no item may name a material already destroyed.
TEST_F(FbxLegacyMergeEqualTest, ANodesElementNamesOnlyLiveMaterialsThroughTheMerge) {
    FbxSurfaceLambert* red = AddMaterial<FbxSurfaceLambert>("Red", 1.0);
    FbxSurfaceLambert* blue = AddMaterial<FbxSurfaceLambert>("Blue", 0.5);
    FbxSurfaceLambert* red2 = AddMaterial<FbxSurfaceLambert>("Red2", 1.0);
    FbxSurfaceLambert* red3 = AddMaterial<FbxSurfaceLambert>("Red3", 1.0);
    // Red2 and Red3 stand before the survivor. When the first item is rewritten, the second still
    // names Red3, so Red3 must be alive until the element holds no merged material.
    for (FbxSurfaceMaterial* material : std::vector<FbxSurfaceMaterial*>{red2, red3, blue, red}) {
        ASSERT_GE(mMesh->AddMaterial(material, 0, nullptr, true), 0);
    }
    // As an FBX 5 mesh read with its materials: the element binds to the node when the
    // mesh joins it, and the node gets the items at the element's next write.
    FbxNode* node = FbxNode::Create(mManager, "Body");
    mScene->AttachSourceObject(node);
    // The materials are on the mesh before this call, so the node takes over an element that is
    // already filled.
    node->SetNodeAttribute(mMesh);

    FbxV5MergeEqualMaterials(V5(), *mScene);

    EXPECT_EQ(MaterialItems(0), (std::vector<FbxObject*>{red, red, blue, red}));
    std::vector<FbxObject*> onNode;
    for (int32_t i = 0; i < node->MaterialCount(); ++i) onNode.push_back(node->MaterialAt(i));
    // The node must show the repeats too: four entries for two materials, in the element's order.
    EXPECT_EQ(onNode, MaterialItems(0));
}

// The node "Coat" holds the materials its links made slots for; its polygons' indexes
// follow the file's numbering of the links. Links of another node change nothing here,
// and indexes outside the file's slots stay for the validation.
TEST_F(FbxLegacyMergeEqualTest, MaterialSlotsFollowTheMaterialsTheLinksNamed) {
    FbxSurfaceLambert* felt = AddMaterial<FbxSurfaceLambert>("Felt", 1.0);
    FbxSurfaceLambert* silk = AddMaterial<FbxSurfaceLambert>("Silk", 0.5);
    FbxNode* coat = FbxNode::Create(mManager, "Coat");
    FbxNode* other = FbxNode::Create(mManager, "Other");
    // The links give the file's numbering; the expected values are the polygon indexes after the
    // renumbering.
    struct Case {
        const char* what;
        FbxHandlerVector<FbxV5MaterialLink> links;
        std::vector<int32_t> expected;  // for the indexes 0, 1, 2, -1, 3
    };
    // In the first case the file numbers felt 0, silk 1 and felt 2, while the node has just felt
    // in slot 0 and silk in slot 1, so index 2 becomes 0. In the second, silk is number 2 and
    // becomes 1. In the last, counting the other node's links would make index 2 mean felt and
    // turn it into 0; it stays 2.
    const Case cases[] = {
        {"felt named twice, last", {{coat, felt}, {coat, silk}, {coat, felt}}, {0, 1, 0, -1, 3}},
        {"felt named twice, first", {{coat, felt}, {coat, felt}, {coat, silk}}, {0, 0, 1, -1, 3}},
        {"each named once", {{coat, felt}, {coat, silk}}, {0, 1, 2, -1, 3}},
        {"another node's repeat",
         {{other, felt}, {other, felt}, {coat, felt}, {coat, silk}},
         {0, 1, 2, -1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The renumbering writes into the index array, so each case needs a mesh with untouched
        // indexes.
        mMesh = FbxMesh::Create(mManager, "mesh");
        // Takes the previous case's mesh and materials off the node; otherwise the slots would not
        // start again at felt 0 and silk 1.
        coat->RootProperty().DisconnectAllSourceObjects();
        coat->SetNodeAttribute(mMesh);
        ASSERT_GE(coat->AddMaterial(felt), 0);
        ASSERT_GE(coat->AddMaterial(silk), 0);
        mMesh->InitMaterialChannel(int32_t(FbxLayerMappingMode::eByPolygon));
        FbxLayerChannelArray& indexes = mMesh->MaterialChannelAt(0)->GetIndexArray();
        for (int32_t index : {0, 1, 2, -1, 3}) indexes.Add(&index);

        // Gets the links and nothing else, so it has to reach the mesh through the node that a
        // link names.
        FbxV5RenumberMaterialSlots(c.links);

        std::vector<int32_t> got;
        for (int32_t i = 0; i < indexes.GetCount(); ++i) {
            int32_t index = 0;
            indexes.GetAt(i, index);
            got.push_back(index);
        }
        EXPECT_EQ(got, c.expected);
        // Only indexes change; the node keeps its two slots.
        EXPECT_EQ(coat->MaterialCount(), 2);
    }
}

// Comparing all pairs of 2000 materials would take 1,999,000 comparisons. With 20 distinct
// contents, each group has 100 members.
TEST_F(FbxLegacyMergeEqualTest, ThousandsOfRepeatedMaterialsMerge) {
    constexpr int kDistinct = 20;
    constexpr int kCount = 2000;
    std::vector<FbxObject*> made;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "Material" + std::to_string(i);
        // The level repeats every 20 materials: number 37 gets 17 and must end up as material 17.
        FbxSurfaceLambert* material = AddMaterial<FbxSurfaceLambert>(name.c_str(), i % kDistinct);
        ASSERT_GE(mMesh->AddMaterial(material, 0, nullptr, true), 0);
        made.push_back(material);
    }

    FbxV5MergeEqualMaterials(V5(), *mScene);

    // The first 20 materials have the levels 0 to 19, so each is the earliest of its group and
    // survives.
    const std::vector<FbxObject*> survivors(made.begin(), made.begin() + kDistinct);
    EXPECT_EQ(SceneMaterials(), survivors);
    const std::vector<FbxObject*> items = MaterialItems(0);
    ASSERT_EQ(items.size(), static_cast<size_t>(kCount));
    // ASSERT ends the test at the first wrong item, where EXPECT could report up to 2000.
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(items[i], survivors[i % kDistinct]) << i;
    // Every name stays, naming its survivor.
    EXPECT_EQ(V5().ObjectNameCount(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "Material::Material" + std::to_string(i);
        ASSERT_EQ(V5().FindObjectByFullName(name.c_str()), survivors[i % kDistinct]) << i;
    }
}

}  // namespace
}  // namespace vuvuvu
