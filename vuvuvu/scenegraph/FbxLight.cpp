/*
 * Declares the properties of a light attribute with their defaults and creates lights through the
 * manager by class handle. The base attribute's properties are declared first, and the light then
 * binds its own handles by property name. Values that can vary over time are declared animatable,
 * while the type, shape and decay choices and most switches are not.
 */
#include "vuvuvu/scenegraph/FbxLight.h"

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxLight::ClassId;

namespace {

constexpr FbxAnimatable kAnimatable = FbxAnimatable::eYes;
// The entries must stay in step with the enum constants used as defaults in DeclareProperties,
// where ePoint stands for the first entry; the same goes for the two lists below.
const char* const kLightTypes[] = {"Point Light", "Infinite Light", "Spot Light", "Area Light",
                                   "Volume Light"};
const char* const kDecayTypes[] = {"None", "Linear", "Quadratic", "Cubic"};
const char* const kAreaLightShapes[] = {"Rectangle", "Sphere"};

}  // namespace

FbxObject* FbxLight::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxLight>(manager, name, source);
}

FbxLight* FbxLight::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxLight*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxLight* FbxLight::CreateInContainer(FbxObject* container, const char* name) {
    // Checks the container before asking it for its manager; a null container or one without a
    // manager gives null.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxLight*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxLight::DeclareProperties(bool firstInstance) {
    // Has to run first, as the base declares the "Color" property that is looked up again below.
    FbxNodeAttribute::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    LightType = d.Enum("LightType", ePoint, kLightTypes);
    // The member and the property have different names; a lookup by name needs
    // "CastLightOnObject".
    CastLight = d.Bool("CastLightOnObject", true);
    DrawVolumetricLight = d.Bool("DrawVolumetricLight", true);
    DrawGroundProjection = d.Bool("DrawGroundProjection", true);
    DrawFrontFacingVolumetricLight = d.Bool("DrawFrontFacingVolumetricLight", false);
    // The attribute's own "Color", found again: a light's is white and animatable.
    Color = d.Color("Color", 1.0, 1.0, 1.0, kAnimatable);
    Intensity = d.Number("Intensity", 100.0, kAnimatable);
    InnerAngle = d.Number("InnerAngle", 0.0, kAnimatable);
    OuterAngle = d.Number("OuterAngle", 45.0, kAnimatable);
    Fog = d.Number("Fog", 50.0, kAnimatable);
    DecayType = d.Enum("DecayType", eNone, kDecayTypes);
    DecayStart = d.Number("DecayStart", 0.0, kAnimatable);
    FileName = d.String("FileName", "");
    EnableNearAttenuation = d.Bool("EnableNearAttenuation", false);
    NearAttenuationStart = d.Number("NearAttenuationStart", 0.0, kAnimatable);
    NearAttenuationEnd = d.Number("NearAttenuationEnd", 0.0, kAnimatable);
    EnableFarAttenuation = d.Bool("EnableFarAttenuation", false);
    FarAttenuationStart = d.Number("FarAttenuationStart", 0.0, kAnimatable);
    FarAttenuationEnd = d.Number("FarAttenuationEnd", 0.0, kAnimatable);
    CastShadows = d.Bool("CastShadows", false);
    ShadowColor = d.Color("ShadowColor", 0.0, 0.0, 0.0, kAnimatable);
    AreaLightShape = d.Enum("AreaLightShape", eRectangle, kAreaLightShapes);
    LeftBarnDoor = d.Float("LeftBarnDoor", 20.0f, kAnimatable);
    RightBarnDoor = d.Float("RightBarnDoor", 20.0f, kAnimatable);
    TopBarnDoor = d.Float("TopBarnDoor", 20.0f, kAnimatable);
    BottomBarnDoor = d.Float("BottomBarnDoor", 20.0f, kAnimatable);
    // The only switch in this class that is declared animatable.
    EnableBarnDoor = d.Bool("EnableBarnDoor", false, kAnimatable);
    // The list holds pointers, so the limits are set through the member handles themselves. The
    // default of 20 lies within -90 to 90; the inner and outer angles get no limits here.
    for (const FbxPropertyRef* door : {&LeftBarnDoor, &RightBarnDoor, &TopBarnDoor, &BottomBarnDoor}) {
        door->SetLimits(-90.0, 90.0);
    }
}

void FbxLight::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("Light", 0);
}

}  // namespace vuvuvu
