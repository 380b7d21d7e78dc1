// The FBX import options: the common import options that every settings object
// gets right after the object model's import groups, and the FBX reader's own
// group, which its entry of the format registry declares. Both are tables; a row
// whose parent is missing is left out, as is everything below it.

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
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
    for (int position = 0; position < FbxUnitScale::PredefinedCount; ++position) {
        option.AddEnumItem(FbxUnitScale::Predefined(position).PluralName().Text());
    }
}

void AddSamplingItems(const FbxPropertyRef& option) {
    for (const char* item : {"Scene", "File", "Custom"}) option.AddEnumItem(item);
}

constexpr char kUnits[] = "Import|AdvOptGrp|UnitsGrp";
constexpr char kAnimation[] = "Import|IncludeGrp|Animation";
constexpr char kSampling[] = "Import|IncludeGrp|Animation|SamplingPanel";
constexpr char kExtra[] = "Import|IncludeGrp|Animation|ExtraGrp";
constexpr char kUi[] = "Import|AdvOptGrp|UI";
constexpr char kDeformation[] = "Import|IncludeGrp|Animation|Deformation";
constexpr char kAxis[] = "Import|AdvOptGrp|AxisConvGrp";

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
    {"Import|AdvOptGrp|Cache", "CacheSize", &FbxIntegerDataType, "Cache size",
     Integer(FbxFieldFile::kDefaultCacheSizeKb), kHiddenNotSaved},
};

constexpr char kFileFormat[] = "Import|AdvOptGrp|FileFormat";
constexpr char kFbx[] = "Import|AdvOptGrp|FileFormat|Fbx";

