#pragma once
// Small hand-built scenes for the scene validator: one object manager and one
// scene per test, meshes on nodes under the root, layer elements, skins and
// shapes, and the validator's findings as plain texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

class SceneValidatorTest : public ::testing::Test {
protected:
    using Mode = FbxLayerMappingMode;
    using Ref = FbxLayerReferenceMode;
    using V = FbxSceneValidator;

    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mScene = FbxScene::Create(mManager, "scene");
        mStatus.SetKeepHistory(true);
    }
    void TearDown() override {
        ClearMessages();
        mManager->Destroy();
    }

    FbxSceneValidator MakeValidator() { return FbxSceneValidator(mScene, &mStatus, &mMessages); }

    FbxNode* NodeUnderRoot(const char* name) {
        FbxNode* node = FbxNode::CreateInContainer(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }

    // Makes child a child of parent even when that closes a loop: a node
    // refuses such a link when asked, so the tables are linked without asking,
    // as for a hierarchy put together past that guard.
    static bool LinkPastTheGuard(FbxNode* parent, FbxNode* child) {
        constexpr int32_t kObjectLink = 6;  // the type word a plain object connection gets
        return FbxPropertyTable::Connect(*parent->GetPropertyTable(), 0, *child->GetPropertyTable(), 0,
                                         kObjectLink);
    }

    // A node under the root with `materials` materials, holding a mesh of
    // `points` control points and one triangle over the first three.
    FbxMesh* MeshOnNode(const char* name, int32_t points, int32_t materials = 0) {
        FbxNode* node = NodeUnderRoot(name);
        for (int32_t i = 0; i < materials; ++i) {
            node->AddMaterial(FbxSurfaceMaterial::CreateInContainer(mScene, "material"));
        }
        FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, "");
        node->SetNodeAttribute(mesh);
        mesh->ResetControlPoints(points);
        mesh->StartPolygon();
        for (int32_t corner = 0; corner < 3; ++corner) mesh->AppendPolygonVertex(corner);
        mesh->FinishPolygon();
        return mesh;
    }

    // The geometry as the attribute of a new node under the root.
    template <typename T>
    T* OnNode(T* geometry, const char* nodeName) {
        NodeUnderRoot(nodeName)->SetNodeAttribute(geometry);
        return geometry;
    }

    // A new element of the kind in layer 0 with the modes and `directItems`
    // zero items in its direct array, then the indices.
    static FbxLayerChannel* AddElement(FbxGeometryBase& geometry, int32_t kind, FbxLayerMappingMode mapping,
                                       FbxLayerReferenceMode reference, int32_t directItems = 0,
                                       const std::vector<int32_t>& indices = {}) {
        if (geometry.LayerCount() == 0) geometry.AppendLayer();
        FbxGeometryLayer* layer = geometry.LayerAt(0);
        FbxLayerChannel* element = FbxLayerKind::IsTexture(kind)
                                       ? layer->CreateChannel(kind, FbxLayerSlot::eUVSet)
                                       : layer->CreateChannel(kind);
        element->SetMappingMode(mapping);
        element->SetReferenceMode(reference);
        if (directItems > 0) element->GetDirectArray().SetItemCount(directItems);
        for (int32_t index : indices) element->GetIndexArray().Add(&index);
        return element;
    }

    // A skin on the geometry with one cluster linked to a node, listing the indices.
    FbxCluster* SkinnedCluster(FbxGeometry& geometry, const std::vector<int32_t>& indices,
                               FbxSkin** skinOut = nullptr) {
        FbxSkin* skin = FbxSkin::CreateInContainer(mScene, "skin");
        geometry.AttachDeformer(skin);
        FbxCluster* cluster = FbxCluster::CreateInContainer(mScene, "cluster");
        skin->AttachSourceObject(cluster);
        cluster->AttachLinkNode(NodeUnderRoot("bone"));
        cluster->ResizeInfluences(static_cast<int32_t>(indices.size()));
        for (size_t i = 0; i < indices.size(); ++i) cluster->GetControlPointIndexData()[i] = indices[i];
        if (skinOut) *skinOut = skin;
        return cluster;
    }

    // A shape of the base geometry's blend shape, naming the base's points.
    FbxShape* ShapeOf(FbxGeometry* base, const std::vector<int32_t>& indices) {
        FbxShape* shape = FbxShape::CreateInContainer(mScene, "target");
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::CreateInContainer(mScene, "channel");
        if (base) {
            FbxBlendShape* blendShape = FbxBlendShape::CreateInContainer(mScene, "blend");
            base->AttachDeformer(blendShape);
            blendShape->AttachSourceObject(channel);
        }
        channel->AppendTargetShape(shape, 100.0);
        const auto count = static_cast<int32_t>(indices.size());
        shape->ResetControlPoints(count);
        shape->ResizePointIndices(count);
        for (int32_t i = 0; i < count; ++i) shape->PointIndexData()[i] = indices[i];
        return shape;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const FbxCharString* message : mMessages) texts.emplace_back(message->Text());
        return texts;
    }
    std::vector<std::string> StatusHistory() const {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < mStatus.HistoryCount(); ++i) texts.emplace_back(mStatus.HistoryAt(i));
        return texts;
    }
    void ClearMessages() {
        for (FbxCharString* message : mMessages) FbxCharString::DeleteHeapString(message);
        mMessages.Free();
        mStatus.Clear();
    }

    FbxObjectManager* mManager = nullptr;
    FbxScene* mScene = nullptr;
    FbxErrorState mStatus;
    FbxDynArray<FbxCharString*> mMessages;
};

}  // namespace vuvuvu
