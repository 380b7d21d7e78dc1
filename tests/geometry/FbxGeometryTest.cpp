/*
 * Tests what a geometry adds to a layer container: its place in the class table, the flat
 * numbering of skin clusters, and its part in the scene's material and texture passes. It also
 * tests how a node picks the mesh, curve, surface or subdivision among its attributes. For that
 * last test a class is registered that reports the mesh's type code without deriving from the
 * mesh, so that the type code and the class can disagree. The registration happens during static
 * initialization, before a test creates its first object of that class.
 */
#include "vuvuvu/geometry/FbxGeometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "FbxDeformerTestSupport.h"
#include "tests/support/FbxTestClasses.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxSubDiv.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace vuvuvu {
namespace {

using GeometryClassTest = DeformerTest;

TEST_F(GeometryClassTest, TheChainDownToGeometryIsRegistered) {
    struct Row {
        const char* name;
        FbxClassHandle handle;
        FbxClassHandle parent;
    };
    // Each row's parent is the class of the row before it, so the rows together check an unbroken
    // chain from the node attribute down to the geometry.
    const Row rows[] = {
        {"FbxLayerContainer", FbxLayerContainer::ClassId, FbxNodeAttribute::ClassId},
        {"FbxGeometryBase", FbxGeometryBase::ClassId, FbxLayerContainer::ClassId},
        {"FbxGeometry", FbxGeometry::ClassId, FbxGeometryBase::ClassId},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FbxObjectManager::FindClassByName(row.name), row.handle);
        EXPECT_TRUE(row.handle.Inherits(row.parent));
        // Makes a row fail when child and parent share one handle, whatever Inherits answers for a
        // class and itself.
        EXPECT_NE(row.handle, row.parent);
    }
    FbxGeometry* geometry = FbxGeometry::Create(mManager, "mesh");
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->GetClassHandle(), FbxGeometry::ClassId);
    // A plain geometry has no attribute kind of its own; classes such as ImpostorMesh below
    // override this to report one.
    EXPECT_EQ(geometry->GetAttributeType(), FbxNodeAttribute::eUnknown);
    EXPECT_STREQ(geometry->GetNamePrefix().Text(), "Geometry::");
}

// The unit conversion reaches every cluster of every skin through the geometry,
// skins in connection order, each skin's clusters in its own order.
TEST_F(GeometryClassTest, SkinBindingsRunOverAllSkins) {
    FbxGeometry* geometry = FbxGeometry::Create(mManager, "mesh");
    // The calls below go through the editor interface, the way code that knows nothing of the
    // geometry's skins would reach the clusters.
    FbxSkinBindingEditor& editor = *geometry;
    EXPECT_EQ(editor.SkinClusterCount(), 0);
    FbxSkin* first = Skin("first");
    FbxSkin* second = Skin("second");
    FbxCluster* clusters[3] = {Cluster("a"), Cluster("b"), Cluster("c")};
    // One cluster in the first skin and two in the second give the flat indices 0 for a, 1 for b
    // and 2 for c.
    first->AttachSourceObject(clusters[0]);
    second->AttachSourceObject(clusters[1]);
    second->AttachSourceObject(clusters[2]);
    geometry->AttachSourceObject(first);
    // Connected directly to the geometry and between the two skins, this cluster must neither be
    // counted nor shift the indices of those after it.
    geometry->AttachSourceObject(Cluster("not a skin"));
    geometry->AttachSourceObject(second);
    ASSERT_EQ(editor.SkinClusterCount(), 3);

    for (int32_t i = 0; i < 3; ++i) {
        // Each index gets its own matrix, with a diagonal of 2, 3 or 4 and a last row starting
        // with 0, 1 or 2, so a value written to the wrong cluster would show.
        const double d = i + 2.0;
        const double rows[4][4] = {
            {d, 0, 0, 0}, {0.5, d, 0, 0}, {0, 0, -d, 0}, {static_cast<double>(i), 1, 2, 1}};
        editor.SetClusterMatrix(i, FbxClusterMatrix::eTransformLink, Rows(rows));
        // The cluster is read directly as well as through the editor, because a wrong index used
        // for both writing and reading would go unnoticed through the editor alone.
        EXPECT_TRUE(SameDoubles(clusters[i]->StoredBindMatrix(FbxClusterMatrix::eTransformLink), Rows(rows)))
            << i;
        EXPECT_TRUE(SameDoubles(editor.GetClusterMatrix(i, FbxClusterMatrix::eTransformLink), Rows(rows)))
            << i;
    }
    // An index outside 0 to 2 reads as a default-constructed matrix.
    EXPECT_TRUE(SameDoubles(editor.GetClusterMatrix(3, FbxClusterMatrix::eTransform), FbxAffineMatrix()));
    EXPECT_TRUE(SameDoubles(editor.GetClusterMatrix(-1, FbxClusterMatrix::eTransform), FbxAffineMatrix()));
    // Writing outside the range has no result to compare; the call just has to return.
    editor.SetClusterMatrix(3, FbxClusterMatrix::eTransform, FbxAffineMatrix());
}

