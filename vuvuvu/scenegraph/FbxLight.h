#pragma once
// The attribute of a light source: type, colour and intensity, spot cone, decay,
// attenuation, shadows, area shape and barn doors, all of it declared properties.

#include <cstdint>

#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

class FbxLight : public FbxNodeAttribute {
public:
    // The item positions of "LightType".
    enum LightType : int32_t {
        ePoint = 0,
        eDirectional = 1,
        eSpot = 2,
        eArea = 3,
        eVolume = 4,
    };
    // The item positions of "DecayType".
    enum DecayType : int32_t {
        eNone = 0,
        eLinear = 1,
        eQuadratic = 2,
        eCubic = 3,
    };
    // The item positions of "AreaLightShape".
    enum AreaLightShape : int32_t {
        eRectangle = 0,
        eSphere = 1,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxLight* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxLight* CreateInContainer(FbxObject* container, const char* name);

    using FbxNodeAttribute::FbxNodeAttribute;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t GetAttributeType() const override { return eLight; }

    // Property handles, in declaration order; "Color" is the attribute's own.
    FbxPropertyRef LightType, CastLight, DrawVolumetricLight, DrawGroundProjection,
        DrawFrontFacingVolumetricLight, Intensity, InnerAngle, OuterAngle, Fog, DecayType, DecayStart,
        FileName, EnableNearAttenuation, NearAttenuationStart, NearAttenuationEnd, EnableFarAttenuation,
        FarAttenuationStart, FarAttenuationEnd, CastShadows, ShadowColor, AreaLightShape, LeftBarnDoor,
        RightBarnDoor, TopBarnDoor, BottomBarnDoor, EnableBarnDoor;
};

}  // namespace vuvuvu
