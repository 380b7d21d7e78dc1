#pragma once
// What a program does with an imported scene, done to every part of it so that the
// sanitizers see each array the readers filled: node transforms at a few times,
// meshes against their control points, every layer element's arrays, skins and
// their clusters, animation curves and curve nodes. The walk reads through the
// public API and checks what that API leaves to its callers (corner and cluster
// indexes, index arrays), as a careful caller would; what it cannot check is the
// library's to keep whole.

#include <cstdint>
#include <cstring>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::fuzz {

class FbxSceneWalk {
public:
    explicit FbxSceneWalk(FbxScene& scene) : mScene(scene) {}

    // A sum of what was read, so that no read can be left out.
    uint64_t Run() {
        WalkGeometries();
        WalkSkins();
        WalkCurves();
        WalkTransforms();
        return mSink;
    }

private:
    // Each object of the class that the scene holds.
    template <typename T, typename Visit>
    void ForEach(Visit visit) {
        const int32_t count = FbxCountSourcesOfClass(mScene, T::ClassId);
        for (int32_t i = 0; i < count; ++i) {
            if (FbxObject* object = FbxSourceOfClassAt(mScene, T::ClassId, i))
                visit(*static_cast<T*>(object));
        }
    }

    void Take(const void* bytes, size_t size) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i < size; ++i) mSink = mSink * 31 + p[i];
    }
    template <typename T>
    void Take(const T& value) {
        Take(&value, sizeof(value));
    }
    void Take(const FbxAffineMatrix& m) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) Take(m.ElementAt(r, c));
    }

    // Every byte of an array's storage, then item by item through the array itself,
    // which runs the storage's hooks (a material element reads its node's list).
    // The answer is the item count, 0 for an array without storage.
    int32_t WalkArray(FbxLayerChannelArray& array) {
        const FbxLayerChannelStorage* storage = array.GetStorage();
        if (!storage) return 0;
        const int32_t count = storage->Count();
        if (count > 0) Take(storage->Items(), size_t(count) * storage->ItemSize());
        const int32_t seen = array.GetCount();
        Take(seen);
        unsigned char item[64];
        if (seen > 0 && array.ItemSize() <= sizeof(item)) {
            for (int32_t i : {0, seen / 2, seen - 1}) {
                if (array.GetAt(i, item, sizeof(item))) Take(item, array.ItemSize());
            }
        }
        return count;
    }

    // An element read per control point or per corner, as a caller finds its item:
    // straight, or through the index array when the element has one.
    void WalkChannel(FbxLayerChannel& channel, int32_t controlPoints, int32_t corners) {
        Take(channel.GetMappingMode());
        Take(channel.GetReferenceMode());
        FbxLayerChannelArray& direct = channel.GetDirectArray();
        const int32_t items = WalkArray(direct);
        const int32_t indexes = WalkArray(channel.GetIndexArray());
        const FbxLayerChannelStorage* indexStorage = channel.GetIndexArray().GetStorage();
        const FbxLayerChannelStorage* itemStorage = direct.GetStorage();
        int32_t positions = 0;
        switch (channel.GetMappingMode()) {
            case FbxLayerMappingMode::eByControlPoint:
                positions = controlPoints;
                break;
            case FbxLayerMappingMode::eByPolygonVertex:
                positions = corners;
                break;
            default:
                positions = items;
        }
        const bool indexed = channel.GetReferenceMode() != FbxLayerReferenceMode::eDirect && indexStorage &&
                             indexStorage->ItemSize() == sizeof(int32_t);
        for (int32_t p = 0; p < positions && itemStorage; ++p) {
            int32_t item = p;
            if (indexed) {
                if (p >= indexes) break;
                std::memcpy(&item, indexStorage->Items() + size_t(p) * sizeof(int32_t), sizeof(item));
            }
            if (item >= 0 && item < items) Take(itemStorage->Items()[size_t(item) * itemStorage->ItemSize()]);
        }
        if (auto* userData = dynamic_cast<FbxLayerChannelUserData*>(&channel)) {
            for (int32_t c = 0; c < userData->GetColumnCount(); ++c) {
                const char* name = userData->GetColumnName(c);
                if (name) Take(std::strlen(name));
                if (FbxLayerChannelArray* column = userData->GetColumnArray(c)) WalkArray(*column);
            }
        }
    }

    void WalkLayers(FbxGeometryBase& geometry, int32_t controlPoints, int32_t corners) {
        for (int32_t l = 0; l < geometry.LayerCount(); ++l) {
            const FbxGeometryLayer* layer = geometry.LayerAt(l);
            if (!layer) continue;
            for (int32_t kind = FbxLayerKind::eNormal; kind <= FbxLayerKind::eLastTexture; ++kind) {
                if (FbxLayerChannel* channel = layer->GetChannel(kind, FbxLayerSlot::eTexture))
                    WalkChannel(*channel, controlPoints, corners);
                if (!FbxLayerKind::IsTexture(kind)) continue;
                if (FbxLayerChannel* uvs = layer->GetChannel(kind, FbxLayerSlot::eUVSet))
                    WalkChannel(*uvs, controlPoints, corners);
            }
        }
    }

    // Polygons against the corner list, corners against the control points.
    int32_t WalkMesh(const FbxMesh& mesh, int32_t controlPoints) {
        const FbxVec4* points = mesh.ControlPoints();
        const int32_t corners = mesh.PolygonVertexCount();
        const int32_t* cornerData = mesh.PolygonVertexData();
        if (corners > 0) Take(cornerData, size_t(corners) * sizeof(int32_t));
        for (int32_t p = 0; p < mesh.CountPolygons(); ++p) {
            // Every polygon record lies within the corner list; the accessor trusts it.
            const int32_t size = mesh.PolygonSize(p);
            Take(mesh.PolygonStart(p));
            Take(mesh.PolygonGroup(p));
            for (int32_t k = 0; k < size; ++k) {
                const int32_t point = mesh.PolygonVertex(p, k);
                if (point >= 0 && point < controlPoints) Take(points[point]);
            }
        }
        Take(mesh.FirstCornerOutOfRange());
        Take(mesh.IsTriangleMesh());
        for (int32_t e = 0; e < mesh.EdgeCount(); ++e) Take(mesh.EdgeData()[e]);
        return corners;
    }

    void WalkGeometries() {
        ForEach<FbxGeometryBase>([this](FbxGeometryBase& geometry) {
            const int32_t controlPoints = geometry.ControlPointCount();
            if (controlPoints > 0) Take(geometry.ControlPoints(), size_t(controlPoints) * sizeof(FbxVec4));
            int32_t corners = 0;
            if (geometry.GetClassHandle() == FbxMesh::ClassId || geometry.IsA(FbxMesh::ClassId))
                corners = WalkMesh(static_cast<const FbxMesh&>(geometry), controlPoints);
            WalkLayers(geometry, controlPoints, corners);
            if (geometry.IsA(FbxGeometry::ClassId)) {
                const auto& full = static_cast<const FbxGeometry&>(geometry);
                Take(full.DeformerCount());
                Take(full.TotalShapeCount());
                if (full.HasPivot()) Take(full.GetPivot());
            }
        });
    }

    void WalkSkins() {
        ForEach<FbxSkin>([this](FbxSkin& skin) {
            const int32_t blends = skin.BlendIndexCount();
            if (blends > 0) {
                Take(skin.BlendIndexData(), size_t(blends) * sizeof(int32_t));
                Take(skin.BlendWeightData(), size_t(blends) * sizeof(double));
            }
            for (int32_t c = 0; c < skin.ClusterCount(); ++c) {
                const FbxCluster* cluster = skin.ClusterAt(c);
                if (!cluster) continue;
                const int32_t entries = cluster->GetControlPointIndexCount();
                if (entries > 0) {
                    Take(cluster->GetControlPointIndexData(), size_t(entries) * sizeof(int32_t));
                    Take(cluster->GetControlPointWeightData(), size_t(entries) * sizeof(double));
                }
                if (const FbxNode* link = cluster->GetLinkedNode()) Take(std::strlen(link->GetName()));
                if (const FbxNode* associate = cluster->GetAssociatedNode()) Take(associate->GetChildCount());
                Take(cluster->GetBindMeshMatrix());
                Take(cluster->GetBindLinkMatrix());
                Take(cluster->GetBindAssociateMatrix());
                if (cluster->HasBindParentMatrix()) Take(cluster->GetBindParentMatrix());
            }
        });
    }

    // Each curve at its keys, between them and beyond both ends.
    void WalkCurves() {
        ForEach<FbxAnimCurve>([this](FbxAnimCurve& curve) {
            const int32_t keys = curve.KeyCount();
            int32_t last = 0;
            for (int32_t k = 0; k < keys; ++k) {
                const FbxTimeValue time = curve.KeyTime(k);
                Take(time.Ticks());
                Take(curve.KeyValue(k));
                Take(curve.KeyInterpolation(k));
                Take(curve.KeyLeftDerivative(k));
                Take(curve.KeyRightDerivative(k));
                Take(curve.Evaluate(time, &last));
                if (k + 1 < keys) {
                    const FbxTimeValue next = curve.KeyTime(k + 1);
                    Take(curve.Evaluate(FbxTimeValue(time.Ticks() / 2 + next.Ticks() / 2), &last));
                }
            }
            FbxTimeSpan span;
            if (curve.GetKeySpan(span)) {
                Take(curve.Evaluate(span.start.Subtract(FbxTimeValue(kSecond))));
                Take(curve.Evaluate(span.stop.Add(FbxTimeValue(kSecond))));
                Take(curve.EvaluateLeftDerivative(span.stop));
                Take(curve.EvaluateRightDerivative(span.start));
            }
            Take(curve.Evaluate(FbxTimeValue(0)));
            Take(curve.ChannelValue());
        });
        ForEach<FbxAnimCurveNode>([this](FbxAnimCurveNode& node) {
            double values[16];
            if (node.EvaluateChannels(values, 16, FbxTimeValue(kSecond))) {
                const int32_t channels = node.EvaluatedChannelCount();
                for (int32_t c = 0; c < channels && c < 16; ++c) Take(values[c]);
            }
        });
    }

    void WalkNodes(FbxTimeValue time) {
        const int32_t count = mScene.GetNodeCount();
        for (int32_t i = 0; i < count; ++i) {
            FbxNode* node = mScene.GetNode(i);
            if (!node) continue;
            if (const auto global = node->EvaluateTransformAt(time)) Take(*global);
            if (const auto local = node->EvaluateLocalTransformAt(time)) Take(*local);
        }
    }

    // At the start, middle and end of the first two stacks, each made current in turn.
    void WalkTransforms() {
        const int32_t stacks = FbxCountSourcesOfClass(mScene, FbxAnimStack::ClassId);
        WalkNodes(FbxTimeValue(0));
        for (int32_t s = 0; s < stacks && s < 2; ++s) {
            auto* stack = static_cast<FbxAnimStack*>(FbxSourceOfClassAt(mScene, FbxAnimStack::ClassId, s));
            if (!stack) continue;
            mScene.SetCurrentAnimationStack(stack);
            const FbxTimeSpan span = stack->GetLocalSpan();
            WalkNodes(span.start);
            WalkNodes(FbxTimeValue(span.start.Ticks() / 2 + span.stop.Ticks() / 2));
            WalkNodes(span.stop);
        }
    }

    static constexpr int64_t kSecond = FbxTimeValue::kTicksPerSecond;

    FbxScene& mScene;
    uint64_t mSink = 0;
};

}  // namespace vuvuvu::fuzz
