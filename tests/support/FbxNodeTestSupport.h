#pragma once
// Short names for a node's two pivot sets, and a node's vector property read and
// written as three doubles, for the scene-graph and animation tests.

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/scenegraph/FbxNodePivotSets.h"

namespace vuvuvu::testing {

constexpr FbxNodePivotSets::Set kSource = FbxNodePivotSets::SourceSet;
constexpr FbxNodePivotSets::Set kDestination = FbxNodePivotSets::DestinationSet;

inline FbxVec4 Read(const FbxPropertyRef& property) {
    double value[3] = {0.0, 0.0, 0.0};
    property.GetValueTyped(value, FbxValueType::Vector);
    return FbxVec4(value[0], value[1], value[2], 0.0);
}

inline void Write(const FbxPropertyRef& property, double x, double y, double z) {
    const double value[3] = {x, y, z};
    property.SetValueTyped(value, FbxValueType::Vector, false);
}

}  // namespace vuvuvu::testing
