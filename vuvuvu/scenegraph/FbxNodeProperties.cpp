// The node's declared properties, the typed access to them, and keeping them and
// the transform data in step.

#include <cmath>
#include <iterator>
#include <utility>

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

namespace {

// The rows below give the length of each item list as a plain number (5, 7 and 3), so a name added
// or removed here needs the same change in kNodePropertyRows. A count larger than the list would
// let the declaration run past its end.
const char* const kQuaternionInterpolateItems[] = {"OFF", "Classic", "Auto", "Slerp", "Squad"};
// The place in the list is the value stored: 0 is Euler XYZ, the default, and 6 is Spheric XYZ.
// Reordering the names would change what a stored number means.
const char* const kRotationOrderItems[] = {"Euler XYZ", "Euler XZY", "Euler YZX",  "Euler YXZ",
                                           "Euler ZXY", "Euler ZYX", "Spheric XYZ"};
const char* const kInheritTypeItems[] = {"RrSs", "RSrs", "Rrs"};

// These four wrappers tie each C++ type to its value type tag, int32_t to Enum and bool to Bool,
// so that callers can't pair a tag with the wrong type.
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
    // W plays no part, so (1, 2, 3, 0) and (1, 2, 3, 1) count as the same. The comparison is
    // exact, with no tolerance: 0 and 1e-12 differ.
    return a.X() == b.X() && a.Y() == b.Y() && a.Z() == b.Z();
}

// The properties of one kind of limit, in the order the limit records keep them.
struct LimitProperties {
    FbxPropertyRef active;
    // X, Y and Z in that order, which the loops over axis 0 to 2 and the arguments of SetMinActive
    // and SetMaxActive count on.
    FbxPropertyRef minFlags[3];
    FbxPropertyRef maxFlags[3];
    FbxPropertyRef min;
    FbxPropertyRef max;
};

// Compares what LimitsFromProperties copies, seven flags and two vectors, and stops at the first
// difference. A field added to one of the two functions has to be added to the other, or the sync
// would miss a change in it.
bool LimitsAgree(const FbxTransformLimits& limits, const LimitProperties& p) {
    if (limits.IsActive() != ReadBool(p.active)) return false;
    bool min[3], max[3];
    limits.MinAxisFlags(min[0], min[1], min[2]);
    limits.MaxAxisFlags(max[0], max[1], max[2]);
    for (int axis = 0; axis < 3; ++axis) {
        if (min[axis] != ReadBool(p.minFlags[axis]) || max[axis] != ReadBool(p.maxFlags[axis])) return false;
    }
    return SameXyz(limits.MinVector(), FbxReadVectorProperty(p.min)) &&
           SameXyz(limits.MaxVector(), FbxReadVectorProperty(p.max));
}

void LimitsFromProperties(FbxTransformLimits& limits, const LimitProperties& p) {
    limits.Activate(ReadBool(p.active));
    limits.SetMinActive(ReadBool(p.minFlags[0]), ReadBool(p.minFlags[1]), ReadBool(p.minFlags[2]));
    limits.SetMaxActive(ReadBool(p.maxFlags[0]), ReadBool(p.maxFlags[1]), ReadBool(p.maxFlags[2]));
    limits.SetMin(FbxReadVectorProperty(p.min));
    limits.SetMax(FbxReadVectorProperty(p.max));
}

struct NodeLimitProperties {
    LimitProperties translation;
    LimitProperties rotation;
    LimitProperties scaling;
};

// The braces fill the structs by position: active, min flags, max flags, min, max. The handles all
// become the same type, so two of them swapped here would still compile and quietly cross, say,
// the min and max vectors.
NodeLimitProperties LimitPropertiesOf(const FbxNode& node) {
    return {{node.TranslationActive,
             {node.TranslationMinX, node.TranslationMinY, node.TranslationMinZ},
             {node.TranslationMaxX, node.TranslationMaxY, node.TranslationMaxZ},
             node.TranslationMin,
             node.TranslationMax},
            {node.RotationActive,
             {node.RotationMinX, node.RotationMinY, node.RotationMinZ},
             {node.RotationMaxX, node.RotationMaxY, node.RotationMaxZ},
             node.RotationMin,
             node.RotationMax},
            {node.ScalingActive,
             {node.ScalingMinX, node.ScalingMinY, node.ScalingMinZ},
             {node.ScalingMaxX, node.ScalingMaxY, node.ScalingMaxZ},
             node.ScalingMin,
             node.ScalingMax}};
}

