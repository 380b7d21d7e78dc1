#pragma once
// Rewrites the per-layer texture elements of older files into the current form:
// every distinct combination of a polygon's material and the textures its layers
// give it becomes one material, a copy of the polygon's material with those
// textures connected to its channel properties; textures that several layers
// stack on one channel are gathered into a layered texture ("NewLayeredTexture"
// and a count per geometry). The texture elements are removed afterwards. The
// FBX 5 and FBX 6 readers run one over every scene they read.
//
// The work is linear in the polygons: per polygon one lookup of its inputs
// (material index and texture indices), and one record of what it gets per
// distinct input, kept in tables walked in the order records were first met, so
// which of two variants wins a material slot, and every created name, is the
// same on every run.

#include <cstdint>

#include "vuvuvu/base/FbxOwned.h"

namespace vuvuvu {

class FbxNode;
class FbxObject;
class FbxObjectManager;
class FbxScene;

class FbxTextureLayerConverter {
public:
    // New objects are made in the container's manager and joined to the scene of
    // the node being converted. The default material stands for material index
    // -1; made ("DefaultMaterial") on first need when none is given.
    explicit FbxTextureLayerConverter(FbxObjectManager* container, FbxObject* defaultMaterial = nullptr);
    ~FbxTextureLayerConverter();
    FbxTextureLayerConverter(const FbxTextureLayerConverter&) = delete;
    FbxTextureLayerConverter& operator=(const FbxTextureLayerConverter&) = delete;

    // True when every node converted. A node whose layers cannot be converted
    // (not a mesh, elements in an unreadable form, indices out of range) is left
    // as it is and makes the answer false; the other nodes are still converted.
    bool ConvertScene(FbxScene* scene);

    // The materials this converter made, one per distinct record, for callers
    // that look; they belong to the scenes.
    int32_t GetMaterialCount() const;

private:
    struct Tables;
    class NodeConversion;

    bool ConvertNode(FbxNode& node);
    FbxObject* DefaultMaterial(FbxObject* scene);

    FbxObjectManager* mContainer;
    FbxObject* mDefaultMaterial;
    FbxOwned<Tables> mTables;
};

}  // namespace vuvuvu
