/*
 * Builds trees of option properties below a settings object's root property and finds them again
 * by path. Groups and options are made along the same course: find or create the property, give up
 * if it is invalid, set its flags and any value, then attach a UI record. The record hangs on the
 * property as a plain pointer that the tree owns, so it is freed only when AttachOptionUi replaces
 * it or ReleaseOptionUis walks the tree.
 */
#include "vuvuvu/objects/FbxIOOptionTree.h"

#include <cstring>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxOptionUiRecord.h"

namespace vuvuvu {

// Each of these factories fills the one member that its type code stands for and leaves the rest
// at their defaults. Data picks the member by the same code, so a new kind of value needs both a
// factory and a case there.
FbxOptionValue FbxOptionValue::Bool(bool value) {
    FbxOptionValue result;
    result.mType = FbxValueType::Bool;
    result.mBool = value;
    return result;
}

FbxOptionValue FbxOptionValue::Integer(int32_t value) {
    FbxOptionValue result;
    result.mType = FbxValueType::Integer;
    result.mInteger = value;
    return result;
}

FbxOptionValue FbxOptionValue::Number(double value) {
    FbxOptionValue result;
    result.mType = FbxValueType::Number;
    result.mNumber = value;
    return result;
}

FbxOptionValue FbxOptionValue::Text(const char* value) {
    FbxOptionValue result;
    result.mType = FbxValueType::String;
    // Null text becomes an empty string that still counts as a set value.
    result.mText = value ? value : "";
    return result;
}

FbxOptionValue FbxOptionValue::Time(FbxTimeValue value) {
    FbxOptionValue result;
    result.mType = FbxValueType::Time;
    result.mTime = value;
    return result;
}

// The pointer leads into this object and is good only while the object lives unchanged. For text
// it is the address of the FbxCharString, not of its characters.
const void* FbxOptionValue::Data() const {
    switch (mType) {
        case FbxValueType::Bool:
            return &mBool;
        case FbxValueType::Integer:
            return &mInteger;
        case FbxValueType::Number:
            return &mNumber;
        case FbxValueType::String:
            return &mText;
        case FbxValueType::Time:
            return &mTime;
        default:
            return nullptr;
    }
}

FbxPropertyRef FbxIOOptionTree::AddRootGroup(const FbxObject& settings, const char* name,
                                             const FbxDataTypeRef& dataType, const char* label) {
    const FbxPropertyRef group =
        FbxPropertyRef::FindOrCreate(settings.RootProperty(), dataType, name, label, true, nullptr);
    // An invalid property is handed back before any flag or record is touched, so callers can test
    // the result for failure.
    if (!group.IsValid()) return group;
    group.SetFlag(eFbxOptionGroup, true);
    AttachOptionUi(group);
    return group;
}

void FbxIOOptionTree::ApplySwitches(const FbxPropertyRef& property, FbxOptionSwitches switches) {
    // The switches say what is allowed while the flags say what is withheld, hence the negations.
    // Both states are written, so a property that already existed loses flags left from an earlier
    // call.
    property.SetFlag(eFbxOptionHidden, !switches.shown);
    property.SetFlag(eFbxOptionNotSaved, !switches.saved);
    property.SetFlag(eFbxOptionDisabled, !switches.enabled);
}

FbxPropertyRef FbxIOOptionTree::AddOptionGroup(const FbxPropertyRef& parent, const char* name,
                                               const FbxDataTypeRef& dataType, const char* label,
                                               FbxOptionSwitches switches) {
    const FbxPropertyRef group = FbxPropertyRef::FindOrCreate(parent, dataType, name, label, true, nullptr);
    if (!group.IsValid()) return group;
    group.SetFlag(eFbxOptionGroup, true);
    ApplySwitches(group, switches);
    AttachOptionUi(group);
    return group;
}

FbxPropertyRef FbxIOOptionTree::AddOption(const FbxPropertyRef& parent, const char* name,
                                          const FbxDataTypeRef& dataType, const char* label,
                                          const FbxOptionValue& value, FbxOptionSwitches switches) {
    // Null limits leave the option's limits untouched.
    return AddRangedOption(parent, name, dataType, label, value, nullptr, nullptr, switches);
}

FbxPropertyRef FbxIOOptionTree::AddRangedOption(const FbxPropertyRef& parent, const char* name,
                                                const FbxDataTypeRef& dataType, const char* label,
                                                const FbxOptionValue& value, const double* minimum,
                                                const double* maximum, FbxOptionSwitches switches) {
    const FbxPropertyRef option = FbxPropertyRef::FindOrCreate(parent, dataType, name, label, true, nullptr);
    if (!option.IsValid()) return option;
    // Declaring an existing option again with a set value overwrites what it held; an unset value
    // leaves it alone.
    if (value.IsSet()) option.SetValueTyped(value.Data(), value.Type(), true);
    if (minimum) option.SetLimitLow(*minimum);
    if (maximum) option.SetLimitHigh(*maximum);
    ApplySwitches(option, switches);
    AttachOptionUi(option);
    return option;
}

void FbxIOOptionTree::AttachOptionUi(const FbxPropertyRef& property) {
    if (!property.IsValid()) return;
    FbxDelete(GetOptionUi(property));
    // Detached straight after the delete, so the property does not keep a freed pointer if
    // attaching the new record fails.
    property.SetAttachedData(nullptr);
    FbxOwned<FbxOptionUiRecord> record = FbxMakeOwned<FbxOptionUiRecord>();
    record->SetLabel(0, property.GetLabel(true).Text());
    // Ownership passes to the property only when it accepts the pointer; otherwise the record is
    // freed as the function returns.
    if (property.SetAttachedData(record.get())) (void)record.release();  // the tree's now
}

FbxOptionUiRecord* FbxIOOptionTree::GetOptionUi(const FbxPropertyRef& property) {
    // The cast is unchecked, so properties in an option tree must carry nothing but an
    // FbxOptionUiRecord as attached data.
    return static_cast<FbxOptionUiRecord*>(property.GetAttachedData());
}

void FbxIOOptionTree::ReleaseOptionUis(const FbxPropertyRef& top) {
    if (!top.IsValid()) return;
    const auto release = [](const FbxPropertyRef& property) {
        if (FbxOptionUiRecord* record = GetOptionUi(property)) {
            FbxDelete(record);
            // Clearing the pointer lets a second release pass over this property without freeing
            // the record twice.
            property.SetAttachedData(nullptr);
        }
    };
    // The walk below starts at the first descendant, so the top property needs its own call.
    release(top);
    for (FbxPropertyRef property = top.GetFirstDescendant(); property.IsValid();
         property = top.GetNextDescendant(property)) {
        release(property);
    }
}

FbxPropertyRef FbxIOOptionTree::FindOption(const FbxObject& settings, const char* path) {
    static constexpr char kRootName[] = "IOSRoot";
    // The array size counts the terminating zero, 7 + 1 = 8, which equals the length of the name
    // with its separator.
    static constexpr size_t kRootPrefixLength = sizeof(kRootName);  // the name and its "|"
    const FbxPropertyRef root = settings.RootProperty();
    if (!root.IsValid() || !path) return {};
    if (std::strcmp(path, kRootName) == 0) return root;
    // The path must be longer than the prefix: "IOSRoot|Import" is looked up as "Import", whereas
    // "IOSRoot|" alone stays whole. Checking the separator keeps a name such as "IOSRootExtra"
    // from being cut.
    if (std::strlen(path) > kRootPrefixLength && std::strncmp(path, kRootName, kRootPrefixLength - 1) == 0 &&
        path[kRootPrefixLength - 1] == '|') {
        path += kRootPrefixLength;
    }
    return root.FindByPath(path, "|", FbxNameMatch::eExact);
}

}  // namespace vuvuvu
