/*
 * Gives a marker its fixed properties when they are declared and swaps a second, kind-dependent
 * set when its kind changes. KindProperties is the one table of that second set, and SetType reads
 * it twice, for the kind left and for the kind entered. The reach, pull and occlusion accessors
 * keep no handles but look their property up by name on each call, so they follow what SetType
 * last made or removed. mType gates the IK accessors and picks the type name text.
 */
#include "vuvuvu/scenegraph/FbxMarker.h"

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxMarker::ClassId;

namespace {

// No type name or subtype of its own: files get the attribute's type name and
// the kind's type name text.

const char* const kLooks[] = {"Cube", "Hard Cross", "Light Cross", "Sphere", "Capsule",
                              "Box",  "Bone",       "Circle",      "Square", "Stick"};

const char kOcclusion[] = "Occlusion";
const char kIKReachTranslation[] = "IK Reach Translation";
const char kIKReachRotation[] = "IK Reach Rotation";
const char kIKPull[] = "IK Pull";
const char kIKPullHips[] = "IK Pull Hips";

// dataType points at a shared data type ref, which SetType dereferences only when it creates the
// property.
struct KindProperty {
    const char* name;
    const FbxDataTypeRef* dataType;
};

// The properties a marker has only while it is of the kind, in creation order.
int32_t KindProperties(int32_t type, KindProperty* out) {
    // The caller's array needs room for four entries, the IK effector's count. Kinds without extra
    // properties write nothing and return 0, so entries past the returned count must not be read.
    switch (type) {
        case FbxMarker::eOptical:
            out[0] = {kOcclusion, &FbxOcclusionDataType};
            return 1;
        case FbxMarker::eEffectorIK:
            out[0] = {kIKReachTranslation, &FbxIKReachTranslationDataType};
            out[1] = {kIKReachRotation, &FbxIKReachRotationDataType};
            out[2] = {kIKPull, &FbxNumberDataType};
            out[3] = {kIKPullHips, &FbxNumberDataType};
            return 4;
        default:
            return 0;
    }
}

}  // namespace

FbxObject* FbxMarker::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxMarker>(manager, name, source);
}

FbxMarker* FbxMarker::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxMarker*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxMarker::DeclareProperties(bool firstInstance) {
    FbxNodeAttribute::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    // Items go by position, so kLooks must keep the order of the Look enum: eCube is 0 and selects
    // "Cube".
    LookProperty = d.Enum("Look", eCube, kLooks);
    DrawLink = d.Bool("DrawLink", true);
    Size = d.Number("Size", 100.0);
    ShowLabel = d.Bool("ShowLabel", false);
    IKPivot = d.Vector("IKPivot", 0.0, 0.0, 0.0);
    // Markers start red, whichever object built the template.
    FbxStoreVector(Color, 1.0, 0.0, 0.0);
    // A standard marker has no extra properties, so none need creating here; SetType adds them
    // later.
    mType = eStandard;
}

FbxCharString FbxMarker::GetTypeNameText() const {
    switch (mType) {
        case eOptical:
            return FbxCharString("OpticalMarker");
        case eEffectorFK:
            return FbxCharString("FKEffector");
        case eEffectorIK:
            return FbxCharString("IKEffector");
        default:
            return FbxCharString("Marker");
    }
}

// The flag is the same for all four kinds; GetTypeNameText is what tells them apart.
void FbxMarker::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("Marker", 0);
}

FbxObject& FbxMarker::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxNodeAttribute::CopyFrom(other);
    mType = static_cast<const FbxMarker&>(other).mType;
    return *this;
}

FbxPropertyRef FbxMarker::Find(const char* name) const {
    return RootProperty().FindChildByName(name, FbxNameMatch::eExact);
}

void FbxMarker::SetType(int32_t type) {
    if (type == mType) return;
    // Four entries hold the largest set and serve both kinds in turn. mType still names the kind
    // being left and changes only after both loops.
    KindProperty properties[4] = {};
    int32_t count = KindProperties(mType, properties);
    for (int32_t i = 0; i < count; ++i) {
        const FbxPropertyRef property = Find(properties[i].name);
        if (property.IsValid()) property.DisconnectAllAndDestroy();
    }
    // From optical to IK effector, for example, the loop above destroys "Occlusion" and the one
    // below makes four properties, each animatable and starting at 0.
    count = KindProperties(type, properties);
    for (int32_t i = 0; i < count; ++i) {
        bool found = false;
        const FbxPropertyRef property = FbxPropertyRef::CreateDynamic(this, *properties[i].dataType,
                                                                      properties[i].name, "", true, &found);
        if (!property.IsValid() || found) continue;
        property.SetFlag(eFbxPropertyAnimatable, true);
        const double zero = 0.0;
        property.SetValueTyped(&zero, FbxValueType::Number, false);
    }
    mType = type;
}

double FbxMarker::IKValue(const char* name) const {
    if (mType != eEffectorIK) return 0.0;
    // The kind alone does not prove the property is there: CopyFrom takes over mType without
    // creating any, so the handle is tested too.
    const FbxPropertyRef property = Find(name);
    return property.IsValid() ? property.GetDouble() : 0.0;
}

void FbxMarker::SetIKValue(const char* name, double value) {
    if (mType != eEffectorIK) return;
    const FbxPropertyRef property = Find(name);
    if (property.IsValid()) FbxStoreDouble(property, value);
}

double FbxMarker::GetIKReachTranslation() const {
    return IKValue(kIKReachTranslation);
}
double FbxMarker::GetIKReachRotation() const {
    return IKValue(kIKReachRotation);
}
void FbxMarker::SetIKReachTranslation(double value) {
    SetIKValue(kIKReachTranslation, value);
}
void FbxMarker::SetIKReachRotation(double value) {
    SetIKValue(kIKReachRotation, value);
}
void FbxMarker::SetIKPull(double value) {
    SetIKValue(kIKPull, value);
}
void FbxMarker::SetIKPullHips(double value) {
    SetIKValue(kIKPullHips, value);
}

// Needs no test of mType: without a property of that name the lookup itself gives the invalid
// result.
FbxPropertyRef FbxMarker::GetOcclusionProperty() const {
    return Find(kOcclusion);
}

}  // namespace vuvuvu
