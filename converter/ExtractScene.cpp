#include "converter/ExtractScene.h"

#include "converter/CollectSkeleton.h"
#include "converter/ConversionRecords.h"
#include "converter/EngineRotation.h"

namespace tarvik {

void ExtractScene(ConversionContext& context, vuvuvu::FbxScene& scene) {
    CollectSkeleton(context, scene);

    // The mesh pass (vertices, indices, materials and textures of every mesh),
    // then meshCount and vertexCount, the weight normalisation and the trimmed
    // texture paths, joins here.

    if (context.ueModel) ApplyEngineRotation(context);

    // The animation sampling joins here.
}

}  // namespace tarvik
