#pragma once
// The name codecs of the FBX 5 and FBX 6 formats. Their readers make one after
// a read, decode every name of the scene with it and destroy it; the writers of
// those formats, which are not built here, would encode with it.
//
// Both walk the objects of ten classes (nodes, node attributes, poses, global
// settings, materials, textures, videos, deformers, sub-deformers, constraints,
// in that order). Poses and constraints are classes of a layer above this one:
// until that layer registers them, the walks find none.

#include "vuvuvu/scenegraph/FbxNameCodec.h"

namespace vuvuvu {

class FbxNameCodecV5 : public FbxNameCodec {
public:
    FbxNameCodecV5() : FbxNameCodec(':') {}

    // Every walked object's current name decoded and its namespace prefix
    // cleared; true when any name was decoded.
    bool DecodeScene(FbxScene* scene) override;
    // Every walked object's name made unique; true when any was changed.
    bool EncodeScene(FbxScene* scene) override;
    // A name met before gets "_ncl1_" and its count of repeats; a name holding
    // the separator takes the text before the last one as namespace prefix.
    bool EncodeName(FbxNameRecord& name, bool keepReserved) override;
};

class FbxNameCodecV6 : public FbxNameCodec {
public:
    FbxNameCodecV6() : FbxNameCodec(':') {}

    bool DecodeScene(FbxScene* scene) override;
    // As FBX 5, but shapes are left out of the node attributes.
    bool EncodeScene(FbxScene* scene) override;
    // As FBX 5, and first, unless reserved names are kept: "scene" in any letter
    // case gets "_ncl1_" and the next value of a process-wide counter.
    bool EncodeName(FbxNameRecord& name, bool keepReserved) override;
};

}  // namespace vuvuvu
