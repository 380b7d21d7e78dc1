#include "vuvuvu/fileio/records/internal/FbxReadSwitches.h"

#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"

namespace vuvuvu {
namespace {

// In the order of FbxReadSwitches::Switch.
constexpr const char* kSwitchPaths[FbxReadSwitches::kSwitchCount] = {
    kFbxImportAnimation,    kFbxImportAudio,      kFbxImportShape,
    kFbxImportNormal,       kFbxImportBinormal,   kFbxImportTangent,
    kFbxImportVertexColor,  kFbxImportPolygroup,  kFbxImportSmoothing,
    kFbxImportUserData,     kFbxImportVisibility, kFbxImportEdgeCrease,
    kFbxImportVertexCrease, kFbxImportHole,       kFbxImportLegacyShapeNormal,
    kFbxImportLink,         kFbxImportConstraint, kFbxImportExtractEmbeddedData,
    kFbxImportMaterial,     kFbxImportTexture,
};

}  // namespace

FbxReadSwitches FbxReadSwitches::FromSettings(const FbxIOSettings* settings) {
    FbxReadSwitches switches;
    if (!settings) return switches;
    for (int32_t which = 0; which < kSwitchCount; ++which)
        switches.on[which] = settings->GetBoolOption(kSwitchPaths[which], true);
    return switches;
}

const char* FbxReadSwitches::PathOf(Switch which) {
    return which >= 0 && which < kSwitchCount ? kSwitchPaths[which] : nullptr;
}

}  // namespace vuvuvu
