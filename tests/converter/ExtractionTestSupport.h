/*
 * Builds small scenes through the scene library's own calls and reads back the files written from
 * them. Tests derive from SceneTest, whose SetUp makes the manager and the scene that the helpers
 * build into, so no helper may run before it. Node usually comes first, since meshes, bones and
 * materials hang on the node it returns; layers and skins are then added to a finished mesh. On
 * the output side ByteEncoder lays out expected bytes, to be compared with what ReadFileBytes
 * returns for a file put in place by one of the two InPlace functions.
 */
#pragma once
// Scenes built in memory for the mesh, material and animation tests, and the
// tests' own encoder of the converter's files: expected bytes are laid out here
// field by field, independently of the writers.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "converter/AnimationFileWriter.h"
#include "converter/ModelFileWriter.h"
#include "converter/OutputFile.h"
#include "tests/support/FbxFileBytes.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace tarvik::extraction_test {

using vuvuvu::FbxVec2d;
using vuvuvu::FbxVec4;

// Little-endian fields appended byte by byte.
class ByteEncoder {
public:
    // Goes through uint32_t so that the shifts work on plain bits for negative values too. The
    // lowest byte goes first: 0x01020304 is stored as 04 03 02 01, and -1 as four FF bytes.
    // Returning the encoder lets fields be chained in file order.
    ByteEncoder& Int32(int32_t value) {
        const auto word = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            mBytes.push_back(static_cast<unsigned char>(word >> shift));
        return *this;
    }
    // Stores the exact bit pattern, not a converted number: 1.0f is 0x3F800000 and comes out as 00
    // 00 80 3F. A comparison therefore tells -0.0f from 0.0f.
    ByteEncoder& Float(float value) { return Int32(std::bit_cast<int32_t>(value)); }
    // A 32-bit byte count, then the bytes with no terminator: "ab" gives 02 00 00 00 61 62, and an
    // empty text gives just four zero bytes.
    ByteEncoder& Text(std::string_view text) {
        Int32(static_cast<int32_t>(text.size()));
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        return *this;
    }
    // Refers to the encoder's own buffer, so a result taken from a temporary encoder has to be
    // copied before the full expression ends.
    const std::vector<unsigned char>& Bytes() const { return mBytes; }

private:
    std::vector<unsigned char> mBytes;
};

