#pragma once
// Puts the animation subsystem behind FbxPropertyRef's curve-node and curve
// lookups. The stack and layer classes make one static instance, so any
// program that can make a layer has the lookups.

namespace vuvuvu {

struct FbxAnimPropertyLookups {
    FbxAnimPropertyLookups();
};

}  // namespace vuvuvu
