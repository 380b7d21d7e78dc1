#pragma once
// Rewrites the per-layer texture elements of older files into the current form:
// each distinct combination of a polygon's material and the textures its layers
// give it is a record; each material slot of a node takes a copy of its material
// with the textures of the last record met for it connected to its channel
// properties (records no slot keeps get no copy); textures that several layers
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

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxFieldFile;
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
    // With an account to charge, a refusal ends the conversion there (false, and
    // RefusedByAccount): the scene is then half converted and fit only to be dropped.
    bool ConvertScene(FbxScene* scene);

    // What the conversion builds (its tables, the layered textures, the material
    // copies) is spent from the read's account of the file before it is built
    // (FbxFieldReadProtocol::Spend); null, the default, charges nothing.
    void ChargeTo(FbxFieldFile* file) { mPayer = file; }
    // Whether the account refused what the last ConvertScene was to build.
    bool RefusedByAccount() const { return mRefused; }

    // The materials this converter made, one per distinct record that a node's
    // material slot keeps, for callers that look; they belong to the scenes.
    int32_t GetMaterialCount() const;

private:
    struct Tables;
    class NodeConversion;

    bool ConvertNode(FbxNode& node);
    FbxObject* DefaultMaterial(FbxObject* scene);
    // Spends the bytes before they are built; false once the account refused.
    bool Charge(int64_t bytes);

    FbxObjectManager* mContainer;
    FbxObject* mDefaultMaterial;
    FbxOwned<Tables> mTables;
    FbxFieldFile* mPayer = nullptr;
    bool mRefused = false;
};

}  // namespace vuvuvu
