/*
 * Builds options in a settings tree from table rows and fills their enum lists. A row finds its
 * parent by path, so the parent must already be in the tree when the row is added. The plug-in
 * options take the same way: a row is copied from a shared table, given the import or export group
 * as parent, and added in the order of that side.
 */
#include "vuvuvu/fileio/internal/FbxOptionRows.h"

#include <iterator>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu {

// The row's fields choose the kind: no data type makes a group, limits make an option with a
// range, and anything else a plain option. The type is tested first, so a group row's limits would
// be ignored.
FbxPropertyRef FbxAddOptionRow(FbxIOSettings& settings, const FbxOptionRow& row) {
    const FbxPropertyRef parent = settings.FindOption(row.parent);
    if (!parent.IsValid()) return {};
    FbxPropertyRef option;
    if (!row.dataType) {
        option = FbxIOSettings::AddOptionGroup(parent, row.name, FbxKStringDataType, row.label, row.switches);
    } else if (row.limits) {
        option = FbxIOSettings::AddOptionMinMax(parent, row.name, *row.dataType, row.label, row.value.Value(),
                                                row.limits->minimum, row.limits->maximum, row.switches);
    } else {
        option = FbxIOSettings::AddOption(parent, row.name, *row.dataType, row.label, row.value.Value(),
                                          row.switches);
    }
    if (!option.IsValid()) return option;
    // Flags and finish need a valid option, hence the test above. finish runs last and so sees the
    // option complete, as AddLanguageItems does when it fills the enum.
    if (row.extraFlags) option.SetFlag(row.extraFlags, true);
    if (row.finish) row.finish(option);
    return option;
}

void FbxAddOptionRows(FbxIOSettings& settings, std::span<const FbxOptionRow> rows) {
    // Results are dropped, so a row that fails does not stop the rest. A group must come before
    // the rows that name it as parent.
    for (const FbxOptionRow& row : rows) FbxAddOptionRow(settings, row);
}

// items ends with a null pointer and may itself be null, which adds nothing.
void FbxAddNewEnumItems(const FbxPropertyRef& option, const char* const* items) {
    for (const char* const* item = items; item && *item; ++item) {
        const FbxCharString text(*item);
        bool held = false;
        // Counted anew for each item, so one added a moment ago is seen as well: from "ENU" and
        // "enu" in the same list only the first is added.
        const int32_t count = option.GetEnumCount();
        for (int32_t i = 0; i < count && !held; ++i)
            held = text.CompareIgnoringCase(option.GetEnumItem(i)) == 0;
        if (!held) option.AddEnumItem(*item, true);
    }
}

namespace {

using namespace option_defaults;
using namespace option_switches;

// One language table: the codes the plug-in user interfaces offer, in order.
constexpr const char* kLanguages[] = {"ENU", "DEU", "FRA", "JPN", "KOR", "CHS", "PTB", nullptr};

void AddLanguageItems(const FbxPropertyRef& option) {
    FbxAddNewEnumItems(option, kLanguages);
}

// The plug-in options, each side taking them in its own order.
enum PlugInOption { eWidth, eHeight, eXpos, eYpos, eLanguage, eFamily, ePreset, eTmpPeripheral };

// Indexed by PlugInOption, so the rows must stay in the order of its enumerators. The parent is
// left empty here because it depends on the side.
const FbxOptionRow kPlugInRows[] = {
    {"", "PlugInUIWidth", &FbxIntegerDataType, "Plugin UI Width", Integer(500), kHidden},
    {"", "PlugInUIHeight", &FbxIntegerDataType, "Plugin UI Height", Integer(500), kHidden},
    {"", "PlugInUIXpos", &FbxIntegerDataType, "Plugin UI X Position", Integer(100), kHidden},
    {"", "PlugInUIYpos", &FbxIntegerDataType, "Plugin UI Y Position", Integer(100), kHidden},
    {"", "UILIndex", &FbxEnumDataType, "UI language", Integer(0), kHidden, 0, AddLanguageItems},
    {"", "PluginProductFamily", &FbxKStringDataType, "Plugin product family", Text(""), kOn},
    {"", "PresetSelected", &FbxKStringDataType, "Preset Selected", Text(""), kHidden},
    {"", "UseTmpFilePeripheral", &FbxBoolDataType, "Use Offload Peripheral", kFalse, kHiddenNotSaved},
};

// The import side leaves out eTmpPeripheral and takes ePreset before eLanguage.
constexpr PlugInOption kImportOrder[] = {eWidth, eHeight, eXpos, eYpos, ePreset, eLanguage, eFamily};
constexpr PlugInOption kExportOrder[] = {eWidth,    eHeight, eXpos,   eYpos,
                                         eLanguage, eFamily, ePreset, eTmpPeripheral};

}  // namespace

void FbxAddPlugInOptions(FbxIOSettings& settings, FbxPlugInSide side) {
    const bool import = side == FbxPlugInSide::eImport;
    const std::span<const PlugInOption> order =
        import ? std::span<const PlugInOption>(kImportOrder) : std::span<const PlugInOption>(kExportOrder);
    for (const PlugInOption which : order) {
        // A copy, because the shared row is const and its parent is filled in for each side.
        FbxOptionRow row = kPlugInRows[which];
        row.parent = import ? "Import|PlugInGrp" : "Export|PlugInGrp";
        FbxAddOptionRow(settings, row);
    }
}

}  // namespace vuvuvu
