#pragma once
// The weight of a shape as files before blend-shape channels kept it, moved to the
// channel: FBX 6 files and older FBX 7 ones animate a shape through a property named
// after it, on its base geometry or the base's first node. Both readers call this.

namespace vuvuvu {

class FbxBlendShapeChannel;
class FbxGeometry;
class FbxScene;
class FbxShape;

// The property's value and its curves, layer by layer, go to the channel's
// "DeformPercent"; then the property goes. Nothing without such a property.
void MoveLegacyShapeWeight(FbxScene& scene, const FbxShape& shape, FbxBlendShapeChannel& channel,
                           FbxGeometry& base);

}  // namespace vuvuvu