// Converts to unsigned char so that the result compares directly with ByteEncoder::Bytes().
inline std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    const std::string bytes = vuvuvu::testing_support::FileBytes(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

inline std::string ReadFileText(const std::string& path) {
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Tests whether the file can be opened for reading, so one that exists but cannot be opened counts
// as absent.
inline bool FileExists(const std::string& path) {
    return std::ifstream(path).good();
}

// One writer's files as a run of their own: written, then put in place.
inline bool WriteModelFileInPlace(const ConversionContext& context, const std::string& path) {
    OutputSet outputs;
    // Commit is reached only when the writer returned true; a failed write returns false without
    // committing its outputs.
    return WriteModelFile(context, path, outputs) && outputs.Commit();
}

inline bool WriteAnimationFileInPlace(const ConversionContext& context, const std::string& path) {
    OutputSet outputs;
    return WriteAnimationFile(context, path, outputs) && outputs.Commit();
}

// Fixture that gives each test a manager and an empty scene of its own. A test looping over cases
// can call TearDown and then SetUp to start the next case on a fresh scene.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager has to come first, because the scene and the helpers' objects are created
        // through it.
        mManager = vuvuvu::FbxObjectManager::Create();
        mScene = vuvuvu::FbxScene::Create(mManager, "scene");
    }
    // Leaves both pointers unchanged, so a test that calls this midway must call SetUp before
    // using a helper or mScene again.
    void TearDown() override { mManager->Destroy(); }

    vuvuvu::FbxNode* Node(const char* name, vuvuvu::FbxNode* parent = nullptr) {
        // Without a parent the node goes under the scene's root, so the scene walk can reach it.
        vuvuvu::FbxNode* node = vuvuvu::FbxNode::Create(mManager, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    // A node carrying a skeleton: one bone.
    vuvuvu::FbxNode* Bone(const char* name, vuvuvu::FbxNode* parent = nullptr) {
        vuvuvu::FbxNode* node = Node(name, parent);
        node->AttachNodeAttribute(vuvuvu::FbxSkeleton::Create(mManager, name));
        return node;
    }

    // A mesh of the points and polygons, on the node when one is given, else in the
    // scene without node.
    vuvuvu::FbxMesh* Mesh(vuvuvu::FbxNode* node, const std::vector<FbxVec4>& points,
                          const std::vector<std::vector<int32_t>>& polygons, const char* name = "mesh") {
        vuvuvu::FbxMesh* mesh =
            node ? vuvuvu::FbxMesh::Create(mManager, name) : vuvuvu::FbxMesh::CreateInContainer(mScene, name);
        // The point array is sized before it is written through ControlPointData(). Polygon
        // corners are indices into these points, and each StartPolygon opens the polygon that the
        // following corners join.
        mesh->ResizeControlPoints(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) mesh->ControlPointData()[i] = points[i];
        for (const auto& polygon : polygons) {
            mesh->StartPolygon();
            for (int32_t corner : polygon) mesh->AppendPolygonVertex(corner);
        }
        if (node) node->AttachNodeAttribute(mesh);
        return mesh;
    }

    // Layer 0's first UV set (diffuse), with direct values, or an index array when
    // indexes are given.
    static vuvuvu::FbxLayerChannel* SetUVs(vuvuvu::FbxMesh* mesh, vuvuvu::FbxLayerMappingMode mapping,
                                           const std::vector<FbxVec2d>& values,
                                           const std::vector<int32_t>& indexes = {}) {
        const int32_t kind = vuvuvu::FbxLayerKind::eDiffuseTexture;
        // The by-control-point mapping given here only serves to create the channel; FillElement
        // then replaces it with the mapping the caller asked for.
        mesh->InitUVMapping(static_cast<int32_t>(vuvuvu::FbxLayerMappingMode::eByControlPoint), kind);
        vuvuvu::FbxLayerChannel* uvs = mesh->UVChannelAt(0, kind);
        FillElement(uvs, mapping, values, indexes);
        return uvs;
    }

    static vuvuvu::FbxLayerChannel* SetNormals(vuvuvu::FbxMesh* mesh, vuvuvu::FbxLayerMappingMode mapping,
                                               const std::vector<FbxVec4>& values,
                                               const std::vector<int32_t>& indexes = {}) {
        mesh->InitNormalChannel(static_cast<int32_t>(values.size()));
        vuvuvu::FbxLayerChannel* normals = mesh->NormalChannelAt(0);
        FillElement(normals, mapping, values, indexes);
        return normals;
    }

    // A skin on the mesh (its next one) with one cluster per link, in order.
    struct ClusterSpec {
        vuvuvu::FbxNode* link;
        // Parallel lists: weights[e] belongs to points[e], so weights needs at least as many items
        // as points. A null link leaves the cluster without a link node.
        std::vector<int32_t> points;
        std::vector<double> weights;
    };
    vuvuvu::FbxSkin* Skin(vuvuvu::FbxMesh* mesh, const std::vector<ClusterSpec>& clusters) {
        vuvuvu::FbxSkin* skin = vuvuvu::FbxSkin::Create(mManager, "skin");
        mesh->AttachDeformer(skin);
        for (const ClusterSpec& spec : clusters) {
            vuvuvu::FbxCluster* cluster = vuvuvu::FbxCluster::Create(mManager, "cluster");
            if (spec.link) cluster->AttachLinkNode(spec.link);
            // Makes room for the influences first, since the loop below writes straight into the
            // index and weight arrays.
            cluster->ResizeInfluences(static_cast<int32_t>(spec.points.size()));
            for (size_t e = 0; e < spec.points.size(); ++e) {
                cluster->GetControlPointIndexData()[e] = spec.points[e];
                cluster->GetControlPointWeightData()[e] = spec.weights[e];
            }
            skin->AttachSourceObject(cluster);
        }
        return skin;
    }

    // A Lambert material on the node, with a file texture on its diffuse colour
    // when a file name is given (an empty one included).
    vuvuvu::FbxSurfaceLambert* Material(vuvuvu::FbxNode* node, const char* name,
                                        const char* textureFile = nullptr) {
        auto* material = vuvuvu::FbxSurfaceLambert::Create(mManager, name);
        node->AddMaterial(material);
        // Null and "" differ here: null connects no texture at all, while "" connects a texture
        // whose file name is empty, a case the extraction has to handle separately.
        if (textureFile) {
            vuvuvu::FbxFileTexture* texture = vuvuvu::FbxFileTexture::Create(mManager, "texture");
            texture->AssignFileName(textureFile);
            material->DiffuseColor().ConnectSourceObject(texture, 0);
        }
        return material;
    }

    // Destroying the manager in TearDown is the only cleanup the fixture does; neither the scene
    // nor the objects made by the helpers are released one by one.
    vuvuvu::FbxObjectManager* mManager = nullptr;
    vuvuvu::FbxScene* mScene = nullptr;

private:
    // Items are handed over by address, so T must be the type the channel's direct array holds:
    // FbxVec2d for UVs and FbxVec4 for normals.
    template <typename T>
    static void FillElement(vuvuvu::FbxLayerChannel* element, vuvuvu::FbxLayerMappingMode mapping,
                            const std::vector<T>& values, const std::vector<int32_t>& indexes) {
        element->SetMappingMode(mapping);
        // The index list alone picks the reference mode. With indexes {0, 1, 1} the third element
        // reads values[1]; with none, element i reads values[i] and the index array is sized to 0.
        element->SetReferenceMode(indexes.empty() ? vuvuvu::FbxLayerReferenceMode::eDirect
                                                  : vuvuvu::FbxLayerReferenceMode::eIndexToDirect);
        vuvuvu::FbxLayerChannelArray& direct = element->GetDirectArray();
        direct.ReallocItems(static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) direct.SetAt(static_cast<int32_t>(i), &values[i]);
        vuvuvu::FbxLayerChannelArray& index = element->GetIndexArray();
        index.ReallocItems(static_cast<int32_t>(indexes.size()));
        for (size_t i = 0; i < indexes.size(); ++i) index.SetAt(static_cast<int32_t>(i), &indexes[i]);
    }
};

}  // namespace tarvik::extraction_test