// The FBX reader's switches; the reader writes the counts and the password
// switch back from a file's header.
const OptionRow kFbxImportRows[] = {
    {kFileFormat, "Fbx", nullptr, "Fbx", kNoValue, kOn},
    {kFbx, "Current_Take_Name", &FbxKStringDataType, "Current Take Name", Text(""), kHiddenNotSaved},
    {kFbx, "Model", &FbxBoolDataType, "Model", kTrue, kHiddenNotSaved},
    {kFbx, "LayerElementNormal", &FbxBoolDataType, "LayerElement Normal", kTrue, kHiddenNotSaved},
    {kFbx, "LayerElementBinormal", &FbxBoolDataType, "LayerElement Binormal", kTrue, kHiddenNotSaved},
    {kFbx, "LayerElementTangent", &FbxBoolDataType, "LayerElement Tangent", kTrue, kHiddenNotSaved},
    {kFbx, "LayerElementVertexColor", &FbxBoolDataType, "LayerElement Vertex Color", kTrue, kHiddenNotSaved},
    {kFbx, "LayerElementPolygroup", &FbxBoolDataType, "LayerElement Polygon Groups", kTrue, kHiddenNotSaved},
    {kFbx, "LayerElementSmoothing", &FbxBoolDataType, "LayerElement Smoothing Groups", kTrue,
     kHiddenNotSaved},
    {kFbx, "LayerElementUserData", &FbxBoolDataType, "LayerElement User Data", kTrue, kHiddenNotSaved},
    {kFbx, "LayerElementVisibility", &FbxBoolDataType, "LayerElement Visibility", kTrue, kHiddenNotSaved},
    {kFbx, "LayerElementEdgeCrease", &FbxBoolDataType, "LayerElement Edges Crease", kTrue, kHiddenNotSaved},
    {kFbx, "LayerElementVertexCrease", &FbxBoolDataType, "LayerElement Vertices Crease", kTrue,
     kHiddenNotSaved},
    {kFbx, "LayerElementHole", &FbxBoolDataType, "LayerElement Holes", kTrue, kHiddenNotSaved},
    {kFbx, "Texture", &FbxBoolDataType, "Texture", kTrue, kHiddenNotSaved},
    {kFbx, "Material", &FbxBoolDataType, "Material", kTrue, kHiddenNotSaved},
    {kFbx, "Link", &FbxBoolDataType, "Link", kTrue, kHiddenNotSaved},
    {kFbx, "Shape", &FbxBoolDataType, "Shape", kTrue, kHiddenNotSaved},
    {kFbx, "Gobo", &FbxBoolDataType, "Gobo", kTrue, kHiddenNotSaved},
    {kFbx, "Audio", &FbxBoolDataType, "Audio", kTrue, kHiddenNotSaved},
    {kFbx, "Animation", &FbxBoolDataType, "Animation", kTrue, kHiddenNotSaved},
    {kFbx, "Character", &FbxBoolDataType, "Character", kTrue, kHiddenNotSaved},
    {kFbx, "Global_Settings", &FbxBoolDataType, "Global Settings", kTrue, kHiddenNotSaved},
    {kFbx, "Pivot", &FbxBoolDataType, "Pivot", kTrue, kHiddenNotSaved},
    {kFbx, "Merge_Layer_and_Timewarp", &FbxBoolDataType, "Merge Layer and Timewarp", kFalse, kHiddenNotSaved},
    {kFbx, "Template", &FbxBoolDataType, "Template", kFalse, kHiddenNotSaved},
    {kFbx, "Constraint", &FbxBoolDataType, "Constraint", kTrue, kHiddenNotSaved},
    {kFbx, "ExtractEmbeddedData", &FbxBoolDataType, "ExtractEmbeddedData", kTrue, kHiddenNotSaved},
    {kFbx, "CalculateLegacyShapeNormal", &FbxBoolDataType, "CalculateLegacyShapeNormal", kTrue,
     kHiddenNotSaved},
    {kFbx, "Password_Enable", &FbxBoolDataType, "Password Enable", kFalse, kHiddenNotSaved},
    {kFbx, "Password", &FbxKStringDataType, "Password", Text(""), kHiddenNotSaved},
    {kFbx, "Model_Count", &FbxIntegerDataType, "Model Count", Integer(0), kHiddenNotSaved},
    {kFbx, "Device_Count", &FbxIntegerDataType, "Device Count", Integer(0), kHiddenNotSaved},
    {kFbx, "Character_Count", &FbxIntegerDataType, "Character Count", Integer(0), kHiddenNotSaved},
    {kFbx, "Actor_Count", &FbxIntegerDataType, "Actor Count", Integer(0), kHiddenNotSaved},
    {kFbx, "Constraint_Count", &FbxIntegerDataType, "Constraint Count", Integer(0), kHiddenNotSaved},
    {kFbx, "Media_Count", &FbxIntegerDataType, "Media Count", Integer(0), kHiddenNotSaved},
    {kFbx, "RelaxedFbxCheck", &FbxBoolDataType, "RelaxedFbxCheck", kFalse, kHiddenNotSaved},
    {kFbx, "KeepProducerCamSrcObj", &FbxBoolDataType, "KeepProducerCamSrcObj", kFalse, kHiddenNotSaved},
    // Threads that inflate the file's compressed arrays; 0: one per core the process may use.
    {kFbx, "ArrayDecodeThreads", &FbxIntegerDataType, "Array Decode Threads",
     Integer(FbxFieldFile::kDefaultDecodeThreads), kHiddenNotSaved},
};

}  // namespace

void FbxIOSettings::FillImportOptionGroups(FbxIOSettings& settings) {
    FbxAddPlugInOptions(settings, FbxPlugInSide::eImport);
    FbxAddOptionRows(settings, kCommonImportRows);
}

void FbxBuiltInFormats::FillFbxImportOptions(FbxIOSettings& settings) {
    // Filled once: a second call keeps whatever was set in between.
    if (settings.FindOption(kFbx).IsValid()) return;
    FbxAddOptionRows(settings, kFbxImportRows);
}

}  // namespace vuvuvu