void PropertiesFromLimits(const FbxTransformLimits& limits, const LimitProperties& p) {
    WriteBool(p.active, limits.IsActive());
    // One array serves twice, so the min flags have to be written out before MaxAxisFlags
    // overwrites them.
    bool flags[3];
    limits.MinAxisFlags(flags[0], flags[1], flags[2]);
    for (int axis = 0; axis < 3; ++axis) WriteBool(p.minFlags[axis], flags[axis]);
    FbxWriteVectorProperty(p.min, limits.MinVector());
    limits.MaxAxisFlags(flags[0], flags[1], flags[2]);
    for (int axis = 0; axis < 3; ++axis) WriteBool(p.maxFlags[axis], flags[axis]);
    FbxWriteVectorProperty(p.max, limits.MaxVector());
}

}  // namespace

namespace {

// A row holds its default as an untyped pointer, so each default needs a named object that lasts
// as long as the rows. Its type has to fit the row's valueType: three doubles for Vector, one
// double for Number, bool for Bool, int32_t for Enum and Integer.
const double kZero3[3] = {0.0, 0.0, 0.0};
const double kOne3[3] = {1.0, 1.0, 1.0};
const double kZero = 0.0;
const double kOne = 1.0;
const double kAxisLength = 10.0;
const bool kNo = false;
const bool kYes = true;
const int32_t kFirstItem = 0;
// The same -1 that GetDefaultAttributeIndex starts from, so an untouched property and a read that
// stores nothing look alike to the caller.
const int32_t kNoIndex = -1;

// One declared property: its name, data type, default, extra flags and enum
// items. Its place in the rows is the number of its handle member.
struct NodePropertyRow {
    const char* name;
    // An address rather than a copy: DeclareProperties follows it when called, so building the
    // rows doesn't depend on the data type globals having been constructed already.
    const FbxDataTypeRef* dataType;
    FbxValueType valueType;
    // Null in the two Reference rows, whose content is a connected object and not a stored value.
    const void* value;
    uint32_t extraFlags;
    // Null except in the three Enum rows; DeclareProperties takes null as the sign that there are
    // no items to declare.
    const char* const* items;
    int32_t itemCount;
};

// In the order of declaration, which gives the ids of the class template.
const NodePropertyRow kNodePropertyRows[] = {
    {"QuaternionInterpolate", &FbxEnumDataType, FbxValueType::Enum, &kFirstItem, 0,
     kQuaternionInterpolateItems, 5},
    {"RotationOffset", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"RotationPivot", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"ScalingOffset", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"ScalingPivot", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"TranslationActive", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"TranslationMin", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"TranslationMax", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"TranslationMinX", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"TranslationMinY", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"TranslationMinZ", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"TranslationMaxX", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"TranslationMaxY", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"TranslationMaxZ", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"RotationOrder", &FbxEnumDataType, FbxValueType::Enum, &kFirstItem, 0, kRotationOrderItems, 7},
    {"RotationSpaceForLimitOnly", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"RotationStiffnessX", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"RotationStiffnessY", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"RotationStiffnessZ", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"AxisLen", &FbxNumberDataType, FbxValueType::Number, &kAxisLength, 0, nullptr, 0},
    {"PreRotation", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"PostRotation", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"RotationActive", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"RotationMin", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"RotationMax", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"RotationMinX", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"RotationMinY", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"RotationMinZ", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"RotationMaxX", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"RotationMaxY", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"RotationMaxZ", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"InheritType", &FbxEnumDataType, FbxValueType::Enum, &kFirstItem, 0, kInheritTypeItems, 3},
    {"ScalingActive", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"ScalingMin", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"ScalingMax", &FbxVectorDataType, FbxValueType::Vector, kOne3, 0, nullptr, 0},
    {"ScalingMinX", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"ScalingMinY", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"ScalingMinZ", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"ScalingMaxX", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"ScalingMaxY", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"ScalingMaxZ", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"GeometricTranslation", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"GeometricRotation", &FbxVectorDataType, FbxValueType::Vector, kZero3, 0, nullptr, 0},
    {"GeometricScaling", &FbxVectorDataType, FbxValueType::Vector, kOne3, 0, nullptr, 0},
    {"MinDampRangeX", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MinDampRangeY", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MinDampRangeZ", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MaxDampRangeX", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MaxDampRangeY", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MaxDampRangeZ", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MinDampStrengthX", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MinDampStrengthY", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MinDampStrengthZ", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MaxDampStrengthX", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MaxDampStrengthY", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"MaxDampStrengthZ", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"PreferedAngleX", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"PreferedAngleY", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"PreferedAngleZ", &FbxNumberDataType, FbxValueType::Number, &kZero, 0, nullptr, 0},
    {"LookAtProperty", &FbxObjectDataType, FbxValueType::Reference, nullptr, 0, nullptr, 0},
    {"UpVectorProperty", &FbxObjectDataType, FbxValueType::Reference, nullptr, 0, nullptr, 0},
    {"Show", &FbxBoolDataType, FbxValueType::Bool, &kYes, 0, nullptr, 0},
    {"NegativePercentShapeSupport", &FbxBoolDataType, FbxValueType::Bool, &kYes, 0, nullptr, 0},
    {"DefaultAttributeIndex", &FbxIntegerDataType, FbxValueType::Integer, &kNoIndex, 0, nullptr, 0},
    {"Freeze", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"LODBox", &FbxBoolDataType, FbxValueType::Bool, &kNo, 0, nullptr, 0},
    {"Lcl Translation", &FbxLclTranslationDataType, FbxValueType::Vector, kZero3, eFbxPropertyAnimatable,
     nullptr, 0},
    {"Lcl Rotation", &FbxLclRotationDataType, FbxValueType::Vector, kZero3, eFbxPropertyAnimatable, nullptr,
     0},
    {"Lcl Scaling", &FbxLclScalingDataType, FbxValueType::Vector, kOne3, eFbxPropertyAnimatable, nullptr, 0},
    {"Visibility", &FbxVisibilityDataType, FbxValueType::Number, &kOne, eFbxPropertyAnimatable, nullptr, 0},
    {"Visibility Inheritance", &FbxVisibilityInheritanceDataType, FbxValueType::Bool, &kYes, 0, nullptr, 0},
};

constexpr int32_t kNodePropertyCount = static_cast<int32_t>(std::size(kNodePropertyRows));
// Stops the build when a row is added without raising the handle count, or the other way round.
// Only the number is checked: two rows that trade places still compile, and each of their handles
// would then name the other's property.
static_assert(kNodePropertyCount == FbxNodePropertyHandles::kCount);

}  // namespace

