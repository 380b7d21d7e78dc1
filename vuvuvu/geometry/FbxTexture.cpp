/*
 * Keeps a texture's placement partly in properties and partly in plain fields, and translates
 * between the codes callers use and the enum items the properties store. Mapping is held in both
 * places: the setters update the fields and then write the "CurrentMappingType" item, while
 * OnPropertyEvent takes a stored item back into the fields. The two translations must stay
 * inverse, or a write would change the code that was just set. Cropping, alpha source and the
 * model UV values live in fields alone. IsEqual and CopyFrom work across both kinds of state.
 */
#include "vuvuvu/geometry/FbxTexture.h"

#include <cctype>
#include <cstring>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxTexture::ClassId;

namespace {

// The "TextureTypeUse" item of each texture-use code.
constexpr int32_t kUseItems[] = {0, 3, 4, 1, 2, 5};

// Per "CurrentMappingType" item: the mapping type, and the planar normal it
// implies (-1: left as it is).
struct MappingOfItem {
    int32_t mappingType;
    int32_t planarNormal;
};
// Indexed by item. Item 2 gives mapping 1 with normal 0, while item 4 gives mapping 2 and leaves
// the normal alone. Items 7 and 10 both give mapping 0.
constexpr MappingOfItem kMappingOfItem[] = {
    {6, -1}, {1, 2}, {1, 0}, {1, 1}, {2, -1}, {3, -1}, {7, -1}, {0, -1}, {4, -1}, {5, -1}, {0, -1},
};
// Must equal the length of kMappingOfItem and of the mapping name list in DeclareProperties, since
// it bounds the lookups in one and the count passed for the other.
constexpr int32_t kMappingItemCount = 11;

// The "CurrentMappingType" item of a planar mapping by its normal; -1 stores nothing.
int32_t PlanarItem(int32_t normal) {
    switch (normal) {
        case 0:
            return 2;
        case 1:
            return 3;
        case 2:
            return 1;
        default:
            return -1;
    }
}

// The reverse of kMappingOfItem: mapping 3 gives item 5, whose entry leads back to 3. Mapping 0
// and unknown codes give item 10. Only planar mapping can give -1, when its normal is outside 0 to
// 2.
int32_t MappingItem(int32_t mappingType, int32_t planarNormal) {
    switch (mappingType) {
        case 1:
            return PlanarItem(planarNormal);
        case 2:
            return 4;
        case 3:
            return 5;
        case 4:
            return 8;
        case 5:
            return 9;
        case 6:
            return 0;
        case 7:
            return 6;
        default:
            return 10;
    }
}

int32_t ReadEnum(const FbxPropertyRef& property) {
    return FbxReadProperty<int32_t>(property, FbxValueType::Enum);
}

void WriteEnum(const FbxPropertyRef& property, int32_t item) {
    FbxWriteProperty(property, FbxValueType::Enum, item);
}

FbxVec4 ReadPoint(const FbxPropertyRef& property) {
    const FbxVec4 vector = FbxReadVectorProperty(property);
    // The fourth component is set to 1 whatever the property read returned.
    return {vector.X(), vector.Y(), vector.Z(), 1.0};
}

void WriteVector(const FbxPropertyRef& property, double x, double y, double z) {
    // Three doubles, the layout the vector properties are also declared with.
    const double value[3] = {x, y, z};
    property.SetValueTyped(value, FbxValueType::Vector, false);
}

bool ReadBool(const FbxPropertyRef& property) {
    return FbxReadProperty<bool>(property, FbxValueType::Bool);
}

}  // namespace

FbxObject* FbxTexture::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxTexture>(manager, name, source);
}

FbxTexture* FbxTexture::Create(FbxObjectManager* manager, const char* name) {
    return manager ? static_cast<FbxTexture*>(manager->CreateObjectOfClass(ClassId, name)) : nullptr;
}

void FbxTexture::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    // Calls ResetFields rather than the virtual ResetState, so a derived class's override of
    // ResetState does not run here.
    ResetFields();
}

