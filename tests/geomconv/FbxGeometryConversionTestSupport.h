#pragma once
// Scenes built in memory for the geometry-conversion tests: one manager and scene
// per test, nodes with materials, meshes from point and polygon lists, and the
// layer elements and deformers the conversions carry.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::geomconv_test {

using Polygons = std::vector<std::vector<int32_t>>;

// Point i lies at (i, 10 i, 100 i): a new mesh's points tell which old ones it kept.
inline FbxVec4 PointOf(int32_t i) {
    return FbxVec4(i, 10.0 * i, 100.0 * i, 1.0);
}

// The cube whose faces 0 to 2 use material 0 and faces 3 to 5 material 1; each
// half leaves out one corner (7, resp. 1).
inline const Polygons& CubeFaces() {
    static const Polygons faces = {{0, 1, 2, 3}, {0, 1, 5, 4}, {1, 2, 6, 5},
                                   {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    return faces;
}

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mScene = FbxScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // A node below the root with that many materials.
    FbxNode* Node(const char* name, int32_t materialCount = 0) {
        FbxNode* node = FbxNode::Create(mManager, name);
        mScene->GetRootNode()->AddChild(node);
        for (int32_t m = 0; m < materialCount; ++m) {
            const std::string materialName = std::string(name) + "_m" + std::to_string(m);
            node->AddMaterial(FbxSurfaceMaterial::Create(mManager, materialName.c_str()));
        }
        return node;
    }

    // A mesh of pointCount points (PointOf) and the polygons, attached to the node.
    FbxMesh* Mesh(FbxNode* node, int32_t pointCount, const Polygons& polygons, const char* name = "mesh") {
        FbxMesh* mesh = FbxMesh::Create(mManager, name);
        mesh->ResizeControlPoints(pointCount);
        for (int32_t i = 0; i < pointCount; ++i) mesh->ControlPointData()[i] = PointOf(i);
        for (const auto& polygon : polygons) {
            mesh->StartPolygon();
            for (int32_t corner : polygon) mesh->AppendPolygonVertex(corner);
        }
        if (node) node->AttachNodeAttribute(mesh);
        return mesh;
    }

    // Layer 0's material element by polygon, index-to-direct, with these indexes
    // (as many as given, whatever the polygon count).
    static void MaterialIndexes(FbxMesh* mesh, const std::vector<int32_t>& indexes) {
        mesh->InitMaterialChannel(static_cast<int32_t>(FbxLayerMappingMode::eByPolygon));
        FbxLayerChannelArray& array = mesh->MaterialChannelAt(0)->GetIndexArray();
        array.ReallocItems(static_cast<int32_t>(indexes.size()));
        for (int32_t i = 0; i < static_cast<int32_t>(indexes.size()); ++i) array.SetAt(i, &indexes[i]);
    }

    // The mesh attributes of the node, in order.
    static std::vector<FbxMesh*> MeshesOf(const FbxNode* node) {
        std::vector<FbxMesh*> meshes;
        for (int32_t i = 0; i < node->GetNodeAttributeCount(); ++i) {
            FbxNodeAttribute* attribute = node->GetNodeAttributeByIndex(i);
            if (attribute && attribute->IsA(FbxMesh::ClassId))
                meshes.push_back(static_cast<FbxMesh*>(attribute));
        }
        return meshes;
    }
    static std::vector<std::string> NamesOf(const std::vector<FbxMesh*>& meshes) {
        std::vector<std::string> names;
        for (const FbxMesh* mesh : meshes) names.emplace_back(mesh->GetName());
        return names;
    }
    // The old point each of the mesh's points was made from (by PointOf).
    static std::vector<int32_t> OldPointsOf(const FbxMesh* mesh) {
        std::vector<int32_t> points;
        for (int32_t i = 0; i < mesh->ControlPointCount(); ++i)
            points.push_back(static_cast<int32_t>(mesh->ControlPointAt(i)[0]));
        return points;
    }
    static Polygons PolygonsOf(const FbxMesh* mesh) {
        Polygons polygons;
        for (int32_t p = 0; p < mesh->CountPolygons(); ++p) {
            polygons.emplace_back();
            for (int32_t k = 0; k < mesh->PolygonSize(p); ++k)
                polygons.back().push_back(mesh->PolygonVertex(p, k));
        }
        return polygons;
    }

    // The items of an array, read one by one.
    template <typename T>
    static std::vector<T> Items(FbxLayerChannelArray& array) {
        std::vector<T> items(static_cast<size_t>(array.GetCount()));
        for (size_t i = 0; i < items.size(); ++i) array.GetAt(static_cast<int32_t>(i), items[i]);
        return items;
    }
    template <typename T>
    static void Fill(FbxLayerChannelArray& array, const std::vector<T>& items) {
        array.ReallocItems(static_cast<int32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) array.SetAt(static_cast<int32_t>(i), &items[i]);
    }

    bool Alive(const FbxObject* object) const {
        for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
            if (mManager->GetObjectAt(i) == object) return true;
        }
        return false;
    }

    // The mesh's first blend shape with one channel per target, each target a full
    // copy of the base points moved by (0, 0, 1000 + its number).
    std::vector<FbxShape*> Morph(FbxMesh* mesh, int32_t targetCount) {
        FbxBlendShape* blendShape = FbxBlendShape::Create(mManager, "morph");
        mesh->AttachDeformer(blendShape);
        std::vector<FbxShape*> shapes;
        for (int32_t t = 0; t < targetCount; ++t) {
            FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(mManager, "channel");
            blendShape->AttachSourceObject(channel);
            FbxShape* shape = FbxShape::Create(mManager, ("target" + std::to_string(t)).c_str());
            shape->ResizeControlPoints(mesh->ControlPointCount());
            for (int32_t i = 0; i < mesh->ControlPointCount(); ++i) {
                const FbxVec4 base = mesh->ControlPointAt(i);
                shape->ControlPointData()[i] = FbxVec4(base[0], base[1], base[2] + 1000.0 + t, 1.0);
            }
            channel->AppendTargetShape(shape, 100.0);
            shapes.push_back(shape);
        }
        return shapes;
    }

    // The first layer of the first stack, made on first use.
    FbxAnimLayer* Layer() {
        if (!mLayer) {
            EXPECT_TRUE(mScene->CreateAnimStack("take", nullptr));
            auto* stack = static_cast<FbxAnimStack*>(mScene->GetCurrentAnimationStack());
            mLayer = stack ? stack->GetLayer(0) : nullptr;
        }
        return mLayer;
    }

    // A keyed "DeformPercent" curve of the channel on the layer.
    FbxAnimCurve* KeyedWeight(FbxBlendShapeChannel* channel, float value) {
        const FbxCharString name = channel->DeformPercent.GetName();
        FbxObject* made = channel->DeformPercent.FindAnimCurve(Layer(), name.Text(), name.Text(), true);
        auto* curve = static_cast<FbxAnimCurve*>(made);
        if (curve)
            curve->SetKey(curve->AddKeyAtTime(FbxTimeValue(0)), FbxTimeValue(0), value,
                          eKFInterpolationLinear);
        return curve;
    }
    static FbxAnimCurveNode* WeightNode(FbxBlendShapeChannel* channel, FbxAnimLayer* layer) {
        return static_cast<FbxAnimCurveNode*>(channel->DeformPercent.FindCurveNode(layer, false));
    }

    FbxObjectManager* mManager = nullptr;
    FbxScene* mScene = nullptr;
    FbxAnimLayer* mLayer = nullptr;
};

}  // namespace vuvuvu::geomconv_test
