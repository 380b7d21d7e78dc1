/*
 * Builds the option tree of a settings object and gives typed access to it by path.
 * BuildPropertyTable fills the tree in a fixed order, and TearDown releases the UI records before
 * the base class takes the object down. The public getters and setters all go through GetTyped and
 * SetTyped, which find the option and leave conversion to the property.
 */
#include "vuvuvu/fileio/FbxIOSettings.h"

#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxIOSettings::ClassId;

// Both records point back to this object, so they are valid only as long as it lives.
FbxIOSettings::FbxIOSettings(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {
    mImportMotion.direction = FbxMotionFormatRecord::eImport;
    mImportMotion.settings = this;
    mExportMotion.direction = FbxMotionFormatRecord::eExport;
    mExportMotion.settings = this;
}

FbxObject* FbxIOSettings::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxIOSettings>(manager, name, source);
}

FbxIOSettings* FbxIOSettings::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxIOSettings*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxIOSettings::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    SetObjectFlags(eSystem, true);
    // The tree goes into this object's own table, not the class template: each
    // settings object owns its options and their UI records, so one going away
    // leaves another's labels and preset changes alone.
    const FbxPropertyRef root = RootProperty();
    root.SetFlag(eFbxOptionGroup | eFbxOptionHidden, true);
    // Without a manager the table ends here, with the root but no option trees, so getters fall
    // back to their defaults.
    FbxObjectManager* manager = GetManager();
    if (!manager) return;
    manager->BuildIOSettingsTrees(*this, FbxIOSide::eImport);
    // Must follow the tree built just above: the options go under groups of that tree, and a
    // missing group gets none. The export side below depends on the same order.
    FillImportOptionGroups(*this);
    manager->BuildIOSettingsTrees(*this, FbxIOSide::eExport);
    FillExportOptionGroups(*this);
    // Formats add their options last, when the common groups of both sides are already there to
    // hold them.
    manager->AddReaderOptions(*this);
    manager->AddWriterOptions(*this);
}

void FbxIOSettings::TearDown(bool recursive) {
    // The release starts from the root property, so it has to run while the property tree still
    // exists.
    FbxIOOptionTree::ReleaseOptionUis(RootProperty());
    FbxObject::TearDown(recursive);
}

// `out` is untyped, so it must point to the C++ type that goes with `type`: int32_t for Integer,
// double for Number, FbxCharString for String. The compiler cannot catch a mismatch.
bool FbxIOSettings::GetTyped(const char* path, void* out, FbxValueType type) const {
    const FbxPropertyRef option = FindOption(path);
    return option.IsValid() && option.GetValueTyped(out, type);
}

bool FbxIOSettings::SetTyped(const char* path, const void* value, FbxValueType type) {
    const FbxPropertyRef option = FindOption(path);
    return option.IsValid() && option.SetValueTyped(value, type, true);
}

bool FbxIOSettings::GetBoolOption(const char* path, bool defaultValue) const {
    bool value = false;
    // The local is returned only after a successful read, so a failed one yields the caller's
    // default and not the initial false.
    return GetTyped(path, &value, FbxValueType::Bool) ? value : defaultValue;
}

int32_t FbxIOSettings::GetIntOption(const char* path, int32_t defaultValue) const {
    int32_t value = 0;
    return GetTyped(path, &value, FbxValueType::Integer) ? value : defaultValue;
}

double FbxIOSettings::GetDoubleOption(const char* path, double defaultValue) const {
    double value = 0.0;
    return GetTyped(path, &value, FbxValueType::Number) ? value : defaultValue;
}

FbxCharString FbxIOSettings::GetStringOption(const char* path, const char* defaultValue) const {
    FbxCharString value;
    return GetTyped(path, &value, FbxValueType::String) ? value : FbxCharString(defaultValue);
}

FbxTimeValue FbxIOSettings::GetTimeOption(const char* path, FbxTimeValue defaultValue) const {
    FbxTimeValue value;
    return GetTyped(path, &value, FbxValueType::Time) ? value : defaultValue;
}

bool FbxIOSettings::SetBoolOption(const char* path, bool value) {
    return SetTyped(path, &value, FbxValueType::Bool);
}

bool FbxIOSettings::SetIntOption(const char* path, int32_t value) {
    return SetTyped(path, &value, FbxValueType::Integer);
}

bool FbxIOSettings::SetDoubleOption(const char* path, double value) {
    return SetTyped(path, &value, FbxValueType::Number);
}

bool FbxIOSettings::SetTimeOption(const char* path, FbxTimeValue value) {
    return SetTyped(path, &value, FbxValueType::Time);
}

void FbxIOSettings::SetStringOption(const char* path, const char* value) {
    // The String type is exchanged as an FbxCharString, so the raw text is wrapped first; passing
    // the address of the char pointer would be misread.
    const FbxCharString text(value);
    SetTyped(path, &text, FbxValueType::String);
}

}  // namespace vuvuvu
