#include "converter/ExtractScene.h"

#include "converter/AnimationSampler.h"
#include "converter/CollectSkeleton.h"
#include "converter/ConversionRecords.h"
#include "converter/EngineRotation.h"
#include "converter/MaterialExtraction.h"
#include "converter/MeshExtraction.h"

namespace tarvik {

void ExtractScene(ConversionContext& context, vuvuvu::FbxScene& scene) {
    CollectSkeleton(context, scene);

    // The scene goes after the extraction: the mesh pass frees what it has read.
    ExtractMeshes(context, scene, MeshArrays::eConsumed);
    NormalizeVertexWeights(context);
    TrimTexturePaths(context);

    if (context.options.ueModel) ApplyEngineRotation(context);
    SampleAnimation(context, scene);
}

}  // namespace tarvik
