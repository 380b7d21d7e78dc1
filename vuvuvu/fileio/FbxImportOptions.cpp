// The FBX import options: the common import options that every settings object
// gets right after the object model's import groups, and the FBX reader's own
// group, which its entry of the format registry declares. Both are tables; a row
// whose parent is missing is left out, as is everything below it.

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/internal/FbxOptionRows.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxUnitScale.h"

namespace vuvuvu {
namespace {

using OptionRow = FbxOptionRow;
using namespace option_defaults;
using namespace option_switches;

// Unit names come from the predefined units themselves, in their table's order.
void AddUnitItems(const FbxPropertyRef& option) {
    // An item's place in the list is its unit's position: starting from an empty list, item 2
    // names Predefined(2). The selector stores a number, and its row's default of 0 is the first
    // predefined unit. Reordering the unit table would therefore change what a stored selection
    // means.
    for (int position = 0; position < FbxUnitScale::PredefinedCount; ++position) {
        option.AddEnumItem(FbxUnitScale::Predefined(position).PluralName().Text());
    }
}

// Fills the list of the sampling rate selector. The order carries meaning, since the option's
// value is a number: 0 is "Scene", 1 is "File" and 2 is "Custom". The row's default of 0 thus
// picks "Scene", so a new source belongs at the end, where it moves no existing number.
void AddSamplingItems(const FbxPropertyRef& option) {
    for (const char* item : {"Scene", "File", "Custom"}) option.AddEnumItem(item);
}

// A row placed by an option's path: the table and the code that reads the option
// name one constant.
template <class Path>
constexpr OptionRow At(const Path& path, const FbxDataTypeRef* dataType, const char* label,
                       FbxOptionDefault value, FbxOptionSwitches switches = kHiddenNotSaved) {
    // Sets the first six members of the row only. The flags and the function that adds enum items,
    // which come after the switches, keep their defaults, so a row that needs either is written
    // out in braces, as UnitsSelector is. A caller that passes no switches gets a hidden, unsaved
    // option; in the two tables only the FBX group's own row passes kOn.
    return {path.group, path.Name(), dataType, label, value, switches};
}

// Full paths of parent groups, from the root down, with a bar between levels. They are matched as
// text against groups that exist by then: a misspelt one costs its rows their place in the
// settings, with no compile error.
constexpr char kUnits[] = "Import|AdvOptGrp|UnitsGrp";
constexpr char kAnimation[] = "Import|IncludeGrp|Animation";
// The one group among these that the common table makes itself, through its SamplingPanel row
// under the animation group. The others have to be in the settings before the table is added.
constexpr char kSampling[] = "Import|IncludeGrp|Animation|SamplingPanel";
constexpr char kExtra[] = "Import|IncludeGrp|Animation|ExtraGrp";
constexpr char kUi[] = "Import|AdvOptGrp|UI";
constexpr char kDeformation[] = "Import|IncludeGrp|Animation|Deformation";
constexpr char kAxis[] = "Import|AdvOptGrp|AxisConvGrp";

// Order matters where one row is the parent of another: SamplingPanel has to stay above
// SamplingRateSelector and CurveFilterSamplingRate, which would otherwise find no parent and be
// left out. A row with a null data type and kNoValue, as SamplingPanel is, serves as a group. The
// two selectors name a function that adds their items, while Take names none and starts at -1,
// which is no position in a list. The cache size takes its default from FbxFieldFile, so a change
// there reaches this option too.
const OptionRow kCommonImportRows[] = {
    {kUnits, "ScaleConversion", &FbxBoolDataType, "Use Scale Conversion", kTrue, kHiddenNotSaved},
    {kUnits, "TotalUnitsScale", &FbxTextLineDataType, "Total Units Scale", kNoValue, kOn},
    {kUnits, "DynamicScaleConversion", &FbxBoolDataType, "Automatic", kTrue, kOn, kFbxScaleConversionFlag},
    {kUnits, "UnitsSelector", &FbxEnumDataType, "File units converted to", Integer(0), kOn,
     eFbxOptionDisabled, AddUnitItems},
    {kUnits, "MasterScale", &FbxNumberDataType, "Additional Scale Factor", Number(1.0), kHiddenNotSaved},
    {kUnits, "UnitsScale", &FbxNumberDataType, "Units Conversion Factor", Number(1.0), kHiddenNotSaved},
    {kAnimation, "SamplingPanel", nullptr, "Sampling Rate", kNoValue, kHiddenNotSaved},
    {kSampling, "SamplingRateSelector", &FbxEnumDataType, "Use sampling rate from", Integer(0), kOn, 0,
     AddSamplingItems},
    {kSampling, "CurveFilterSamplingRate", &FbxNumberDataType, "Convert Animation Curves At: (fps)",
     Number(30.0), kOn},
    {kAnimation, "CurveFilter", &FbxBoolDataType, "Curve Filters", kFalse, kHidden, eFbxOptionBoolGroup},
    {kExtra, "Take", &FbxEnumDataType, "Animation Take", Integer(-1), kOn},
    {kExtra, "KeepFrameRate", &FbxBoolDataType, "Keep file frame", kFalse, kHiddenNotSaved},
    {kExtra, "TimeLine", &FbxBoolDataType, "Fill Timeline", kFalse, kOn},
    {kExtra, "TimeLineSpan", &FbxBoolDataType, "Fill Timeline Span", kFalse, kHiddenNotSaved},
    {kExtra, "BakeAnimationLayers", &FbxBoolDataType, "Bake Animation Layers", kTrue, kOn},
    {kExtra, "Markers", &FbxBoolDataType, "Optical Markers", kFalse, kOn},
    {"Import|IncludeGrp|CameraGrp", "Camera", &FbxBoolDataType, "Cameras", kTrue, kOn},
    {"Import|IncludeGrp|LightGrp", "Light", &FbxBoolDataType, "Lights", kTrue, kOn},
    {kUi, "ShowWarningsManager", &FbxBoolDataType, "Show Warning Manager", kTrue, kOn},
    {kUi, "GenerateLogData", &FbxBoolDataType, "Generate Log Data", kTrue, kOn},
    {kUi, "PluginVersionsURL", &FbxKStringDataType, "Plugin Versions URL", Text(kFbxPluginVersionsUrl),
     kHidden},
    {kUi, "ShowUIMode", &FbxBoolDataType, "Show UI", kTrue, kHiddenNotSaved},
    {kDeformation, "Skins", &FbxBoolDataType, "Skins", kTrue, kOn},
    {kDeformation, "UseMatrixFromPose", &FbxBoolDataType, "Use Matrix From Pose", kFalse, kHiddenNotSaved},
    {kAxis, "AxisConversion", &FbxBoolDataType, "Axis Conversion", kTrue, kOn},
    {kAxis, "AutoAxis", &FbxBoolDataType, "Auto Axis Conversion", kTrue, kHiddenNotSaved},
    At(kFbxImportCacheSize, &FbxIntegerDataType, "Cache size", Integer(FbxFieldFile::kDefaultCacheSizeKb)),
};

// The FBX reader's switches; the reader writes the counts and the password
// switch back from a file's header.
const OptionRow kFbxImportRows[] = {
    At(kFbxImportGroup, nullptr, "Fbx", kNoValue, kOn),
    At(kFbxImportCurrentTake, &FbxKStringDataType, "Current Take Name", Text("")),
    At(kFbxImportModel, &FbxBoolDataType, "Model", kTrue),
    At(kFbxImportNormal, &FbxBoolDataType, "LayerElement Normal", kTrue),
    At(kFbxImportBinormal, &FbxBoolDataType, "LayerElement Binormal", kTrue),
    At(kFbxImportTangent, &FbxBoolDataType, "LayerElement Tangent", kTrue),
    At(kFbxImportVertexColor, &FbxBoolDataType, "LayerElement Vertex Color", kTrue),
    At(kFbxImportPolygroup, &FbxBoolDataType, "LayerElement Polygon Groups", kTrue),
    At(kFbxImportSmoothing, &FbxBoolDataType, "LayerElement Smoothing Groups", kTrue),
    At(kFbxImportUserData, &FbxBoolDataType, "LayerElement User Data", kTrue),
    At(kFbxImportVisibility, &FbxBoolDataType, "LayerElement Visibility", kTrue),
    At(kFbxImportEdgeCrease, &FbxBoolDataType, "LayerElement Edges Crease", kTrue),
    At(kFbxImportVertexCrease, &FbxBoolDataType, "LayerElement Vertices Crease", kTrue),
    At(kFbxImportHole, &FbxBoolDataType, "LayerElement Holes", kTrue),
    At(kFbxImportTexture, &FbxBoolDataType, "Texture", kTrue),
    At(kFbxImportMaterial, &FbxBoolDataType, "Material", kTrue),
    At(kFbxImportLink, &FbxBoolDataType, "Link", kTrue),
    At(kFbxImportShape, &FbxBoolDataType, "Shape", kTrue),
    At(kFbxImportGobo, &FbxBoolDataType, "Gobo", kTrue),
    At(kFbxImportAudio, &FbxBoolDataType, "Audio", kTrue),
    At(kFbxImportAnimation, &FbxBoolDataType, "Animation", kTrue),
    At(kFbxImportCharacter, &FbxBoolDataType, "Character", kTrue),
    At(kFbxImportGlobalSettings, &FbxBoolDataType, "Global Settings", kTrue),
    At(kFbxImportPivot, &FbxBoolDataType, "Pivot", kTrue),
    At(kFbxImportMergeLayers, &FbxBoolDataType, "Merge Layer and Timewarp", kFalse),
    At(kFbxImportTemplate, &FbxBoolDataType, "Template", kFalse),
    At(kFbxImportConstraint, &FbxBoolDataType, "Constraint", kTrue),
    At(kFbxImportExtractEmbeddedData, &FbxBoolDataType, "ExtractEmbeddedData", kTrue),
    At(kFbxImportLegacyShapeNormal, &FbxBoolDataType, "CalculateLegacyShapeNormal", kTrue),
    At(kFbxImportPasswordEnable, &FbxBoolDataType, "Password Enable", kFalse),
    At(kFbxImportPassword, &FbxKStringDataType, "Password", Text("")),
    At(kFbxImportModelCount, &FbxIntegerDataType, "Model Count", Integer(0)),
    At(kFbxImportDeviceCount, &FbxIntegerDataType, "Device Count", Integer(0)),
    At(kFbxImportCharacterCount, &FbxIntegerDataType, "Character Count", Integer(0)),
    At(kFbxImportActorCount, &FbxIntegerDataType, "Actor Count", Integer(0)),
    At(kFbxImportConstraintCount, &FbxIntegerDataType, "Constraint Count", Integer(0)),
    At(kFbxImportMediaCount, &FbxIntegerDataType, "Media Count", Integer(0)),
    At(kFbxImportRelaxedCheck, &FbxBoolDataType, "RelaxedFbxCheck", kFalse),
    At(kFbxImportKeepProducerCameras, &FbxBoolDataType, "KeepProducerCamSrcObj", kFalse),
    // Threads that inflate the file's compressed arrays; 0: one per core the process may use.
    At(kFbxImportDecodeThreads, &FbxIntegerDataType, "Array Decode Threads",
       Integer(FbxFieldFile::kDefaultDecodeThreads)),
};

}  // namespace

// Adds the import side's options to the settings in two steps: what the plug-ins bring, then the
// common rows.
void FbxIOSettings::FillImportOptionGroups(FbxIOSettings& settings) {
    FbxAddPlugInOptions(settings, FbxPlugInSide::eImport);
    // By now each group the rows name has to exist, or be made by an earlier row of the same
    // table.
    FbxAddOptionRows(settings, kCommonImportRows);
}

// The group's own option serves as the mark of a finished fill, so no separate flag is kept. If a
// caller has turned the kFbxImportModel option off, a second call finds the group and returns, and
// the option stays off instead of going back to true. The same check means that a group made by
// other code first would keep these rows from being added.
void FbxBuiltInFormats::FillFbxImportOptions(FbxIOSettings& settings) {
    // Filled once: a second call keeps whatever was set in between.
    if (settings.FindOption(kFbxImportGroup).IsValid()) return;
    // The group's row comes first in the table so that the rows below it find their parent. Should
    // the group's own parent be missing, that row is left out with everything under it; the group
    // is then still not found, and a later call tries the whole table again.
    FbxAddOptionRows(settings, kFbxImportRows);
}

}  // namespace vuvuvu
