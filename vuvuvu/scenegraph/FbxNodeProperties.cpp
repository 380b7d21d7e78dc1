// The node's declared properties, the typed access to them, and keeping them and
// the transform data in step.

#include <cmath>

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxPropertyDeclare.h"

namespace vuvuvu {

namespace {

const char* const kQuaternionInterpolateItems[] = {"OFF", "Classic", "Auto", "Slerp", "Squad"};
const char* const kRotationOrderItems[] = {"Euler XYZ", "Euler XZY", "Euler YZX",  "Euler YXZ",
                                           "Euler ZXY", "Euler ZYX", "Spheric XYZ"};
const char* const kInheritTypeItems[] = {"RrSs", "RSrs", "Rrs"};

int32_t ReadEnum(const FbxPropertyRef& property) {
    return FbxReadProperty<int32_t>(property, FbxValueType::Enum);
}

void WriteEnum(const FbxPropertyRef& property, int32_t value) {
    FbxWriteProperty(property, FbxValueType::Enum, value);
}

bool ReadBool(const FbxPropertyRef& property) {
    return FbxReadProperty<bool>(property, FbxValueType::Bool);
}

void WriteBool(const FbxPropertyRef& property, bool value) {
    FbxWriteProperty(property, FbxValueType::Bool, value);
}

// A NaN component counts as different.
bool SameXyz(const FbxVec4& a, const FbxVec4& b) {
    return a.X() == b.X() && a.Y() == b.Y() && a.Z() == b.Z();
}

// The properties of one kind of limit, in the order the limit records keep them.
struct LimitProperties {
    const FbxPropertyRef& active;
    const FbxPropertyRef* minFlags[3];
    const FbxPropertyRef* maxFlags[3];
    const FbxPropertyRef& min;
    const FbxPropertyRef& max;
};

bool LimitsAgree(const FbxTransformLimits& limits, const LimitProperties& p) {
    if (limits.IsActive() != ReadBool(p.active)) return false;
    bool min[3], max[3];
    limits.MinAxisFlags(min[0], min[1], min[2]);
    limits.MaxAxisFlags(max[0], max[1], max[2]);
    for (int axis = 0; axis < 3; ++axis) {
        if (min[axis] != ReadBool(*p.minFlags[axis]) || max[axis] != ReadBool(*p.maxFlags[axis]))
            return false;
    }
    return SameXyz(limits.MinVector(), FbxReadVectorProperty(p.min)) &&
           SameXyz(limits.MaxVector(), FbxReadVectorProperty(p.max));
}

void LimitsFromProperties(FbxTransformLimits& limits, const LimitProperties& p) {
    limits.Activate(ReadBool(p.active));
    limits.SetMinActive(ReadBool(*p.minFlags[0]), ReadBool(*p.minFlags[1]), ReadBool(*p.minFlags[2]));
    limits.SetMaxActive(ReadBool(*p.maxFlags[0]), ReadBool(*p.maxFlags[1]), ReadBool(*p.maxFlags[2]));
    limits.SetMin(FbxReadVectorProperty(p.min));
    limits.SetMax(FbxReadVectorProperty(p.max));
}

struct NodeLimitProperties {
    LimitProperties translation;
    LimitProperties rotation;
    LimitProperties scaling;
};

NodeLimitProperties LimitPropertiesOf(const FbxNode& node) {
    return {{node.TranslationActive,
             {&node.TranslationMinX, &node.TranslationMinY, &node.TranslationMinZ},
             {&node.TranslationMaxX, &node.TranslationMaxY, &node.TranslationMaxZ},
             node.TranslationMin,
             node.TranslationMax},
            {node.RotationActive,
             {&node.RotationMinX, &node.RotationMinY, &node.RotationMinZ},
             {&node.RotationMaxX, &node.RotationMaxY, &node.RotationMaxZ},
             node.RotationMin,
             node.RotationMax},
            {node.ScalingActive,
             {&node.ScalingMinX, &node.ScalingMinY, &node.ScalingMinZ},
             {&node.ScalingMaxX, &node.ScalingMaxY, &node.ScalingMaxZ},
             node.ScalingMin,
             node.ScalingMax}};
}

void PropertiesFromLimits(const FbxTransformLimits& limits, const LimitProperties& p) {
    WriteBool(p.active, limits.IsActive());
    bool flags[3];
    limits.MinAxisFlags(flags[0], flags[1], flags[2]);
    for (int axis = 0; axis < 3; ++axis) WriteBool(*p.minFlags[axis], flags[axis]);
    FbxWriteVectorProperty(p.min, limits.MinVector());
    limits.MaxAxisFlags(flags[0], flags[1], flags[2]);
    for (int axis = 0; axis < 3; ++axis) WriteBool(*p.maxFlags[axis], flags[axis]);
    FbxWriteVectorProperty(p.max, limits.MaxVector());
}

}  // namespace

void FbxNode::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    const double zero3[3] = {0.0, 0.0, 0.0};
    const double one3[3] = {1.0, 1.0, 1.0};
    const double zero = 0.0;
    const double one = 1.0;
    const double axisLength = 10.0;
    const bool no = false;
    const bool yes = true;
    const int32_t firstItem = 0;
    const int32_t noIndex = -1;
    const auto vector = [&](const char* name, const double* value) {
        return FbxDeclareProperty(root, name, FbxVectorDataType, firstInstance, value, FbxValueType::Vector);
    };
    const auto flag = [&](const char* name, const bool* value) {
        return FbxDeclareProperty(root, name, FbxBoolDataType, firstInstance, value, FbxValueType::Bool);
    };
    const auto number = [&](const char* name, const double* value) {
        return FbxDeclareProperty(root, name, FbxNumberDataType, firstInstance, value, FbxValueType::Number);
    };
    const auto enumeration = [&](const char* name, const char* const* items, int32_t count) {
        const FbxPropertyRef property =
            FbxDeclareProperty(root, name, FbxEnumDataType, firstInstance, &firstItem, FbxValueType::Enum);
        FbxDeclareEnumItems(property, items, count);
        return property;
    };

