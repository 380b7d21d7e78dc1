// The export side of the settings tree: the common export options that every
// settings object gets right after the object model's export groups, and the
// FBX writers' group, which both FBX writer entries of the format registry
// declare. No writer is built here; the options exist so that presets and
// queries by path see the whole tree. The plug-in groups of both sides are in
// FbxOptionRows.cpp.

#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxFormatRegistry.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxOptionRows.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu {
namespace {

using namespace option_defaults;
using namespace option_switches;

// Paths name a group from the root down, with "|" between the levels. No row of the table below
// creates this group, so it has to exist before the rows are added.
constexpr char kExportUnits[] = "Export|AdvOptGrp|UnitsGrp";
// Parent of the bake rows; like the animation group itself, it is expected to be in the tree
// already.
constexpr char kExportBake[] = "Export|IncludeGrp|Animation|BakeComplexAnimation";
constexpr char kExportAnimation[] = "Export|IncludeGrp|Animation";
// Unlike the groups above, this one comes from the table itself: its CurveFilter row, added under
// the animation group, creates it.
constexpr char kExportCurveFilter[] = "Export|IncludeGrp|Animation|CurveFilter";
// Two levels of the table's own making: CurveFilter first, then CurveFilterApplyCstKeyRed inside
// it. Both rows must stay ahead of the precision rows that use this path as their parent.
constexpr char kExportConstantKeyReducer[] =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed";
constexpr char kExportExtra[] = "Export|IncludeGrp|Animation|ExtraGrp";
constexpr char kExportInclude[] = "Export|IncludeGrp";
constexpr char kExportUi[] = "Export|AdvOptGrp|UI";

// Shared by the four precision rows, whose defaults from 0.00009 to 0.009 lie inside it. The rows
// keep its address, so it must live as long as the table.
constexpr FbxOptionLimits kUnitRange{0.0, 1.0};

// Rows in block order; the bake options come first in the animation block.
const FbxOptionRow kCommonExportRows[] = {
    {kExportUnits, "TotalUnitsScale", &FbxTextLineDataType, "Total Units Scale", kNoValue, kOn},
    {kExportUnits, "DynamicScaleConversion", &FbxBoolDataType, "Automatic", kTrue, kOn,
     kFbxScaleConversionFlag},
    {kExportUnits, "UnitsSelector", &FbxEnumDataType, "Scene units converted to", Integer(0), kOn,
     eFbxOptionDisabled},
    {kExportUnits, "UnitsScale", &FbxNumberDataType, "Unit Scale Factor", Number(1.0), kHiddenNotSaved},
    {kExportUnits, "MasterScale", &FbxNumberDataType, "Additional Scale Factor", Number(1.0),
     kHiddenNotSaved},
    {kExportBake, "BakeFrameStart", &FbxIntegerDataType, "Start", Integer(1), kOn},
    {kExportBake, "BakeFrameEnd", &FbxIntegerDataType, "End", Integer(200), kOn},
    {kExportBake, "BakeFrameStep", &FbxIntegerDataType, "Step", Integer(1), kOn},
    {kExportBake, "ResampleAnimationCurves", &FbxBoolDataType, "Resample All", kFalse, kOn},
    {kExportBake, "BakeFrameStartNoReset", &FbxBoolDataType, "Bake Frame Start No Reset", kFalse,
     kHiddenNotSaved},
    {kExportBake, "BakeFrameEndNoReset", &FbxBoolDataType, "Bake Frame End No Reset", kFalse,
     kHiddenNotSaved},
    {kExportBake, "BakeFrameStepNoReset", &FbxBoolDataType, "Bake Frame Step No Reset", kFalse,
     kHiddenNotSaved},
    {kExportAnimation, "CurveFilter", &FbxBoolDataType, "Curve Filters", kFalse, kOn, eFbxOptionBoolGroup},
    {kExportCurveFilter, "CurveFilterApplyCstKeyRed", &FbxBoolDataType, "Constant Key Reducer", kFalse, kOn,
     eFbxOptionBoolGroup},
    {kExportConstantKeyReducer, "CurveFilterSamplingRate", &FbxNumberDataType, "Resampling Rate (fps)",
     Number(30.0), kHiddenNotSaved},
    {kExportConstantKeyReducer, "CurveFilterCstKeyRedTPrec", &FbxNumberDataType, "Translation Precision",
     Number(0.00009), kOn, 0, nullptr, &kUnitRange},
    {kExportConstantKeyReducer, "CurveFilterCstKeyRedRPrec", &FbxNumberDataType, "Rotation Precision",
     Number(0.009), kOn, 0, nullptr, &kUnitRange},
    {kExportConstantKeyReducer, "CurveFilterCstKeyRedSPrec", &FbxNumberDataType, "Scaling Precision",
     Number(0.004), kOn, 0, nullptr, &kUnitRange},
    {kExportConstantKeyReducer, "CurveFilterCstKeyRedOPrec", &FbxNumberDataType, "Other Precision",
     Number(0.009), kOn, 0, nullptr, &kUnitRange},
    {kExportConstantKeyReducer, "AutoTangentsOnly", &FbxBoolDataType, "Auto tangents only", kTrue, kOn},
    {kExportExtra, "UseSceneName", &FbxBoolDataType, "Use scene name", kFalse, kOn},
    {kExportExtra, "RemoveSingleKey", &FbxBoolDataType, "Remove single key", kFalse, kOn},
    {kExportInclude, "BindPose", &FbxBoolDataType, "Bind Pose", kTrue, kHidden},
    {kExportInclude, "PivotToNulls", &FbxBoolDataType, "Pivot To Null", kFalse, kHidden},
    {"Export|IncludeGrp|EmbedTextureGrp", "EmbedTexture", &FbxBoolDataType, "Embed Media", kFalse, kOn},
    {"Export|IncludeGrp|CameraGrp", "Camera", &FbxBoolDataType, "Cameras", kTrue, kOn},
    {"Export|IncludeGrp|LightGrp", "Light", &FbxBoolDataType, "Lights", kTrue, kOn},
    {"Export|IncludeGrp|Animation|Deformation", "Skins", &FbxBoolDataType, "Skins", kTrue, kOn},
    {kExportUi, "ShowWarningsManager", &FbxBoolDataType, "Show Warning Manager", kTrue, kOn},
    {kExportUi, "GenerateLogData", &FbxBoolDataType, "Generate Log Data", kTrue, kOn},
    {kExportUi, "PluginVersionsURL", &FbxKStringDataType, "Plugin Versions URL", Text(kFbxPluginVersionsUrl),
     kHidden},
    {kExportUi, "ShowUIMode", &FbxBoolDataType, "Show UI", kTrue, kHiddenNotSaved},
    {"Export|AdvOptGrp|Cache", "CacheSize", &FbxIntegerDataType, "Cache size", Integer(8), kHiddenNotSaved},
};

// Parent of the FBX group, used by the first row of the FBX table only.
constexpr char kAdvanced[] = "Export|AdvOptGrp";
// This is kAdvanced plus the name in the table's first row. The three must change together,
// because the same path is the parent of the remaining rows and the test for whether the group is
// already there.
constexpr char kFbx[] = "Export|AdvOptGrp|Fbx";

// Item order gives the stored value its meaning: Binary becomes 0 and ASCII 1, so the option's
// default of Integer(0) selects Binary.
void AddFileTypeItems(const FbxPropertyRef& option) {
    for (const char* item : {"Binary", "ASCII"}) option.AddEnumItem(item);
}

// The items of a version option: what both FBX writers answer to the request,
// the FBX 7 writer first, each text once.
template <FbxFormatInfo Request>
void AddWriterVersionItems(const FbxPropertyRef& option) {
    // The three version options use this same order, so one index means the same version in each.
    // The FBX 7 writer supplies items 0 to 7 and the FBX 6 writer 8 to 10: index 0 is FBX202000,
    // the default, and index 8 is FBX201000 with the label "FBX 2010". Swapping the writers would
    // change what a stored index selects.
    for (const auto writer : {FbxBuiltInFormats::eFbx7Writer, FbxBuiltInFormats::eFbx6Writer}) {
        // The request is a template argument, so each version option gets a plain function that
        // fits the row's callback slot, which passes nothing but the option.
        FbxAddNewEnumItems(option, FbxBuiltInFormats::DescribeFbxWriter(writer, Request));
    }
}

// Below the group: the file type and the three version lists, then what a
// writer would leave out or compress. Only the first two are shown and saved.
const FbxOptionRow kFbxExportRows[] = {
    {kAdvanced, "Fbx", nullptr, "FBX File Format", kNoValue, kOn},
    {kFbx, "AsciiFbx", &FbxEnumDataType, "Type", Integer(0), kOn, 0, AddFileTypeItems},
    {kFbx, "ExportFileVersion", &FbxAliasDataType, "Version", Integer(0), kOn, 0,
     AddWriterVersionItems<FbxFormatInfo::eVersions>},
    {kFbx, "VersionsUIAlias", &FbxEnumDataType, "Labels", Integer(0), kHiddenNotSaved, 0,
     AddWriterVersionItems<FbxFormatInfo::eVersionLabels>},
    {kFbx, "VersionsCompDescriptions", &FbxEnumDataType, "Desc", Integer(0), kHiddenNotSaved, 0,
     AddWriterVersionItems<FbxFormatInfo::eVersionDescriptions>},
    {kFbx, "Model", &FbxBoolDataType, "Model", kTrue, kHiddenNotSaved},
    {kFbx, "Texture", &FbxBoolDataType, "Texture", kTrue, kHiddenNotSaved},
    {kFbx, "Material", &FbxBoolDataType, "Material", kTrue, kHiddenNotSaved},
    {kFbx, "Shape", &FbxBoolDataType, "Shape", kTrue, kHiddenNotSaved},
    {kFbx, "Gobo", &FbxBoolDataType, "Gobo", kTrue, kHiddenNotSaved},
    {kFbx, "Audio", &FbxBoolDataType, "Audio", kTrue, kHiddenNotSaved},
    {kFbx, "Animation", &FbxBoolDataType, "Animation", kTrue, kHiddenNotSaved},
    {kFbx, "Character", &FbxBoolDataType, "Character", kTrue, kHiddenNotSaved},
    {kFbx, "Global_Settings", &FbxBoolDataType, "Global settings", kTrue, kHiddenNotSaved},
    {kFbx, "Pivot", &FbxBoolDataType, "Pivot", kTrue, kHiddenNotSaved},
    {kFbx, "Template", &FbxBoolDataType, "Template", kFalse, kHiddenNotSaved},
    {kFbx, "Constraint", &FbxBoolDataType, "Constraint", kTrue, kHiddenNotSaved},
    {kFbx, "EMBEDDED", &FbxBoolDataType, "Embedded", kFalse, kHiddenNotSaved},
    {kFbx, "Password_Enable", &FbxBoolDataType, "Password Enable", kFalse, kHiddenNotSaved},
    {kFbx, "Password", &FbxKStringDataType, "Password", Text(""), kHiddenNotSaved},
    {kFbx, "COLLAPSE EXTERNALS", &FbxBoolDataType, "Collapse Externals", kTrue, kHiddenNotSaved},
    {kFbx, "Compress_Arrays", &FbxBoolDataType, "Compress Arrays", kTrue, kHiddenNotSaved},
    {kFbx, "Compress_Level", &FbxIntegerDataType, "Compress Level", Integer(1), kHiddenNotSaved},
    {kFbx, "Compress_Minsize", &FbxIntegerDataType, "Compress MinSize", Integer(1024), kHiddenNotSaved},
    {kFbx, "Embedded_Skipped_Properties", &FbxKStringDataType, "Skipped Properties", Text(""),
     kHiddenNotSaved},
};

}  // namespace

