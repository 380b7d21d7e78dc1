#pragma once
// The attribute of a marker: a standard or optical marker or an FK or IK
// effector. The kind decides which extra properties the marker carries: an
// optical marker its "Occlusion", an IK effector its reach and pull values.

#include <cstdint>

#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

class FbxMarker : public FbxNodeAttribute {
public:
    enum Type : int32_t {
        eStandard = 0,
        eOptical = 1,
        eEffectorFK = 2,
        eEffectorIK = 3,
    };
    // The item positions of "Look".
    enum Look : int32_t {
        eCube = 0,
        eHardCross = 1,
        eLightCross = 2,
        eSphere = 3,
        eCapsule = 4,
        eBox = 5,
        eBone = 6,
        eCircle = 7,
        eSquare = 8,
        eStick = 9,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxMarker* Create(FbxObjectManager* manager, const char* name);

    using FbxNodeAttribute::FbxNodeAttribute;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: property values and the kind as a plain value; no kind
    // property is made or removed.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void DeclareProperties(bool firstInstance) override;
    // "Marker", "OpticalMarker", "FKEffector", "IKEffector"; "Marker" for other kinds.
    FbxCharString GetTypeNameText() const override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t GetAttributeType() const override { return eMarker; }

    int32_t GetType() const { return mType; }
    // Removes the properties of the kind left and makes those of the kind
    // entered; one that already exists keeps its flags and value.
    void SetType(int32_t type);

    // 0 unless the marker is an IK effector with the property.
    double GetIKReachTranslation() const;
    double GetIKReachRotation() const;
    // Only on an IK effector with the property; otherwise nothing happens.
    void SetIKReachTranslation(double value);
    void SetIKReachRotation(double value);
    void SetIKPull(double value);
    void SetIKPullHips(double value);
    // Invalid unless the marker is optical.
    FbxPropertyRef GetOcclusionProperty() const;

    FbxPropertyRef LookProperty, DrawLink, Size, ShowLabel, IKPivot;

private:
    FbxPropertyRef Find(const char* name) const;
    double IKValue(const char* name) const;
    void SetIKValue(const char* name, double value);

    int32_t mType = eStandard;
};

}  // namespace vuvuvu
