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

    ExtractMeshes(context, scene);
    NormalizeVertexWeights(context);
    TrimTexturePaths(context);

    if (context.options.ueModel) ApplyEngineRotation(context);
    SampleAnimation(context, scene);
}

}  // namespace tarvik