// Runs once the object model's export groups are in place, because most of the common rows name a
// parent that neither table in this file creates.
void FbxIOSettings::FillExportOptionGroups(FbxIOSettings& settings) {
    FbxAddPlugInOptions(settings, FbxPlugInSide::eExport);
    // Rows are added in table order, which the curve filter groups depend on: each has to exist
    // before the rows below it are reached.
    FbxAddOptionRows(settings, kCommonExportRows);
}

// Safe to call again on the same settings: once the group exists, a second call returns at once,
// so values changed since the first fill are left as they are. The group's presence is the only
// sign checked, not whether its options are complete.
void FbxBuiltInFormats::FillFbxExportOptions(FbxIOSettings& settings) {
    // Both FBX writers' entries ask; the first one fills.
    if (settings.FindOption(kFbx).IsValid()) return;
    // The group goes in by itself so that its result can be tested. If it could not be made, for
    // instance because "Export|AdvOptGrp" is missing, the other rows would have no parent, and the
    // function stops with nothing added.
    if (!FbxAddOptionRow(settings, kFbxExportRows[0]).IsValid()) return;
    // Starts at index 1 because the group's own row has just been added. All the remaining rows
    // hang directly below it, so their order does not decide whether a parent exists.
    FbxAddOptionRows(settings, std::span(kFbxExportRows).subspan(1));
}

}  // namespace vuvuvu
