#pragma once
// Layered curve node trees built for the tests: leaves with keyed curves,
// rotation nodes over X, Y and Z, model nodes over T, R and S.

#include <initializer_list>

#include "tests/animation/kfcurve/KFCurveTestSupport.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/objects/FbxTypedValueHandler.h"

namespace vuvuvu::testing {

inline const TypedValueHandler* Handler(const char* name) {
    return TypedValueHandler::Find(name);
}

// A "Number" leaf whose curve holds the keys (none: an empty curve).
inline KFCurveChannelNodeOwned Leaf(const char* name, std::initializer_list<KeySpec> keys,
                                    int32_t layerId = 0) {
    KFCurveChannelNodeOwned node = KFCurveChannelNode::CreateNamed(name, Handler("Number"), 0, layerId);
    FbxOwned<KFCurve> curve = KFCurve::Create();
    if (keys.size() > 0) FillCurve(*curve, keys);
    node->SetCurve(static_cast<FbxOwned<KFCurve>&&>(curve));
    return node;
}

// A node of the type over X, Y and Z leaves holding the keys of each channel.
inline KFCurveChannelNodeOwned Vector3Node(const char* name, const char* type, int32_t layerType,
                                           std::initializer_list<KeySpec> x, std::initializer_list<KeySpec> y,
                                           std::initializer_list<KeySpec> z) {
    // Typed once the children are there, so that a quaternion node gets its "W".
    KFCurveChannelNodeOwned node = KFCurveChannelNode::CreateNamed(name, Handler(type), 0, 0);
    node->AppendChild(Leaf("X", x));
    node->AppendChild(Leaf("Y", y));
    node->AppendChild(Leaf("Z", z));
    node->SetLayerType(layerType);
    return node;
}

}  // namespace vuvuvu::testing