void FbxTexture::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // Flags default to 0, so only the properties that pass eFbxPropertyAnimatable are declared
    // animatable: alpha, translation, rotation and scaling.
    auto declare = [&](const char* name, const FbxDataTypeRef& type, const void* value, uint32_t flags = 0) {
        return FbxDeclareProperty(root, name, type, firstInstance, value, type.GetValueType(), flags);
    };
    const int32_t itemZero = 0;
    const int32_t itemOne = 1;
    const double one = 1.0;
    const bool off = false;
    const bool on = true;
    const double zeros[3] = {0.0, 0.0, 0.0};
    const double ones[3] = {1.0, 1.0, 1.0};
    const FbxCharString defaultSet("default");

    mTextureTypeUse = declare("TextureTypeUse", FbxEnumDataType, &itemZero);
    // The order goes with kUseItems: use code 1 maps to item 3, and "Shadow Map" stands at index
    // 3. Reordering one requires reordering the other.
    const char* const useItems[] = {"Color",     "Spherical Reflection Map", "Sphere Map", "Shadow Map",
                                    "Light Map", "Bump Map (NormalMap)"};
    FbxDeclareEnumItems(mTextureTypeUse, useItems, 6);
    mTextureAlpha = declare("Texture alpha", FbxNumberDataType, &one, eFbxPropertyAnimatable);
    // Default item 0 means mapping 6 in kMappingOfItem, which agrees with the value ResetFields
    // gives mMappingType.
    mCurrentMappingType = declare("CurrentMappingType", FbxEnumDataType, &itemZero);
    const char* const mappingItems[] = {"None",        "UV",          "Z",          "X",   "Y",   "Spherical",
                                        "Cylindrical", "Environment", "Projection", "Box", "Face"};
    FbxDeclareEnumItems(mCurrentMappingType, mappingItems, kMappingItemCount);
    const char* const wrapItems[] = {"Repeat", "Clamp"};
    mWrapModeU = declare("WrapModeU", FbxEnumDataType, &itemZero);
    FbxDeclareEnumItems(mWrapModeU, wrapItems, 2);
    mWrapModeV = declare("WrapModeV", FbxEnumDataType, &itemZero);
    FbxDeclareEnumItems(mWrapModeV, wrapItems, 2);
    mUVSwap = declare("UVSwap", FbxBoolDataType, &off);
    mPremultiplyAlpha = declare("PremultiplyAlpha", FbxBoolDataType, &on);
    mTranslation = declare("Translation", FbxVectorDataType, zeros, eFbxPropertyAnimatable);
    mRotation = declare("Rotation", FbxVectorDataType, zeros, eFbxPropertyAnimatable);
    mScaling = declare("Scaling", FbxVectorDataType, ones, eFbxPropertyAnimatable);
    mTextureRotationPivot = declare("TextureRotationPivot", FbxVectorDataType, zeros);
    mTextureScalingPivot = declare("TextureScalingPivot", FbxVectorDataType, zeros);
    // The one enum here that starts at item 1, which is "Additive" in the list below.
    mCurrentTextureBlendMode = declare("CurrentTextureBlendMode", FbxEnumDataType, &itemOne);
    const char* const blendItems[] = {"Translucent", "Additive", "Modulate", "Modulate2"};
    FbxDeclareEnumItems(mCurrentTextureBlendMode, blendItems, 4);
    mUVSet = declare("UVSet", FbxKStringDataType, &defaultSet);
}

void FbxTexture::ResetFields() {
    for (int32_t& value : mCropping) value = 0;
    mAlphaSource = 0;
    mPlanarNormal = 0;
    mMappingType = 6;
    mModelUVScaling = FbxVec2d(1.0, 1.0);
    mModelUVTranslation = FbxVec2d(0.0, 0.0);
}