    QuaternionInterpolate = enumeration("QuaternionInterpolate", kQuaternionInterpolateItems, 5);
    RotationOffset = vector("RotationOffset", zero3);
    RotationPivot = vector("RotationPivot", zero3);
    ScalingOffset = vector("ScalingOffset", zero3);
    ScalingPivot = vector("ScalingPivot", zero3);
    TranslationActive = flag("TranslationActive", &no);
    TranslationMin = vector("TranslationMin", zero3);
    TranslationMax = vector("TranslationMax", zero3);
    TranslationMinX = flag("TranslationMinX", &no);
    TranslationMinY = flag("TranslationMinY", &no);
    TranslationMinZ = flag("TranslationMinZ", &no);
    TranslationMaxX = flag("TranslationMaxX", &no);
    TranslationMaxY = flag("TranslationMaxY", &no);
    TranslationMaxZ = flag("TranslationMaxZ", &no);
    RotationOrder = enumeration("RotationOrder", kRotationOrderItems, 7);
    RotationSpaceForLimitOnly = flag("RotationSpaceForLimitOnly", &no);
    RotationStiffnessX = number("RotationStiffnessX", &zero);
    RotationStiffnessY = number("RotationStiffnessY", &zero);
    RotationStiffnessZ = number("RotationStiffnessZ", &zero);
    AxisLen = number("AxisLen", &axisLength);
    PreRotation = vector("PreRotation", zero3);
    PostRotation = vector("PostRotation", zero3);
    RotationActive = flag("RotationActive", &no);
    RotationMin = vector("RotationMin", zero3);
    RotationMax = vector("RotationMax", zero3);
    RotationMinX = flag("RotationMinX", &no);
    RotationMinY = flag("RotationMinY", &no);
    RotationMinZ = flag("RotationMinZ", &no);
    RotationMaxX = flag("RotationMaxX", &no);
    RotationMaxY = flag("RotationMaxY", &no);
    RotationMaxZ = flag("RotationMaxZ", &no);
    InheritType = enumeration("InheritType", kInheritTypeItems, 3);
    ScalingActive = flag("ScalingActive", &no);
    ScalingMin = vector("ScalingMin", zero3);
    ScalingMax = vector("ScalingMax", one3);
    ScalingMinX = flag("ScalingMinX", &no);
    ScalingMinY = flag("ScalingMinY", &no);
    ScalingMinZ = flag("ScalingMinZ", &no);
    ScalingMaxX = flag("ScalingMaxX", &no);
    ScalingMaxY = flag("ScalingMaxY", &no);
    ScalingMaxZ = flag("ScalingMaxZ", &no);
    GeometricTranslation = vector("GeometricTranslation", zero3);
    GeometricRotation = vector("GeometricRotation", zero3);
    GeometricScaling = vector("GeometricScaling", one3);
    MinDampRangeX = number("MinDampRangeX", &zero);
    MinDampRangeY = number("MinDampRangeY", &zero);
    MinDampRangeZ = number("MinDampRangeZ", &zero);
    MaxDampRangeX = number("MaxDampRangeX", &zero);
    MaxDampRangeY = number("MaxDampRangeY", &zero);
    MaxDampRangeZ = number("MaxDampRangeZ", &zero);
    MinDampStrengthX = number("MinDampStrengthX", &zero);
    MinDampStrengthY = number("MinDampStrengthY", &zero);
    MinDampStrengthZ = number("MinDampStrengthZ", &zero);
    MaxDampStrengthX = number("MaxDampStrengthX", &zero);
    MaxDampStrengthY = number("MaxDampStrengthY", &zero);
    MaxDampStrengthZ = number("MaxDampStrengthZ", &zero);
    PreferedAngleX = number("PreferedAngleX", &zero);
    PreferedAngleY = number("PreferedAngleY", &zero);
    PreferedAngleZ = number("PreferedAngleZ", &zero);
    LookAtProperty = FbxDeclareProperty(root, "LookAtProperty", FbxObjectDataType, firstInstance, nullptr,
                                        FbxValueType::Reference);
    UpVectorProperty = FbxDeclareProperty(root, "UpVectorProperty", FbxObjectDataType, firstInstance, nullptr,
                                          FbxValueType::Reference);
    Show = flag("Show", &yes);
    NegativePercentShapeSupport = flag("NegativePercentShapeSupport", &yes);
    DefaultAttributeIndex = FbxDeclareProperty(root, "DefaultAttributeIndex", FbxIntegerDataType,
                                               firstInstance, &noIndex, FbxValueType::Integer);
    Freeze = flag("Freeze", &no);
    LODBox = flag("LODBox", &no);
    LclTranslation = FbxDeclareProperty(root, "Lcl Translation", FbxLclTranslationDataType, firstInstance,
                                        zero3, FbxValueType::Vector, eFbxPropertyAnimatable);
    LclRotation = FbxDeclareProperty(root, "Lcl Rotation", FbxLclRotationDataType, firstInstance, zero3,
                                     FbxValueType::Vector, eFbxPropertyAnimatable);
    LclScaling = FbxDeclareProperty(root, "Lcl Scaling", FbxLclScalingDataType, firstInstance, one3,
                                    FbxValueType::Vector, eFbxPropertyAnimatable);
    Visibility = FbxDeclareProperty(root, "Visibility", FbxVisibilityDataType, firstInstance, &one,
                                    FbxValueType::Number, eFbxPropertyAnimatable);
    VisibilityInheritance =
        FbxDeclareProperty(root, "Visibility Inheritance", FbxVisibilityInheritanceDataType, firstInstance,
                           &yes, FbxValueType::Bool);
}

