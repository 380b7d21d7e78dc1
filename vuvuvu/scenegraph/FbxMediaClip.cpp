/*
 * Declares the properties shared by the clips and keeps two plain fields beside them, the original
 * format and original file name. As those two are not properties, they need their own handling:
 * ResetClip sets them when the property table is built, and CopyFrom carries them over after the
 * base copy. Both file name setters go through StoreFileName, which decides whether a write is
 * needed.
 */
#include "vuvuvu/scenegraph/FbxMediaClip.h"

#include <cstring>

#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxMediaClip::ClassId;

namespace {

// No allocator: a clip is always a video or an audio clip.

}  // namespace

void FbxMediaClip::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    // ResetClip rather than the virtual Reset, so a derived class's override does not run while
    // the table is being built.
    ResetClip();
}

void FbxMediaClip::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // The value is passed untyped and read as the data type's own value type, so each pointer must
    // match it: three doubles for a colour, an int32_t for an enum.
    auto declare = [&](const char* name, const FbxDataTypeRef& type, const void* value) {
        return FbxDeclareProperty(root, name, type, firstInstance, value, type.GetValueType());
    };
    const FbxCharString empty;
    const double grey[3] = {0.8, 0.8, 0.8};
    const FbxTimeValue zeroTime;
    const double zero = 0.0;
    const bool off = false;
    const int32_t disk = static_cast<int32_t>(FbxClipAccessMode::eDisk);

    mPath = declare("Path", FbxXRefUrlDataType, &empty);
    mRelPath = declare("RelPath", FbxXRefUrlDataType, &empty);
    mColor = declare("Color", FbxColorDataType, grey);
    mClipIn = declare("ClipIn", FbxTimeDataType, &zeroTime);
    mClipOut = declare("ClipOut", FbxTimeDataType, &zeroTime);
    mOffset = declare("Offset", FbxTimeDataType, &zeroTime);
    mPlaySpeed = declare("PlaySpeed", FbxNumberDataType, &zero);
    mFreeRunning = declare("FreeRunning", FbxBoolDataType, &off);
    mLoop = declare("Loop", FbxBoolDataType, &off);
    mMute = declare("Mute", FbxBoolDataType, &off);
    mAccessMode = declare("AccessMode", FbxEnumDataType, &disk);
    // Positions must match FbxClipAccessMode, whose eDisk (0) is the default set above, and the
    // count passed below must match the list.
    const char* const accessItems[] = {"Disk", "Memory", "DiskAsync"};
    FbxDeclareEnumItems(mAccessMode, accessItems, 3);
}

FbxObject& FbxMediaClip::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxObject::CopyFrom(other);
    const auto& clip = static_cast<const FbxMediaClip&>(other);
    mOriginalFormat = clip.mOriginalFormat;
    mOriginalFilename = clip.mOriginalFilename;
    return *this;
}

void FbxMediaClip::ListTypeFlags(FbxTextList& flags) const {
    FbxObject::ListTypeFlags(flags);
    flags.Add("Clip", 0);
}

void FbxMediaClip::Reset() {
    ResetClip();
}

void FbxMediaClip::ResetClip() {
    mOriginalFormat = 1;
    mOriginalFilename = FbxCharString();
}

bool FbxMediaClip::StoreFileName(const FbxPropertyRef& property, const char* text) {
    if (!text || !*text) return false;
    // Text equal to the stored one skips the write but still returns true: the result says the
    // text was acceptable, not that something changed.
    if (std::strcmp(property.GetStringValue().Text(), text) != 0) {
        const FbxCharString value(text);
        property.SetValueTyped(&value, FbxValueType::String, true);
    }
    return true;
}

bool FbxMediaClip::SetFileName(const char* text) {
    return StoreFileName(mPath, text);
}

bool FbxMediaClip::SetRelativeFileName(const char* text) {
    return StoreFileName(mRelPath, text);
}

}  // namespace vuvuvu