// Brings the mapping fields into line when "CurrentMappingType" is set through the property
// instead of the setters. The event goes on to the base in every case, and the base's answer is
// returned.
bool FbxTexture::OnPropertyEvent(FbxPropertyEventType type, const FbxPropertyRef& property) {
    if (type == FbxPropertyEventType::eValueSet && property.IsValid() &&
        std::strcmp(property.GetNameText(), "CurrentMappingType") == 0) {
        const int32_t item = ReadEnum(property);
        // Guards the table index; an item outside 0 to 10 becomes mapping 0 and leaves the planar
        // normal as it was.
        if (item < 0 || item >= kMappingItemCount) {
            mMappingType = 0;
        } else {
            mMappingType = kMappingOfItem[item].mappingType;
            // Only items 1 to 3 carry a normal, so switching to another mapping keeps the last one
            // for a later return to planar.
            if (kMappingOfItem[item].planarNormal >= 0) mPlanarNormal = kMappingOfItem[item].planarNormal;
        }
    }
    return FbxObject::OnPropertyEvent(type, property);
}

int32_t FbxTexture::TextureUseCode() const {
    const int32_t item = ReadEnum(mTextureTypeUse);
    // Searches kUseItems for the stored item, so item 3 gives code 1. An item not in the table
    // reads as 0.
    for (int32_t code = 0; code < 6; ++code) {
        if (kUseItems[code] == item) return code;
    }
    return 0;
}

void FbxTexture::SetTextureUseCode(int32_t code) {
    // The range test comes before the lookup; a code outside 0 to 5 is stored as item 0.
    WriteEnum(mTextureTypeUse, code >= 0 && code < 6 ? kUseItems[code] : 0);
}

double FbxTexture::AlphaValue() const {
    return FbxReadProperty<double>(mTextureAlpha, FbxValueType::Number);
}

void FbxTexture::SetAlphaValue(double alpha) {
    FbxWriteProperty(mTextureAlpha, FbxValueType::Number, alpha);
}

// Stores the code first, then the matching item. With normal 2, code 1 writes item 1, which
// OnPropertyEvent would turn back into mapping 1 and normal 2. An unknown code such as 42 writes
// item 10, which that handler reads as mapping 0.
void FbxTexture::SetMappingTypeCode(int32_t code) {
    mMappingType = code;
    const int32_t item = MappingItem(code, mPlanarNormal);
    // A planar mapping whose normal has no item leaves the property at its former value.
    if (item >= 0) WriteEnum(mCurrentMappingType, item);
}

void FbxTexture::SetPlanarNormalCode(int32_t code) {
    mPlanarNormal = code;
    // Under another mapping the normal is only remembered; writing a planar item now would switch
    // the mapping. SetMappingTypeCode(1) picks it up later.
    if (mMappingType != 1) return;
    const int32_t item = PlanarItem(code);
    if (item >= 0) WriteEnum(mCurrentMappingType, item);
}

int32_t FbxTexture::WrapModeUCode() const {
    return ReadEnum(mWrapModeU);
}

int32_t FbxTexture::WrapModeVCode() const {
    return ReadEnum(mWrapModeV);
}

void FbxTexture::SetWrapModes(int32_t u, int32_t v) {
    WriteEnum(mWrapModeU, u);
    WriteEnum(mWrapModeV, v);
}

bool FbxTexture::IsUVSwapped() const {
    return ReadBool(mUVSwap);
}

void FbxTexture::SetUVSwapped(bool swapped) {
    FbxWriteProperty(mUVSwap, FbxValueType::Bool, swapped);
}

FbxVec4 FbxTexture::TranslationVector() const {
    return ReadPoint(mTranslation);
}

void FbxTexture::SetTranslationUV(double u, double v) {
    // The third component is overwritten with 0, so an earlier z does not survive.
    WriteVector(mTranslation, u, v, 0.0);
}

FbxVec4 FbxTexture::RotationVector() const {
    return ReadPoint(mRotation);
}

void FbxTexture::SetRotationUVW(double u, double v, double w) {
    WriteVector(mRotation, u, v, w);
}

FbxVec4 FbxTexture::ScalingVector() const {
    return ReadPoint(mScaling);
}

void FbxTexture::SetScalingUV(double u, double v) {
    // The third component becomes 1, the neutral scale, matching the declared default.
    WriteVector(mScaling, u, v, 1.0);
}

