// The object model's own option groups of the IO settings: the "Import" and
// "Export" trees, each followed by its "FileFormat" group that the readers and
// writers hang their options under.

#include <span>

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxFormatOptionSource.h"
#include "vuvuvu/objects/FbxIOOptionTree.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxOptionDefault.h"

namespace vuvuvu {
namespace {

// Fills a settings object with the built-in groups and options of one side, import or export. Each
// side has a constant table whose rows are in creation order; BuildRows walks it, finds each row's
// parent by path among the properties already there and creates the row beneath it.
// BuildIOSettingsTrees picks the table by side, then adds the FileFormat group below the AdvOptGrp
// the table has just made. AddReaderOptions and AddWriterOptions are separate steps that pass the
// settings on to the format option source.
enum class RowKind {
    eRootGroup,  // below the settings' root; no switches
    // Created without a value: BuildRows does not pass on the one in the row.
    eGroup,
    // The one kind whose value reaches the tree. An option can be a parent too, as Animation is
    // for ExtraGrp and Deformation.
    eOption,
};

using RowDefault = FbxOptionDefault;
using namespace option_defaults;

// The first field is false in both hidden sets and the second in both unsaved ones; the third is
// true in all four.
constexpr FbxOptionSwitches kOn{true, true, true};
constexpr FbxOptionSwitches kHidden{false, true, true};
constexpr FbxOptionSwitches kNotSaved{true, false, true};
constexpr FbxOptionSwitches kHiddenNotSaved{false, false, true};

// The null ends the list, since BuildRows has no count to stop at. Items are added in this order,
// so counting from 0, the MergeMode default of 1 is "Add and update animation".
constexpr const char* kMergeModeItems[] = {"Add", "Add and update animation", "Update animation", nullptr};

// One group or option. The parent is a path below the settings' root; a row whose
// parent is missing is left out.
struct OptionRow {
    // Names joined by "|", starting with the side's root group, as in
    // "Import|IncludeGrp|Animation". Root rows leave it empty, and BuildRows does not read it for
    // them.
    const char* parent;
    const char* name;
    RowKind kind;
    // Dereferenced for each row, groups included, so it must not be null.
    const FbxDataTypeRef* dataType;
    const char* label;
    // Has no effect on a root group row, whose creation takes no switches.
    FbxOptionSwitches switches;
    // Read for options only; the group rows carry kNoValue.
    RowDefault value;
    // These flags are only ever turned on, and 0 changes nothing. The export StatisticsGrp row,
    // for example, has the switches kOn but gains eFbxOptionHidden here.
    uint32_t extraFlags;  // set after the switches
    // Null for a row without a list, which is why the other rows can leave it out; only MergeMode
    // gives one.
    const char* const* enumItems = nullptr;
};

// Groups hold no value, but creating one still takes a data type.
const FbxDataTypeRef* const kGroupType = &FbxKStringDataType;

// A parent must stand above its children, because BuildRows makes a single pass: Animation comes
// before the ExtraGrp and Deformation rows that name it in their path. Rows under the same parent
// need not be next to each other. Renaming a row means changing the parent path of each row below
// it, or those rows are dropped without an error.
const OptionRow kImportRows[] = {
    {"", "Import", RowKind::eRootGroup, kGroupType, "Import", kOn, kNoValue, eFbxOptionRootGroup},
    {"Import", "FirstTimeRunNotice", RowKind::eGroup, kGroupType, "Welcome!", kOn, kNoValue,
     eFbxOptionNotSaved | eFbxOptionUiX},
    {"Import|FirstTimeRunNotice", "FirstTimeRunNotice", RowKind::eOption, &FbxWarningDataType,
     "FirstTimeRunNotice", kOn, Text("*** Welcome! ***"), 0},
    {"Import", "PlugInGrp", RowKind::eGroup, kGroupType, "Plugin Information", kHidden, kNoValue, 0},
    {"Import", "PresetsGrp", RowKind::eGroup, kGroupType, "Presets", kOn, kNoValue, eFbxOptionUiP},
    {"Import|PresetsGrp", "Presets", RowKind::eOption, &FbxPresetsDataType, "Current Preset", kOn, kNoValue,
     0},
    {"Import", "StatisticsGrp", RowKind::eGroup, kGroupType, "Statistics", kOn, kNoValue, eFbxOptionUiX},
    {"Import|StatisticsGrp", "Statistics", RowKind::eOption, &FbxStatisticsDataType, "Statistics", kOn,
     kNoValue, 0},
    {"Import", "IncludeGrp", RowKind::eGroup, kGroupType, "Include", kOn, kNoValue, eFbxOptionUiX},
    {"Import|IncludeGrp", "MergeMode", RowKind::eOption, &FbxEnumDataType, "File content", kOn, Integer(1), 0,
     kMergeModeItems},
    {"Import|IncludeGrp", "MergeModeDescription", RowKind::eOption, &FbxTextLineDataType,
     "MergeModeDescription", kNotSaved, Text("---"), 0},
    {"Import|IncludeGrp", "OneClickMerge", RowKind::eOption, &FbxBoolDataType, "One Click Merge",
     kHiddenNotSaved, kFalse, 0},
    {"Import|IncludeGrp", "OneClickMergeTexture", RowKind::eOption, &FbxBoolDataType,
     "One Click Merge for Texture only", kHiddenNotSaved, kFalse, 0},
    {"Import|IncludeGrp", "Geometry", RowKind::eGroup, kGroupType, "Geometry", kOn, kNoValue, 0},
    {"Import|IncludeGrp", "Animation", RowKind::eOption, &FbxBoolDataType, "Animation", kOn, kTrue,
     eFbxOptionBoolGroup},
    {"Import|IncludeGrp|Animation", "ExtraGrp", RowKind::eGroup, kGroupType, "Extra Options", kOn, kNoValue,
     0},
    {"Import|IncludeGrp", "CameraGrp", RowKind::eGroup, kGroupType, "Cameras", kOn, kNoValue, 0},
    {"Import|IncludeGrp", "LightGrp", RowKind::eGroup, kGroupType, "Lights", kOn, kNoValue, 0},
    {"Import|IncludeGrp", "Audio", RowKind::eOption, &FbxBoolDataType, "Audio", kOn, kTrue,
     eFbxOptionBoolGroup},
    {"Import|IncludeGrp", "EmbedTexture", RowKind::eGroup, kGroupType, "Embed Media", kHiddenNotSaved,
     kNoValue, 0},
    {"Import|IncludeGrp|EmbedTexture", "ExtractFolder", RowKind::eOption, &FbxKStringDataType,
     "Extract Folder", kOn, Text(""), 0},
    {"Import|IncludeGrp|Animation", "Deformation", RowKind::eOption, &FbxBoolDataType, "Deformations", kOn,
     kTrue, eFbxOptionBoolGroup},
    {"Import", "AdvOptGrp", RowKind::eGroup, kGroupType, "Advanced Options", kOn, kNoValue, 0},
    {"Import", "ExtentionsKit", RowKind::eGroup, kGroupType, "Extensions Kit", kHidden, kNoValue, 0},
    {"Import|ExtentionsKit", "ExtentionsKitWarning", RowKind::eOption, &FbxWarningDataType,
     "Extensions Kit Warning", kOn, Text("Add your custom properties here."), 0},
    {"Import|AdvOptGrp", "UnitsGrp", RowKind::eGroup, kGroupType, "Units", kOn, kNoValue, 0},
    {"Import|AdvOptGrp", "AxisConvGrp", RowKind::eGroup, kGroupType, "Axis Conversion", kHiddenNotSaved,
     kNoValue, 0},
    {"Import|AdvOptGrp", "UI", RowKind::eGroup, kGroupType, "UI", kOn, kNoValue, 0},
    {"Import|AdvOptGrp", "Cache", RowKind::eGroup, kGroupType, "Cache", kHiddenNotSaved, kNoValue, 0},
};

// Close to the import table but not a mirror of it: there is no MergeMode, BakeComplexAnimation is
// added, AxisConvGrp is visible and saved, and the media group is named EmbedTextureGrp instead of
// EmbedTexture. A path valid on one side may therefore have no counterpart on the other. The same
// rule of parents before children holds.
const OptionRow kExportRows[] = {
    {"", "Export", RowKind::eRootGroup, kGroupType, "Export", kOn, kNoValue, eFbxOptionRootGroup},
    {"Export", "FirstTimeRunNotice", RowKind::eGroup, kGroupType, "Welcome!", kOn, kNoValue,
     eFbxOptionNotSaved | eFbxOptionUiX},
    {"Export|FirstTimeRunNotice", "FirstTimeRunNotice", RowKind::eOption, &FbxWarningDataType,
     "FirstTimeRunNotice", kOn, Text("*** Welcome! ***"), 0},
    {"Export", "PlugInGrp", RowKind::eGroup, kGroupType, "Plugin Information", kHidden, kNoValue, 0},
    {"Export", "PresetsGrp", RowKind::eGroup, kGroupType, "Presets", kOn, kNoValue, eFbxOptionUiP},
    {"Export|PresetsGrp", "Presets", RowKind::eOption, &FbxPresetsDataType, "Current Preset", kOn, kNoValue,
     0},
    {"Export", "StatisticsGrp", RowKind::eGroup, kGroupType, "Statistics", kOn, kNoValue,
     eFbxOptionUiX | eFbxOptionHidden},
    {"Export|StatisticsGrp", "Statistics", RowKind::eOption, &FbxStatisticsDataType, "Statistics", kOn,
     kNoValue, 0},
    {"Export", "IncludeGrp", RowKind::eGroup, kGroupType, "Include", kOn, kNoValue, eFbxOptionUiX},
    {"Export|IncludeGrp", "Geometry", RowKind::eGroup, kGroupType, "Geometry", kOn, kNoValue, 0},
    {"Export|IncludeGrp", "Animation", RowKind::eOption, &FbxBoolDataType, "Animation", kOn, kTrue,
     eFbxOptionBoolGroup},
    {"Export|IncludeGrp|Animation", "ExtraGrp", RowKind::eGroup, kGroupType, "Extra Options", kOn, kNoValue,
     0},
    {"Export|IncludeGrp", "CameraGrp", RowKind::eGroup, kGroupType, "Cameras", kOn, kNoValue, 0},
    {"Export|IncludeGrp", "LightGrp", RowKind::eGroup, kGroupType, "Lights", kOn, kNoValue, 0},
    {"Export|IncludeGrp", "Audio", RowKind::eOption, &FbxBoolDataType, "Audio", kOn, kTrue,
     eFbxOptionBoolGroup},
    {"Export|IncludeGrp", "EmbedTextureGrp", RowKind::eGroup, kGroupType, "Embed Media", kOn, kNoValue, 0},
    {"Export|IncludeGrp|Animation", "BakeComplexAnimation", RowKind::eOption, &FbxBoolDataType,
     "Bake Animation", kOn, kFalse, eFbxOptionBoolGroup},
    {"Export", "AdvOptGrp", RowKind::eGroup, kGroupType, "Advanced Options", kOn, kNoValue, 0},
    {"Export", "ExtentionsKit", RowKind::eGroup, kGroupType, "Extensions Kit", kHidden, kNoValue, 0},
    {"Export|ExtentionsKit", "ExtentionsKitWarning", RowKind::eOption, &FbxWarningDataType,
     "Extensions Kit Warning", kOn, Text("Add your custom properties here."), 0},
    {"Export|AdvOptGrp", "UnitsGrp", RowKind::eGroup, kGroupType, "Units", kOn, kNoValue, 0},
    {"Export|AdvOptGrp", "AxisConvGrp", RowKind::eGroup, kGroupType, "Axis Conversion", kOn, kNoValue, 0},
    {"Export|AdvOptGrp", "UI", RowKind::eGroup, kGroupType, "UI", kOn, kNoValue, 0},
    {"Export|IncludeGrp|Animation", "Deformation", RowKind::eOption, &FbxBoolDataType, "Deformations", kOn,
     kTrue, eFbxOptionBoolGroup},
    {"Export|AdvOptGrp", "Cache", RowKind::eGroup, kGroupType, "Cache", kHiddenNotSaved, kNoValue, 0},
};

// Creates the rows in table order. A row that cannot be created is skipped and the loop goes on,
// so one missing group costs its own branch and not the rest of the tree.
void BuildRows(FbxObject& settings, std::span<const OptionRow> rows) {
    for (const OptionRow& row : rows) {
        FbxPropertyRef property;
        if (row.kind == RowKind::eRootGroup) {
            property = FbxIOOptionTree::AddRootGroup(settings, row.name, *row.dataType, row.label);
        } else {
            // Looked up afresh for each row, so it finds a group made earlier in this same pass.
            const FbxPropertyRef parent = FbxIOOptionTree::FindOption(settings, row.parent);
            if (!parent.IsValid()) continue;
            // Only an option is given the row's value; both kinds get the switches.
            property = row.kind == RowKind::eGroup
                           ? FbxIOOptionTree::AddOptionGroup(parent, row.name, *row.dataType, row.label,
                                                             row.switches)
                           : FbxIOOptionTree::AddOption(parent, row.name, *row.dataType, row.label,
                                                        row.value.Value(), row.switches);
        }
        // Flags and enum items need a property to go on, so a failed creation ends the row here.
        if (!property.IsValid()) continue;
        if (row.extraFlags) property.SetFlag(row.extraFlags, true);
        // A null list runs no iteration. The value was already given to AddOption, so MergeMode is
        // set to 1 before its three items are added.
        for (const char* const* item = row.enumItems; item && *item; ++item) property.AddEnumItem(*item);
    }
}

// The group every reader (writer) puts its own options under; false when the
// side has no "AdvOptGrp".
bool AddFileFormatGroup(FbxObject& settings, const char* advancedGroupPath) {
    const FbxPropertyRef advanced = FbxIOOptionTree::FindOption(settings, advancedGroupPath);
    if (!advanced.IsValid()) return false;
    FbxIOOptionTree::AddOptionGroup(advanced, "FileFormat", FbxKStringDataType, "File Format",
                                    kHiddenNotSaved);
    return true;
}

}  // namespace

// Any side other than eImport gets the export tree.
void FbxObjectManager::BuildIOSettingsTrees(FbxObject& settings, FbxIOSide side) {
    if (side == FbxIOSide::eImport) {
        BuildRows(settings, kImportRows);
        // Has to follow BuildRows, which creates the AdvOptGrp this looks up; run earlier on new
        // settings, it would find no parent and add nothing.
        AddFileFormatGroup(settings, "Import|AdvOptGrp");
    } else {
        BuildRows(settings, kExportRows);
        AddFileFormatGroup(settings, "Export|AdvOptGrp");
    }
}

// Does nothing when no format option source is set. It does not build the tree itself: the
// FileFormat group comes from BuildIOSettingsTrees with eImport.
void FbxObjectManager::AddReaderOptions(FbxObject& settings) {
    if (mFormatOptions) mFormatOptions->FillReaderIOSettings(settings);
}

// The export counterpart, with the same null check; its FileFormat group comes from building the
// export side.
void FbxObjectManager::AddWriterOptions(FbxObject& settings) {
    if (mFormatOptions) mFormatOptions->FillWriterIOSettings(settings);
}

}  // namespace vuvuvu