// --- Typed access ---

int32_t FbxNode::GetInheritType() const {
    return ReadEnum(InheritType);
}

bool FbxNode::SetInheritType(int32_t inheritType) {
    const bool stored = InheritType.SetValueTyped(&inheritType, FbxValueType::Enum, true);
    TransformData().SetInheritType(inheritType);
    return stored;
}

bool FbxNode::IsVisible() const {
    if (!Visibility.IsValid()) return false;
    double value = 0.0;
    Visibility.GetValueTyped(&value, FbxValueType::Number);
    return value != 0.0;
}

bool FbxNode::SetVisible(bool visible) {
    if (!Visibility.IsValid()) return false;
    const double value = visible ? 1.0 : 0.0;
    return Visibility.SetValueTyped(&value, FbxValueType::Number, true);
}

bool FbxNode::ActivateRotationSettings(bool active) {
    RotationLimits().Activate(active);
    return StoreRotationActive(active);
}

bool FbxNode::StoreRotationActive(bool active) {
    return RotationActive.SetValueTyped(&active, FbxValueType::Bool, true);
}

int32_t FbxNode::GetDefaultAttributeIndex() const {
    int32_t index = -1;
    DefaultAttributeIndex.GetValueTyped(&index, FbxValueType::Integer);
    return index;
}

FbxNode* FbxNode::TargetOf(const FbxPropertyRef& property) const {
    if (!property.NotifyOwnerBeforeGet() || property.GetSourceCount() == 0) return nullptr;
    FbxObject* target = property.GetSourceAt(0);
    return target && target->RuntimeClassInherits(ClassId) ? static_cast<FbxNode*>(target) : nullptr;
}

bool FbxNode::SetTarget(const FbxPropertyRef& property, FbxObject* target) {
    if (!property.NotifyOwnerBeforeSet()) return false;
    property.DisconnectAllSourceObjects();
    if (!property.ConnectSourceObject(target, 0)) return false;
    property.SetValueSource(FbxPropertyLocalMode::eMakeLocal);
    return property.NotifyOwnerValueSet();
}

FbxNode* FbxNode::GetLookAtTarget() const {
    return TargetOf(LookAtProperty);
}

FbxNode* FbxNode::GetUpVectorTarget() const {
    return TargetOf(UpVectorProperty);
}