// Turns the rows into properties under the root and keeps their ids in mDeclaredIds, from which
// the handle members work. The typed accessors below depend on this having run. The first instance
// takes the full path; later ones try the recalled ids first.
void FbxNode::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    FbxPropertyTable* table = GetPropertyTable();
    // A fresh instance of an unchanged template finds what the last one found.
    if (!firstInstance) {
        // The address of the rows and their count tell the table whose ids are wanted, so the rows
        // serve as a key as well as data. An empty hold sends the instance down the full path
        // below.
        if (FbxDeclaredIdsHold recalled = table->RecallDeclaredIds(kNodePropertyRows, kNodePropertyCount)) {
            mDeclaredIds = std::move(recalled);
            return;
        }
    }
    const FbxPropertyRef root = RootProperty();
    int32_t ids[kNodePropertyCount];
    for (int32_t i = 0; i < kNodePropertyCount; ++i) {
        const NodePropertyRow& row = kNodePropertyRows[i];
        const FbxPropertyRef property = FbxDeclareProperty(root, row.name, *row.dataType, firstInstance,
                                                           row.value, row.valueType, row.extraFlags);
        if (row.items) FbxDeclareEnumItems(property, row.items, row.itemCount);
        // Slot i belongs to row i, so ids[14] is the id of RotationOrder, whose handle member
        // carries the number 14.
        ids[i] = property.GetId();
    }
    mDeclaredIds = FbxDeclaredIdsHold::Make(kNodePropertyRows, ids, kNodePropertyCount);
    // Ids from the first instance aren't kept for recall. The next instance that walks the rows
    // stores its own, and later ones can then leave early.
    if (!firstInstance) table->KeepDeclaredIds(mDeclaredIds);
}

// --- Typed access ---

int32_t FbxNode::GetInheritType() const {
    return ReadEnum(InheritType);
}

// Both places that hold the inherit type are written. The transform data takes the value even when
// the property refuses it, and the return value speaks for the property alone.
bool FbxNode::SetInheritType(int32_t inheritType) {
    const bool stored = InheritType.SetValueTyped(&inheritType, FbxValueType::Enum, true);
    TransformData().SetInheritType(inheritType);
    return stored;
}

// A value other than 0 counts as visible, so 0.5 does too. Only this node's Visibility is read:
// VisibilityInheritance, Show and the parent have no say, and a node without the property reads as
// hidden.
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

// The limit record changes first, whatever becomes of the property write, and the return value
// reports only the latter. StoreRotationActive on its own leaves the record as it is.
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

// The target is the first connected source; further ones are ignored. Null comes back when the
// owner turns the read down, when nothing is connected and when the source is not an FbxNode. The
// class check has to precede the static_cast, which checks nothing itself.
FbxNode* FbxNode::TargetOf(const FbxPropertyRef& property) const {
    if (!property.NotifyOwnerBeforeGet() || property.GetSourceCount() == 0) return nullptr;
    FbxObject* target = property.GetSourceAt(0);
    return target && target->RuntimeClassInherits(ClassId) ? static_cast<FbxNode*>(target) : nullptr;
}

// Replaces rather than adds: old sources go before the new one is connected, so that TargetOf
// finds it at index 0. If the owner refuses at the start, nothing changes; if the connection
// fails, the old target is already gone.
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