int32_t FbxTexture::BlendModeCode() const {
    return ReadEnum(mCurrentTextureBlendMode);
}

void FbxTexture::SetBlendModeCode(int32_t code) {
    WriteEnum(mCurrentTextureBlendMode, code);
}

void FbxTexture::SetCroppingBox(int32_t a, int32_t b, int32_t c, int32_t d) {
    // SetCroppingBox(1, 2, 3, 4) leaves GetCropping1() at 3 and GetCropping2() at 2: the middle
    // arguments land crosswise.
    mCropping[0] = a;
    mCropping[2] = b;
    mCropping[1] = c;
    mCropping[3] = d;
}

// Scans back from the end: "brick 01" gives 5, while digits inside a name stay. A name made only
// of digits and blanks gives 0, so it matches an empty one. The name must not be null.
size_t FbxTexture::ComparedNameLength(const char* name) {
    size_t length = std::strlen(name);
    while (length > 0) {
        // The character functions are undefined for negative values other than EOF, which a plain
        // char above 127 can be.
        const unsigned char last = static_cast<unsigned char>(name[length - 1]);
        if (!std::isdigit(last) && !std::isspace(last)) break;
        --length;
    }
    return length;
}

bool FbxTexture::IsEqual(const FbxTexture& other) const {
    const char* name = GetName();
    const char* otherName = other.GetName();
    const size_t length = ComparedNameLength(name);
    // The lengths are compared first, so memcmp stays within both names.
    if (length != ComparedNameLength(otherName) || std::memcmp(name, otherName, length) != 0) return false;

    const FbxVec4 translation = TranslationVector();
    const FbxVec4 otherTranslation = other.TranslationVector();
    const FbxVec4 rotation = RotationVector();
    const FbxVec4 otherRotation = other.RotationVector();
    const FbxVec4 scaling = ScalingVector();
    const FbxVec4 otherScaling = other.ScalingVector();
    // Exact comparison with no tolerance. The z of translation and scaling is left out, which the
    // UV setters fix at 0 and 1, but all three rotation components count.
    if (translation.X() != otherTranslation.X() || translation.Y() != otherTranslation.Y() ||
        rotation.X() != otherRotation.X() || rotation.Y() != otherRotation.Y() ||
        rotation.Z() != otherRotation.Z() || scaling.X() != otherScaling.X() ||
        scaling.Y() != otherScaling.Y() || AlphaValue() != other.AlphaValue()) {
        return false;
    }
    if (std::memcmp(mCropping, other.mCropping, sizeof mCropping) != 0 ||
        mAlphaSource != other.mAlphaSource || mMappingType != other.mMappingType ||
        mPlanarNormal != other.mPlanarNormal) {
        return false;
    }
    if (ReadEnum(mTextureTypeUse) != ReadEnum(other.mTextureTypeUse) ||
        IsUVSwapped() != other.IsUVSwapped() ||
        ReadBool(mPremultiplyAlpha) != ReadBool(other.mPremultiplyAlpha)) {
        return false;
    }
    return mModelUVScaling.Equals(other.mModelUVScaling) &&
           mModelUVTranslation.Equals(other.mModelUVTranslation);
}

FbxObject& FbxTexture::CopyFrom(const FbxObject& other) {
    // The class test is what makes the cast below valid. Copying from itself or from another class
    // changes nothing and reports nothing.
    if (&other == this || !SameClassAs(other)) return *this;
    FbxObject::CopyFrom(other);
    const FbxTexture& source = static_cast<const FbxTexture&>(other);
    // Assigned after the base copy, so the source's mapping and normal stand even if that copy
    // raises value-set events.
    mAlphaSource = source.mAlphaSource;
    mMappingType = source.mMappingType;
    mPlanarNormal = source.mPlanarNormal;
    mModelUVScaling = source.mModelUVScaling;
    mModelUVTranslation = source.mModelUVTranslation;
    return *this;
}

}  // namespace vuvuvu
