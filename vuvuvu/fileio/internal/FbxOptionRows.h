#pragma once
// Option tables of the settings tree: one row per group or option, declared
// below a parent path. A row whose parent is missing is left out, and with it
// everything that would hang below it; declaring an existing group or option
// finds it again.

#include <cstdint>
#include <span>

#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxIOOptionTree.h"
#include "vuvuvu/objects/internal/FbxOptionDefault.h"

namespace vuvuvu {

class FbxIOSettings;

struct FbxOptionLimits {
    double minimum;
    double maximum;
};

struct FbxOptionRow {
    const char* parent;
    const char* name;
    const FbxDataTypeRef* dataType;  // null for a group
    const char* label;
    FbxOptionDefault value;
    FbxOptionSwitches switches;
    uint32_t extraFlags = 0;  // set after the switches
    // Runs on the option made: adds its enum items, or a default known only then.
    void (*finish)(const FbxPropertyRef& option) = nullptr;
    const FbxOptionLimits* limits = nullptr;  // minimum, then maximum
};

// Set on "DynamicScaleConversion" of both sides: read by nothing here; kept for presets.
inline constexpr uint32_t kFbxScaleConversionFlag = 0x200000;
// The version file's path is the maker's; the host is one that never answers, and
// nothing here fetches it.
inline constexpr char kFbxPluginVersionsUrl[] = "https://example.invalid/us/fbx/versions/fbxversion.xml";

namespace option_switches {
constexpr FbxOptionSwitches kOn{true, true, true};
constexpr FbxOptionSwitches kHidden{false, true, true};
constexpr FbxOptionSwitches kNotSaved{true, false, true};
constexpr FbxOptionSwitches kHiddenNotSaved{false, false, true};
}  // namespace option_switches

// The option or group each row made; invalid where its parent was missing.
FbxPropertyRef FbxAddOptionRow(FbxIOSettings& settings, const FbxOptionRow& row);
void FbxAddOptionRows(FbxIOSettings& settings, std::span<const FbxOptionRow> rows);

// Appends each text of the null-terminated list (a null list adds nothing) that
// the enum does not hold yet, compared without regard to case.
void FbxAddNewEnumItems(const FbxPropertyRef& option, const char* const* items);

// The plug-in options of one side ("Import|PlugInGrp" or "Export|PlugInGrp").
enum class FbxPlugInSide { eImport, eExport };
void FbxAddPlugInOptions(FbxIOSettings& settings, FbxPlugInSide side);

}  // namespace vuvuvu