// The scene's fix-up passes turn index-form channels of a real geometry into
// index-to-direct form over the node's materials and textures.
TEST_F(GeometryClassTest, SceneFixupsResolveIndexFormChannels) {
    FbxScene* scene = FbxScene::Create(mManager, "scene");
    FbxGeometry* geometry = FbxGeometry::Create(mManager, "mesh");
    scene->AttachSourceObject(geometry);
    FbxNode* node = Node("node");
    node->SetNodeAttribute(geometry);
    FbxSurfacePhong* materials[2] = {FbxSurfacePhong::Create(mManager, "m0"),
                                     FbxSurfacePhong::Create(mManager, "m1")};
    FbxTexture* textures[2] = {FbxTexture::Create(mManager, "t0"), FbxTexture::Create(mManager, "t1")};
    // The order of connection fixes what an index means: 0 is m0 or t0, and 1 is m1 or t1.
    for (int i = 0; i < 2; ++i) {
        node->AddMaterial(materials[i]);
        node->AttachSourceObject(textures[i]);
    }
    FbxGeometryLayer& layer = *geometry->LayerAt(geometry->AppendLayer());
    FbxLayerChannel* materialChannel = layer.CreateChannel(FbxLayerKind::eMaterial, false);
    // In index form the channel stores only positions in the node's material list; the direct
    // array is left for the pass to fill.
    materialChannel->SetReferenceMode(FbxLayerReferenceMode::eIndex);
    for (int32_t index : {1, 0, 1}) materialChannel->GetIndexArray().Add(&index);
    FbxLayerChannel* textureChannel = layer.CreateChannel(FbxLayerKind::eDiffuseTexture, false);
    textureChannel->SetReferenceMode(FbxLayerReferenceMode::eIndex);
    // 7 is beyond the node's two textures, and texture 0 is not used at all; the checks below
    // cover both cases.
    for (int32_t index : {1, 1, 7}) textureChannel->GetIndexArray().Add(&index);

    scene->ResolveMaterialLayerReferences();
    scene->ResolveTextureLayerReferences();

    auto referenceAt = [](FbxLayerChannel& channel, int32_t index) {
        FbxObject* item = nullptr;
        return channel.GetDirectArray().GetAt(index, item) ? item : nullptr;
    };
    auto indexAt = [](FbxLayerChannel& channel, int32_t index) {
        // Starting from -2 keeps an item that was not written apart from the -1 that the texture
        // check expects.
        int32_t item = -2;
        channel.GetIndexArray().GetAt(index, item);
        return item;
    };
    EXPECT_EQ(materialChannel->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
    // Looks up each index in the direct array instead of expecting fixed numbers, so the order in
    // which the pass lists the materials is left open. The indices 1, 0, 1 must still lead to m1,
    // m0, m1.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(referenceAt(*materialChannel, indexAt(*materialChannel, i)), materials[i == 1 ? 0 : 1])
            << i;
    }
    EXPECT_EQ(textureChannel->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
    // The direct array takes only the texture in use, and takes it once, so the indices 1, 1, 7
    // become 0, 0, -1, where -1 marks the texture that does not exist.
    ASSERT_EQ(textureChannel->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(referenceAt(*textureChannel, 0), textures[1]);
    EXPECT_EQ(indexAt(*textureChannel, 0), 0);
    EXPECT_EQ(indexAt(*textureChannel, 1), 0);
    EXPECT_EQ(indexAt(*textureChannel, 2), -1);
    // A write lock left on the array by the pass would make later reads of it fail.
    EXPECT_FALSE(materialChannel->GetDirectArray().IsWriteLocked());

    // A geometry no node uses keeps no material or texture channels.
    node->SetNodeAttribute(nullptr);
    scene->ConnectMaterialLayersToNodes();
    scene->ConnectTextureLayersToNodes();
    EXPECT_EQ(layer.GetMaterialChannel(), nullptr);
    EXPECT_EQ(layer.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture), nullptr);
    EXPECT_EQ(geometry->RegisteredCount(), 0);
}

// Answers the mesh's type code without being a mesh.
class ImpostorMesh : public FbxGeometry {
public:
    // Filled through the pointer in the class row below; the test creates the impostor by this
    // handle.
    static FbxClassHandle ClassId;
    using FbxGeometry::FbxGeometry;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<ImpostorMesh>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    int32_t GetAttributeType() const override { return eMesh; }
};
FbxClassHandle ImpostorMesh::ClassId;

// The parent is the geometry and not the mesh. That makes the class check fail while
// GetAttributeType still answers eMesh.
const FbxClassRow kImpostorMeshRows[] = {
    {FbxClassTable::kProgramPlace, &ImpostorMesh::ClassId, "TestImpostorMesh", &FbxGeometry::ClassId,
     ImpostorMesh::Allocate, nullptr, nullptr, nullptr},
};
const FbxClassRowSet kImpostorMeshRowSet = {"geometry-impostor-mesh-test", kImpostorMeshRows, {}};
// Must stay below the rows and the row set, since objects in one file are initialized in the order
// of their definitions and the registrar is handed the row set.
const FbxTestClassRegistrar kImpostorMeshRegistrar(kImpostorMeshRowSet);

// The node's geometry decides when it is of the kind asked for; otherwise the
// first attribute of that kind does, and either way only when its class fits.
TEST_F(GeometryClassTest, NodeGeometryGettersTakeTheGeometryThenTheFirstOfTheKind) {
    enum Made { eMesh, eCurve, eSurface, eSubDiv, eNurbs, eSkeleton, eImpostor };
    auto make = [this](Made kind) -> FbxNodeAttribute* {
        switch (kind) {
            case eMesh:
                return FbxMesh::Create(mManager, "mesh");
            case eCurve:
                return FbxNurbsCurve::Create(mManager, "curve");
            case eSurface:
                return FbxNurbsSurface::Create(mManager, "surface");
            case eSubDiv:
                return FbxSubDiv::Create(mManager, "subdiv");
            case eNurbs:
                return FbxNurbs::Create(mManager, "nurbs");
            case eSkeleton:
                return FbxSkeleton::Create(mManager, "skeleton");
            case eImpostor:
                // Created by class handle because ImpostorMesh declares no Create of its own; the
                // manager hands back a more general pointer, hence the cast.
                return static_cast<FbxNodeAttribute*>(
                    mManager->CreateObjectOfClass(ImpostorMesh::ClassId, "x"));
        }
        return nullptr;
    };
    struct Case {
        const char* what;
        std::vector<Made> attributes;
        // Position in attributes of the node's default attribute; not used when the list is empty.
        int32_t defaultIndex;
        // The index each getter answers (mesh, curve, surface, subdivision), -1 for null.
        int32_t expected[4];
    };
    // With mesh, nurbs, mesh and default 2 the default itself is the answer; with default 1 it is
    // a geometry of another kind, so the search starts over and finds index 0. With impostor, mesh
    // and default 0 the impostor's code decides, its class does not fit, and the answer is null
    // instead of the real mesh at index 1.
    const Case cases[] = {
        {"each kind once", {eMesh, eCurve, eSurface, eSubDiv}, 0, {0, 1, 2, 3}},
        {"the default is no geometry", {eSkeleton, eMesh}, 0, {1, -1, -1, -1}},
        {"the default geometry comes first", {eMesh, eNurbs, eMesh}, 2, {2, -1, -1, -1}},
        {"a geometry of another kind", {eMesh, eNurbs, eMesh}, 1, {0, -1, -1, -1}},
        {"the geometry's code without its class", {eImpostor, eMesh}, 0, {-1, -1, -1, -1}},
        {"the first of the code without its class", {eSkeleton, eImpostor, eMesh}, 0, {-1, -1, -1, -1}},
        {"no attribute", {}, 0, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FbxNode* node = Node(c.what);
        std::vector<FbxNodeAttribute*> attached;
        for (Made kind : c.attributes) {
            attached.push_back(make(kind));
            ASSERT_TRUE(node->AttachNodeAttribute(attached.back()));
        }
        // An empty node has no attribute that could be made the default.
        if (!attached.empty()) {
            ASSERT_TRUE(node->SetDefaultAttributeIndex(c.defaultIndex));
        }
        // The order must match that of the expected indices in Case.
        const FbxNodeAttribute* answers[4] = {node->MeshAttribute(), node->NurbsCurveAttribute(),
                                              node->NurbsSurfaceAttribute(), node->SubDivAttribute()};
        for (int g = 0; g < 4; ++g) {
            EXPECT_EQ(answers[g], c.expected[g] < 0 ? nullptr : attached[c.expected[g]]) << "getter " << g;
        }
    }
}

}  // namespace
}  // namespace vuvuvu
