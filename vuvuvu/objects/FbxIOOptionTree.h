#pragma once
// Option trees: the import and export options of the IO settings are properties
// below an object's root property, addressed by their names joined with "|"
// ("Import|AdvOptGrp|FileFormat|Fbx|Password"). A group is a property with the
// group flag, an option a property with a data type, a label and a default, and
// each carries a UI record as its attached data. The object model builds its own
// option groups with these operations and the IO settings build on them; the
// object holding a tree frees its records with ReleaseOptionUis before it goes.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxDataTypeRef;
class FbxObject;
class FbxOptionUiRecord;

// The property flags of option trees, with their preset attribute names.
enum FbxOptionFlag : uint32_t {
    eFbxOptionNotSaved = 0x40,      // left out of written presets, with all below it
    eFbxOptionDisabled = 0x8000,    // "UID"
    eFbxOptionGroup = 0x10000,      // "UIG"
    eFbxOptionBoolGroup = 0x20000,  // "UIBG", written for bool options only
    eFbxOptionUiX = 0x40000,        // "UIX"
    eFbxOptionRootGroup = 0x80000,  // the "Import" and "Export" groups
    eFbxOptionUiP = 0x100000,       // "UIP"
    eFbxOptionHidden = 0x400000,    // "UIH"
};

// The three creation switches; each one that is off sets its flag (hidden, not
// saved, disabled), each one that is on clears it.
struct FbxOptionSwitches {
    bool shown = true;
    bool saved = true;
    bool enabled = true;
};

// The default an option is declared with, of one of the value types options use;
// it is stored converted to the option's own value type.
class FbxOptionValue {
public:
    // No value: the option keeps its data type's zero.
    FbxOptionValue() = default;
    static FbxOptionValue Bool(bool value);
    static FbxOptionValue Integer(int32_t value);
    static FbxOptionValue Number(double value);
    static FbxOptionValue Text(const char* value);
    static FbxOptionValue Time(FbxTimeValue value);

    bool IsSet() const { return mType != FbxValueType{}; }
    FbxValueType Type() const { return mType; }
    // The value in the layout of Type(); null when none is set.
    const void* Data() const;

private:
    FbxValueType mType{};
    bool mBool = false;
    int32_t mInteger = 0;
    double mNumber = 0.0;
    FbxTimeValue mTime;
    FbxCharString mText;
};

class FbxIOOptionTree {
public:
    // The child of the object's root property of that name, found or created, with
    // the group flag and a fresh UI record.
    static FbxPropertyRef AddRootGroup(const FbxObject& settings, const char* name,
                                       const FbxDataTypeRef& dataType, const char* label);
    // A group below the parent: found or created, group flag set, then the
    // switches, then a fresh UI record. Invalid for an invalid parent.
    static FbxPropertyRef AddOptionGroup(const FbxPropertyRef& parent, const char* name,
                                         const FbxDataTypeRef& dataType, const char* label,
                                         FbxOptionSwitches switches);
    // An option below the parent: found or created, given the value when one is
    // set, then the switches, then a fresh UI record.
    static FbxPropertyRef AddOption(const FbxPropertyRef& parent, const char* name,
                                    const FbxDataTypeRef& dataType, const char* label,
                                    const FbxOptionValue& value, FbxOptionSwitches switches);
    // AddOption with the limits, each stored when given (minimum first).
    static FbxPropertyRef AddRangedOption(const FbxPropertyRef& parent, const char* name,
                                          const FbxDataTypeRef& dataType, const char* label,
                                          const FbxOptionValue& value, const double* minimum,
                                          const double* maximum, FbxOptionSwitches switches);
    static FbxPropertyRef AddOptionMinMax(const FbxPropertyRef& parent, const char* name,
                                          const FbxDataTypeRef& dataType, const char* label,
                                          const FbxOptionValue& value, double minimum, double maximum,
                                          FbxOptionSwitches switches) {
        return AddRangedOption(parent, name, dataType, label, value, &minimum, &maximum, switches);
    }

    // Replaces the property's UI record (the old one is freed) by a new one whose
    // first label is the property's label, or its name when the label is empty.
    static void AttachOptionUi(const FbxPropertyRef& property);
    // Null when the property has none.
    static FbxOptionUiRecord* GetOptionUi(const FbxPropertyRef& property);
    // Frees and detaches the records of the property and of everything below it.
    static void ReleaseOptionUis(const FbxPropertyRef& top);

    // "IOSRoot" names the root; a path that starts with "IOSRoot|" and goes on is
    // looked up below the root without those eight characters; any other path is
    // looked up below the root as it is. Names compare exactly. Invalid when the
    // path names nothing.
    static FbxPropertyRef FindOption(const FbxObject& settings, const char* path);

private:
    static void ApplySwitches(const FbxPropertyRef& property, FbxOptionSwitches switches);
};

}  // namespace vuvuvu