bool FbxNode::SetLookAtTarget(FbxObject* target) {
    return SetTarget(LookAtProperty, target);
}

bool FbxNode::SetUpVectorTarget(FbxObject* target) {
    return SetTarget(UpVectorProperty, target);
}

void FbxNode::SetPivotQuaternionInterpolation(PivotSet set, int32_t mode) {
    if (set == FbxNodePivotSets::SourceSet) WriteEnum(QuaternionInterpolate, mode);
    mPivots.SetQuaternionInterpolation(set, mode);
}

// --- Properties and transform data ---

void FbxNode::SyncTransformDataFromProperties() {
    constexpr PivotSet source = FbxNodePivotSets::SourceSet;
    const FbxVec4 zero;
    const FbxVec4 one(1.0, 1.0, 1.0, 0.0);
    const FbxPropertyRef* pivotVectors[] = {&RotationOffset,       &RotationPivot,     &PreRotation,
                                            &PostRotation,         &ScalingOffset,     &ScalingPivot,
                                            &GeometricTranslation, &GeometricRotation, &GeometricScaling};
    static_assert(sizeof(pivotVectors) / sizeof(pivotVectors[0]) == FbxNodePivotSet::VectorCount);
    // The flag alone changes how the rotation limits clamp, so it fills the set too.
    bool anyPivot = ReadEnum(RotationOrder) != 0 || ReadEnum(QuaternionInterpolate) != 0 ||
                    ReadBool(RotationSpaceForLimitOnly);
    for (int32_t which = 0; which < FbxNodePivotSet::VectorCount && !anyPivot; ++which) {
        const FbxVec4 neutral = which == FbxNodePivotSet::GeometricScaling ? one : zero;
        anyPivot = !SameXyz(FbxReadVectorProperty(*pivotVectors[which]), neutral);
    }
    if (anyPivot) {
        SetPivotRotationOrder(source, ReadEnum(RotationOrder));
        // In the record's order: offsets, pivots and rotations, then the geometric transform.
        for (int32_t which = 0; which < FbxNodePivotSet::VectorCount; ++which) {
            mPivots.SetVector(source, static_cast<FbxNodePivotSet::Vector>(which),
                              FbxReadVectorProperty(*pivotVectors[which]));
        }
        SetPivotRotationSpaceForLimitOnly(source, ReadBool(RotationSpaceForLimitOnly));
        SetPivotQuaternionInterpolation(source, ReadEnum(QuaternionInterpolate));
        // A model record describes the source set only; the destination set starts over.
        mPivots.ClearRecord(FbxNodePivotSets::DestinationSet);
    }

    const NodeLimitProperties limits = LimitPropertiesOf(*this);
    if (!LimitsAgree(TranslationLimits(), limits.translation) ||
        !LimitsAgree(RotationLimits(), limits.rotation) || !LimitsAgree(ScalingLimits(), limits.scaling)) {
        LimitsFromProperties(TranslationLimits(), limits.translation);
        LimitsFromProperties(RotationLimits(), limits.rotation);
        LimitsFromProperties(ScalingLimits(), limits.scaling);
    }

    SyncQuaternionInterpolationToCurveNodes(ReadEnum(QuaternionInterpolate));
}

void FbxNode::SyncPropertiesFromTransformData() {
    constexpr PivotSet source = FbxNodePivotSets::SourceSet;
    FbxWriteVectorProperty(RotationOffset, PivotRotationOffset(source));
    FbxWriteVectorProperty(RotationPivot, PivotRotationPivot(source));
    FbxWriteVectorProperty(PreRotation, PivotPreRotation(source));
    FbxWriteVectorProperty(PostRotation, PivotPostRotation(source));
    FbxWriteVectorProperty(ScalingOffset, PivotScalingOffset(source));
    FbxWriteVectorProperty(ScalingPivot, PivotScalingPivot(source));
    FbxWriteVectorProperty(GeometricTranslation, PivotGeometricTranslation(source));
    FbxWriteVectorProperty(GeometricRotation, PivotGeometricRotation(source));
    FbxWriteVectorProperty(GeometricScaling, PivotGeometricScaling(source));
    WriteEnum(RotationOrder, PivotRotationOrder(source));
    WriteBool(RotationSpaceForLimitOnly, PivotRotationSpaceForLimitOnly(source));
    WriteEnum(QuaternionInterpolate, PivotQuaternionInterpolation(source));
    const NodeLimitProperties limits = LimitPropertiesOf(*this);
    PropertiesFromLimits(TranslationLimits(), limits.translation);
    PropertiesFromLimits(RotationLimits(), limits.rotation);
    PropertiesFromLimits(ScalingLimits(), limits.scaling);
}

}  // namespace vuvuvu
