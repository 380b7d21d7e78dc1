#include "converter/ExtractScene.h"

#include <new>

#include "converter/AnimationSampler.h"
#include "converter/CollectSkeleton.h"
#include "converter/ConversionRecords.h"
#include "converter/EngineRotation.h"
#include "converter/ExtractionError.h"
#include "converter/MaterialExtraction.h"
#include "converter/MeshExtraction.h"

namespace tarvik {

namespace {

// Runs the step; memory running out in it says what it was building.
template <typename Step>
void NamedStep(const char* subject, Step step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        throw ExtractionStepOutOfMemory(subject);
    }
}

}  // namespace

void ExtractScene(ConversionContext& context, vuvuvu::FbxScene& scene) {
    NamedStep("skeleton", [&] { CollectSkeleton(context, scene); });

    NamedStep("model", [&] {
        // The scene goes after the extraction: the mesh pass frees what it has read.
        ExtractMeshes(context, scene, MeshArrays::eConsumed);
        NormalizeVertexWeights(context);
        TrimTexturePaths(context);
        if (context.options.ueModel) ApplyEngineRotation(context);
    });
    NamedStep("animation", [&] { SampleAnimation(context, scene); });
}

}  // namespace tarvik
