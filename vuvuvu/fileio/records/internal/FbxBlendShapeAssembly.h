#pragma once
// How a geometry's "Shape" records become its blend shape, the same for FBX 7, 6 and
// 5 files: one channel per shape, and a blend shape kept only with channels.

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxBlendShape;
class FbxBlendShapeChannel;
class FbxGeometry;
class FbxShape;

// A "Shape" record's name without its namespace (the shape's name): "Name.Channel"
// names the channel after the last dot and the blend shape before it; a name without
// a dot names the channel alone.
struct FbxShapeRecordName {
    FbxCharString shape;
    FbxCharString channel;
    FbxCharString blendShape;
};
FbxShapeRecordName FbxSplitShapeRecordName(const char* stored);

// The channel takes the shape at full weight (100) and joins the blend shape; a
// channel that cannot take it goes, and the shape with it, so neither is left
// behind unconnected.
void FbxAttachShapeChannel(FbxBlendShape& blendShape, FbxBlendShapeChannel& channel, FbxShape& shape);

// The blend shape named `name` joins the geometry when it holds a channel, and goes
// otherwise.
void FbxKeepBlendShapeWithChannels(FbxGeometry& geometry, FbxBlendShape& blendShape, const char* name);

}  // namespace vuvuvu
