/*
 * Implements the video clip and passes its file names on to the objects that use it. Names travel
 * in two ways: OnConnectionEvent copies them once when the video is connected to a texture, light
 * or binding table, and the file name setters later update the first connected texture. Lights and
 * binding tables are not updated by those setters, so they keep the names from the time of
 * connection. Classes from other subsystems are reached through registered handles and the
 * FbxTextureFileNames interface.
 */
#include "vuvuvu/scenegraph/FbxVideo.h"

#include <cstring>

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxTextureFileNames.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxVideo::ClassId;

namespace {

// Accepts a null owner, so callers can pass the result of GetOwner unchecked.
bool OwnerInherits(const FbxObject* owner, FbxClassHandle wanted) {
    return owner && owner->GetClassHandle().Inherits(wanted);
}

// The property is found by its exact name on the owner's root, and the write asks for the
// conversion check, as the FbxStore helpers do.
void StoreText(const FbxObject& owner, const char* propertyName, const FbxCharString& text) {
    const FbxPropertyRef property = owner.RootProperty().FindChildByName(propertyName, FbxNameMatch::eExact);
    property.SetValueTyped(&text, FbxValueType::String, true);
}

}  // namespace

FbxObject* FbxVideo::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxVideo>(manager, name, source);
}

FbxVideo* FbxVideo::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxVideo*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxVideo* FbxVideo::Create(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxVideo*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxVideo::BuildPropertyTable(const FbxObject* source) {
    FbxMediaClip::BuildPropertyTable(source);
    mUseMipMap = 0;
    // The qualified name binds the call to this class, so an override of Reset in a derived class
    // is not run from here.
    FbxVideo::Reset();
}

void FbxVideo::DeclareProperties(bool firstInstance) {
    FbxMediaClip::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // The default is passed as an untyped pointer and read as the data type's own value type, so
    // each variable below must have the matching C++ type.
    auto declare = [&](const char* name, const FbxDataTypeRef& type, const void* value) {
        return FbxDeclareProperty(root, name, type, firstInstance, value, type.GetValueType());
    };
    const bool off = false;
    const int32_t zero = 0;
    const double noRate = 0.0;
    const int32_t none = static_cast<int32_t>(FbxVideoInterlaceMode::eNone);

    mImageSequence = declare("ImageSequence", FbxBoolDataType, &off);
    mImageSequenceOffset = declare("ImageSequenceOffset", FbxIntegerDataType, &zero);
    mFrameRate = declare("FrameRate", FbxNumberDataType, &noRate);
    mLastFrame = declare("LastFrame", FbxIntegerDataType, &zero);
    mWidth = declare("Width", FbxIntegerDataType, &zero);
    mHeight = declare("Height", FbxIntegerDataType, &zero);
    mStartFrame = declare("StartFrame", FbxIntegerDataType, &zero);
    mStopFrame = declare("StopFrame", FbxIntegerDataType, &zero);
    mInterlaceMode = declare("InterlaceMode", FbxEnumDataType, &none);
    // The position of each text is its stored value and must follow FbxVideoInterlaceMode:
    // "HalfEven" at index 2 is eHalfEven. The count passed below has to grow with the list.
    const char* const interlaceItems[] = {"None",     "Fields",  "HalfEven",   "HalfOdd",
                                          "FullEven", "FullOdd", "FullEvenOdd"};
    FbxDeclareEnumItems(mInterlaceMode, interlaceItems, 7);
}

FbxObject& FbxVideo::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxMediaClip::CopyFrom(other);
    // This is a plain member, not a property, so it is copied by hand. The class check above is
    // what makes the cast valid.
    mUseMipMap = static_cast<const FbxVideo&>(other).mUseMipMap;
    return *this;
}

void FbxVideo::Reset() {
    FbxMediaClip::Reset();
    mUseMipMap = 0;
}

bool FbxVideo::GetImageSequence() const {
    bool sequence = false;
    // Both the read and the value must be true, so an unreadable property counts as no sequence.
    return mImageSequence.GetValueTyped(&sequence, FbxValueType::Bool) && sequence;
}

FbxTextureFileNames* FbxVideo::FirstDestinationTexture() const {
    const FbxClassHandle textureClass = FbxUpper().fileTexture.Get();
    // Without a registered file texture class there is nothing to filter by, and the video is
    // treated as having no texture.
    if (!textureClass) return nullptr;
    FbxObject* texture = RootProperty().GetDestinationMatching(FbxObjectFilter::ForClass(textureClass), 0);
    // The interface is not a base of FbxObject, so only a runtime cast can reach it; the result is
    // null when no texture is connected or the object does not implement it.
    return dynamic_cast<FbxTextureFileNames*>(texture);
}

bool FbxVideo::SetFileName(const char* text) {
    // The clip decides first: a text it refuses never reaches the texture, so the two do not drift
    // apart on a failed call.
    if (!FbxMediaClip::SetFileName(text)) return false;
    if (FbxTextureFileNames* texture = FirstDestinationTexture()) texture->AssignFileName(text);
    return true;
}

bool FbxVideo::SetRelativeFileName(const char* text) {
    if (!FbxMediaClip::SetRelativeFileName(text)) return false;
    if (FbxTextureFileNames* texture = FirstDestinationTexture()) {
        // The texture receives the path as the clip now holds it, not the argument as it was
        // given.
        texture->AssignRelativeFileName(GetRelativeFileName().Text());
    }
    return true;
}

bool FbxVideo::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    // Only a connection asked of the other end, with this video as the source,
    // copies anything, and only once it is made.
    const bool copies = event.kind == FbxConnectionEventKind::eOfDestination &&
                        event.type == FbxConnectionEventType::eConnected && event.source &&
                        event.destination && event.source->IsSameAs(RootProperty()) &&
                        event.destination->IsValid();
    if (copies) {
        FbxObject* owner = event.destination->GetOwner();
        // Id 0 is the root property, which means the connection is to the object itself and not to
        // one of its named properties.
        const bool atRoot = event.destination->GetId() == 0;
        // A file texture without the interface ends in this branch too: nothing is copied and the
        // later cases are not tried.
        if (atRoot && OwnerInherits(owner, FbxUpper().fileTexture.Get())) {
            if (auto* texture = dynamic_cast<FbxTextureFileNames*>(owner)) {
                texture->AssignFileName(GetFileName().Text());
                texture->AssignRelativeFileName(GetRelativeFileName().Text());
                texture->AssignMediaName(GetName());
            }
        } else if (atRoot && OwnerInherits(owner, FbxLight::ClassId)) {
            // A light takes only the file name; the relative name is not passed on.
            StoreText(*owner, "FileName", GetFileName());
        } else if (OwnerInherits(owner, FbxUpper().bindingTable.Get()) &&
                   std::strcmp(event.destination->GetNameText(), "DescAbsoluteURL") == 0) {
            StoreText(*owner, "DescAbsoluteURL", GetFileName());
            StoreText(*owner, "DescRelativeURL", GetRelativeFileName());
        }
    }
    // The base class handles every event, copied or not, and its answer alone is returned.
    return FbxObject::OnConnectionEvent(event);
}

}  // namespace vuvuvu
