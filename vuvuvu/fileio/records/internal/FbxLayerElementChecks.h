#pragma once
// The messages of the layer-element checks that the FBX 7 and the legacy readers
// share: one count text and one value text per kind of array a check speaks of.

#include <cstdint>

namespace vuvuvu {

// Kinds 1 to 13 follow FbxLayerKind; 14 stands for every texture element.
inline constexpr int32_t kLayerCheckTexture = 14;

// The count text of the kind when `countProblem`, else its value text; null for a
// kind outside 1 to 14.
const char* LayerElementCheckMessage(int32_t kind, bool countProblem);

}  // namespace vuvuvu
