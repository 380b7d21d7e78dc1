/*
 * Turns the import settings into the switches that tell the legacy section readers which parts of
 * a file to take. A single table pairs each option path with the member it controls, and one loop
 * copies the values across.
 */
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"

#include "vuvuvu/fileio/FbxIOSettings.h"

namespace vuvuvu {

// Without settings the switches keep the defaults that the class gives its members.
FbxLegacyReadOptions FbxLegacyReadOptions::FromSettings(const FbxIOSettings* settings) {
    FbxLegacyReadOptions options;
    if (!settings) return options;
    // A new switch needs a row here besides its member; otherwise it stays at its default whatever
    // the settings say.
    static const struct {
        const char* path;
        bool FbxLegacyReadOptions::*flag;
    } kPaths[] = {
        {"Import|AdvOptGrp|FileFormat|Fbx|Shape", &FbxLegacyReadOptions::shape},
        {"Import|AdvOptGrp|FileFormat|Fbx|Link", &FbxLegacyReadOptions::link},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementNormal", &FbxLegacyReadOptions::normal},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementBinormal", &FbxLegacyReadOptions::binormal},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementTangent", &FbxLegacyReadOptions::tangent},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementVertexColor", &FbxLegacyReadOptions::vertexColor},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementPolygroup", &FbxLegacyReadOptions::polygroup},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementSmoothing", &FbxLegacyReadOptions::smoothing},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementUserData", &FbxLegacyReadOptions::userData},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementVisibility", &FbxLegacyReadOptions::visibility},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementEdgeCrease", &FbxLegacyReadOptions::edgeCrease},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementVertexCrease", &FbxLegacyReadOptions::vertexCrease},
        {"Import|AdvOptGrp|FileFormat|Fbx|LayerElementHole", &FbxLegacyReadOptions::hole},
        {"Import|AdvOptGrp|FileFormat|Fbx|Material", &FbxLegacyReadOptions::material},
        {"Import|AdvOptGrp|FileFormat|Fbx|Texture", &FbxLegacyReadOptions::texture},
        {"Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", &FbxLegacyReadOptions::extractEmbeddedData},
        {"Import|AdvOptGrp|FileFormat|Fbx|Constraint", &FbxLegacyReadOptions::constraint},
    };
    // The member pointer picks the flag to write: if the path ending in "Shape" is set to false,
    // options.shape becomes false. True is passed as the fallback, so parts are read unless a
    // setting turns them off.
    for (const auto& row : kPaths) options.*row.flag = settings->GetBoolOption(row.path, true);
    return options;
}

}  // namespace vuvuvu