// The parameter accepts objects of other classes too, but GetLookAtTarget returns only nodes:
// another kind of object can be connected and still read back as null.
bool FbxNode::SetLookAtTarget(FbxObject* target) {
    return SetTarget(LookAtProperty, target);
}

bool FbxNode::SetUpVectorTarget(FbxObject* target) {
    return SetTarget(UpVectorProperty, target);
}

// The property mirrors the source set alone; a mode for the destination set goes to that set only.
// The mode isn't range checked here.
void FbxNode::SetPivotQuaternionInterpolation(PivotSet set, int32_t mode) {
    if (set == FbxNodePivotSets::SourceSet) WriteEnum(QuaternionInterpolate, mode);
    mPivots.SetQuaternionInterpolation(set, mode);
}

// --- Properties and transform data ---

void FbxNode::SyncTransformDataFromProperties() {
    constexpr PivotSet source = FbxNodePivotSets::SourceSet;
    const FbxVec4 zero;
    const FbxVec4 one(1.0, 1.0, 1.0, 0.0);
    const FbxPropertyRef pivotVectors[] = {RotationOffset,       RotationPivot,     PreRotation,
                                           PostRotation,         ScalingOffset,     ScalingPivot,
                                           GeometricTranslation, GeometricRotation, GeometricScaling};
    // Guards the number of entries, not their order. The index is cast to FbxNodePivotSet::Vector
    // below, so PreRotation has to sit at place 2 here because it is 2 in that enum.
    static_assert(sizeof(pivotVectors) / sizeof(pivotVectors[0]) == FbxNodePivotSet::VectorCount);
    // The flag alone changes how the rotation limits clamp, so it fills the set too.
    bool anyPivot = ReadEnum(RotationOrder) != 0 || ReadEnum(QuaternionInterpolate) != 0 ||
                    ReadBool(RotationSpaceForLimitOnly);
    for (int32_t which = 0; which < FbxNodePivotSet::VectorCount && !anyPivot; ++which) {
        // Scaling rests at 1, not 0. Compared with zero, the default GeometricScaling of (1, 1, 1)
        // would make a plain node look as if it had pivots.
        const FbxVec4 neutral = which == FbxNodePivotSet::GeometricScaling ? one : zero;
        anyPivot = !SameXyz(FbxReadVectorProperty(pivotVectors[which]), neutral);
    }
    // A node at its defaults skips this block because the writes in it aren't free: setting the
    // limit-only flag marks the source set as changed even when the flag is false.
    if (anyPivot) {
        SetPivotRotationOrder(source, ReadEnum(RotationOrder));
        // In the record's order: offsets, pivots and rotations, then the geometric transform.
        for (int32_t which = 0; which < FbxNodePivotSet::VectorCount; ++which) {
            // Written straight to the pivot sets, as the property has just supplied the value. The
            // source set passes it on to the transform data, except for the geometric transform.
            mPivots.SetVector(source, static_cast<FbxNodePivotSet::Vector>(which),
                              FbxReadVectorProperty(pivotVectors[which]));
        }
        SetPivotRotationSpaceForLimitOnly(source, ReadBool(RotationSpaceForLimitOnly));
        SetPivotQuaternionInterpolation(source, ReadEnum(QuaternionInterpolate));
        // A model record describes the source set only; the destination set starts over.
        mPivots.ClearRecord(FbxNodePivotSets::DestinationSet);
    }

    // Compared through the read-only view: a node whose limits agree (every node
    // read with default limits) keeps no transform data made for the check.
    const NodeLimitProperties limits = LimitPropertiesOf(*this);
    // This may be the shared record of defaults, and the writes below may give the node its own,
    // so the reference isn't used after the comparison.
    const FbxNodeTransformData& current = std::as_const(mPivots).TransformData();
    // One difference, such as a single TranslationMinX flag, is enough to rewrite all three kinds
    // of limit.
    if (!LimitsAgree(current.TranslationLimits(), limits.translation) ||
        !LimitsAgree(current.RotationLimits(), limits.rotation) ||
        !LimitsAgree(current.ScalingLimits(), limits.scaling)) {
        LimitsFromProperties(TranslationLimits(), limits.translation);
        LimitsFromProperties(RotationLimits(), limits.rotation);
        LimitsFromProperties(ScalingLimits(), limits.scaling);
    }

    // Runs whichever way the two checks above went, so a mode of 0 is passed on as well.
    SyncQuaternionInterpolationToCurveNodes(ReadEnum(QuaternionInterpolate));
}

// The way back: twelve pivot values of the source set, then the limits, written without comparing
// first. The destination set has no properties and is left out. The inherit type is in neither
// sync, since SetInheritType writes both places at once.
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
