// Material and texture names per mesh: the property walk, the fallback name and
// its console line, meshes separated by material, and the file-name trim.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/CollectSkeleton.h"
#include "converter/ConversionRecords.h"
#include "converter/MaterialExtraction.h"
#include "converter/MeshExtraction.h"
#include "tests/converter/ExtractionTestSupport.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"

namespace tarvik::extraction_test {
namespace {

using vuvuvu::FbxLayerMappingMode;

// Either slash separates, and a drive or server root is never part of the name: "D:wood.dds" gives
// "wood.dds" and "\\\\server" gives nothing. A digit before the colon makes no drive, so
// "1:odd.png" stays whole. A path that ends in a separator gives an empty name.
TEST(TextureFileName, KeepsTheTextAfterTheLastSeparatorOutsideTheRoot) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"wood.dds", "wood.dds"},
        {"textures/wood.dds", "wood.dds"},
        {"C:\\art\\skin.png", "skin.png"},
        {"D:wood.dds", "wood.dds"},
        {"textures/", ""},
        {"C:\\", ""},
        {"C:", ""},
        {"\\\\server\\share\\maps\\a.png", "a.png"},
        {"//server/b.png", "b.png"},
        {"\\\\server", ""},
        {"\\\\server\\", ""},
        {"mixed\\seps/c.tga", "c.tga"},
        {"1:odd.png", "1:odd.png"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TextureFileName(c.path), c.expected);
    }
}

// Each test builds nodes with materials, runs the passes through Extract, and compares the context
// as "material|texture" strings, one list per mesh and one per entered material.
class MaterialExtraction : public SceneTest {
protected:
    // One triangle is enough for a mesh to be entered. Passing a null node makes a mesh that has
    // no materials to walk.
    vuvuvu::FbxMesh* Triangle(vuvuvu::FbxNode* node, const char* name = "mesh") {
        return Mesh(node, {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 1)}, {{0, 1, 2}}, name);
    }
    // The mesh pass with its console lines.
    std::string Extract(ConversionContext& context) {
        ::testing::internal::CaptureStdout();
        // The trim comes last because it works on the texture paths the mesh pass has put in the
        // context. All three calls run while stdout is captured, so the returned text holds
        // whatever any of them prints.
        CollectSkeleton(context, *mScene);
        ExtractMeshes(context, *mScene);
        TrimTexturePaths(context);
        return ::testing::internal::GetCapturedStdout();
    }
    // One line per mesh entry, in the order of context.meshes, so a line's position is the mesh
    // index.
    static std::vector<std::string> Lines(const ConversionContext& context) {
        std::vector<std::string> lines;
        for (const MeshEntry& mesh : context.meshes)
            lines.push_back(mesh.materialName + "|" + mesh.textureName);
        return lines;
    }
    // One line per entry of context.materials, which is keyed by material name and can therefore
    // be shorter than the mesh list.
    static std::vector<std::string> MaterialLines(const ConversionContext& context) {
        std::vector<std::string> lines;
        for (const auto& [material, texture] : context.materials) lines.push_back(material + "|" + texture);
        return lines;
    }
};

// The walk ends at the first material's diffuse texture, so neither its bump texture nor the
// second material shows up in the lists. The empty console text shows that no fallback name was
// made.
TEST_F(MaterialExtraction, FirstFileTextureReachedDecides) {
    vuvuvu::FbxNode* node = Node("two");
    auto* first = Material(node, "skin", "C:\\art\\skin.png");
    // A bump texture later in the same material's walk is not reached.
    vuvuvu::FbxFileTexture* bump = vuvuvu::FbxFileTexture::Create(mManager, "bump");
    bump->AssignFileName("bump.png");
    first->Bump().ConnectSourceObject(bump, 0);
    Material(node, "cloth", "cloth.png");
    Triangle(node);
    ConversionContext context;
    EXPECT_EQ(Extract(context), "");
    EXPECT_EQ(Lines(context), (std::vector<std::string>{"skin|skin.png"}));
    EXPECT_EQ(MaterialLines(context), (std::vector<std::string>{"skin|skin.png"}));
}

// The number in a fallback name is the index of the mesh, not a count of fallbacks: mesh 0 has its
// texture, so the first name made is Texture1.dds.
TEST_F(MaterialExtraction, FallbackNamesCarryTheMeshIndex) {
    // Mesh 0 has a textured material; mesh 1 none; mesh 2 two untextured ones; mesh 3
    // a texture without file name ahead of one with a name; mesh 4 no node.
    vuvuvu::FbxNode* textured = Node("textured");
    Material(textured, "wood", "wood.dds");
    Triangle(textured, "m0");
    Triangle(Node("bare"), "m1");
    vuvuvu::FbxNode* plain = Node("plain");
    Material(plain, "first");
    // With no texture to stop at, the walk runs through both materials and the mesh keeps the name
    // of the last one, "second".
    Material(plain, "second");
    Triangle(plain, "m2");
    vuvuvu::FbxNode* unnamed = Node("unnamed");
    // An empty file name still ends the walk: the mesh keeps "blank" and gets the fallback
    // Texture3.dds, and "named.png" is not reached.
    Material(unnamed, "blank", "");
    Material(unnamed, "named", "named.png");
    Triangle(unnamed, "m3");
    Triangle(nullptr, "m4");
    ConversionContext context;
    EXPECT_EQ(Extract(context),
              "Not Found TextureFile. Replace to [Texture1.dds]\n"
              "Not Found TextureFile. Replace to [Texture2.dds]\n"
              "Not Found TextureFile. Replace to [Texture3.dds]\n"
              "Not Found TextureFile. Replace to [Texture4.dds]\n");
    // Meshes 1 and 4 both have an empty material name. Each keeps its own texture here, but the
    // material list below holds that name just once, with Texture1.dds, so Texture4.dds is missing
    // from it.
    EXPECT_EQ(Lines(context),
              (std::vector<std::string>{"wood|wood.dds", "|Texture1.dds", "second|Texture2.dds",
                                        "blank|Texture3.dds", "|Texture4.dds"}));
    // The empty material name is a key like any other, entered once.
    EXPECT_EQ(MaterialLines(context),
              (std::vector<std::string>{"wood|wood.dds", "|Texture1.dds", "second|Texture2.dds",
                                        "blank|Texture3.dds"}));
}

// Two different materials with the same name share one entry in the material list, and the first
// mesh to enter it decides its texture. The second mesh still records own.png for itself, so the
// two lists differ on purpose.
TEST_F(MaterialExtraction, SharedMaterialKeepsItsFirstTexture) {
    vuvuvu::FbxNode* a = Node("a");
    Material(a, "shared");
    Triangle(a, "first");
    vuvuvu::FbxNode* b = Node("b");
    Material(b, "shared", "textures/own.png");
    Triangle(b, "second");
    ConversionContext context;
    Extract(context);
    EXPECT_EQ(Lines(context), (std::vector<std::string>{"shared|Texture0.dds", "shared|own.png"}));
    EXPECT_EQ(MaterialLines(context), (std::vector<std::string>{"shared|Texture0.dds"}));
}

// When one material covers the whole mesh, the walk starts from that material instead of the
// node's first. Index 1 selects "blue"; a walk over all the node's materials would have stopped at
// red.png.
TEST_F(MaterialExtraction, MeshOfOneMaterialWalksOnlyThatOne) {
    vuvuvu::FbxNode* node = Node("split");
    Material(node, "red", "red.png");
    Material(node, "blue", "blue.png");
    vuvuvu::FbxMesh* mesh = Triangle(node);
    mesh->InitMaterialChannel(static_cast<int32_t>(FbxLayerMappingMode::eAllSame));
    const int32_t blue = 1;
    mesh->MaterialChannelAt(0)->GetIndexArray().SetAt(0, &blue);
    ConversionContext context;
    Extract(context);
    EXPECT_EQ(Lines(context), (std::vector<std::string>{"blue|blue.png"}));
}

// Through the geometry conversion: a mesh using two materials becomes one mesh
// per material, each entered with its own material, in creation order.
TEST_F(MaterialExtraction, SeparatedMeshesTakeTheirOwnMaterials) {
    vuvuvu::FbxNode* node = Node("panel");
    Material(node, "red", "maps\\red.png");
    Material(node, "blue", "maps/blue.png");
    vuvuvu::FbxMesh* mesh = Mesh(node,
                                 {FbxVec4(0, 0, 0, 1), FbxVec4(1, 0, 0, 1), FbxVec4(1, 1, 0, 1),
                                  FbxVec4(0, 1, 0, 1), FbxVec4(2, 0, 0, 1), FbxVec4(2, 1, 0, 1)},
                                 {{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}});
    mesh->InitMaterialChannel(static_cast<int32_t>(FbxLayerMappingMode::eByPolygon));
    vuvuvu::FbxLayerChannelArray& indexes = mesh->MaterialChannelAt(0)->GetIndexArray();
    indexes.ReallocItems(4);
    // The first two triangles use material 1 (blue) and the last two material 0 (red). The
    // expected order is still red, then blue, so the new meshes follow the material index and not
    // the polygon order.
    const int32_t slots[4] = {1, 1, 0, 0};
    for (int32_t p = 0; p < 4; ++p) indexes.SetAt(p, &slots[p]);
    vuvuvu::FbxGeometryConversion conversion(mManager);
    // Has to run before Extract, which enters the meshes as it finds them in the scene.
    ASSERT_TRUE(conversion.SeparateAllByMaterial(mScene, true));
    ConversionContext context;
    Extract(context);
    EXPECT_EQ(Lines(context), (std::vector<std::string>{"red|red.png", "blue|blue.png"}));
    EXPECT_EQ(MaterialLines(context), (std::vector<std::string>{"red|red.png", "blue|blue.png"}));
    // Separation must neither lose nor repeat a triangle: four in total, two for each mesh.
    EXPECT_EQ(context.polygonCount, 4);
    ASSERT_EQ(context.meshes.size(), 2u);
    EXPECT_EQ(context.meshes[0].polygonCount, 2);
    EXPECT_EQ(context.meshes[1].polygonCount, 2);
    // Material 0's triangles are the last two: their corners lie at x 1 and 2 (mirrored).
    for (size_t i = 0; i < 6; ++i) {
        // The first six indices are the two triangles of mesh 0. Positions are looked up through
        // them because corners can share a vertex record. Points 0 and 3, used only by the blue
        // triangles, lie at x 0 and would fail the check.
        const float x = context.vertices[size_t(context.indices[i])].position[0];
        EXPECT_TRUE(x == -1.0f || x == -2.0f) << i;
    }
}

}  // namespace
}  // namespace tarvik::extraction_test
