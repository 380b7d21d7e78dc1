// The options of the formats other than FBX. Their readers and writers are not
// built here, but their entries stay in the format registry and declare their
// options all the same, so that every settings tree has the same shape for
// presets and queries by path. Nothing here reads them.

#include <span>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/time/FbxTimeMode.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxOptionRows.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu {
namespace {

using namespace option_defaults;
using namespace option_switches;

// Group paths, with "|" between the levels. The two motion paths repeat the "Motion_Base" name
// from the first row of their tables, and FillMotionBase looks the group up by them. If a name and
// its path differed, the lookup would miss the group and the rows below it would name another
// parent.
constexpr char kImportFormats[] = "Import|AdvOptGrp|FileFormat";
constexpr char kExportFormats[] = "Export|AdvOptGrp|FileFormat";
constexpr char kImportMotion[] = "Import|AdvOptGrp|FileFormat|Motion_Base";
constexpr char kExportMotion[] = "Export|AdvOptGrp|FileFormat|Motion_Base";

// The export frame rate follows the default time mode as it is when the
// settings object is made.
void SetDefaultFrameRate(const FbxPropertyRef& option) {
    const double rate = FbxTimeModeFrameRate(FbxGetDefaultTimeMode());
    // The value is passed by address together with its type, so rate has to stay a double to match
    // Number.
    option.SetValueTyped(&rate, FbxValueType::Number, true);
}

// "MotionStart" starts at time 0, the Time type's zero.
const FbxOptionRow kImportMotionRows[] = {
    {kImportFormats, "Motion_Base", nullptr, "Motion_Base", kNoValue, kOn},
    {kImportMotion, "MotionStart", &FbxTimeDataType, "Frame Start", kNoValue, kOn},
    {kImportMotion, "MotionFrameCount", &FbxIntegerDataType, "Frame Count", Integer(0), kOn},
    {kImportMotion, "MotionFrameRate", &FbxNumberDataType, "Frame Rate", Number(0.0), kOn},
    {kImportMotion, "MotionActorPrefix", &FbxBoolDataType, "Actor Prefix", kTrue, kOn},
    {kImportMotion, "MotionRenameDuplicateNames", &FbxBoolDataType, "Rename Duplicate Names", kTrue, kOn},
    {kImportMotion, "MotionExactZeroAsOccluded", &FbxBoolDataType, "Exact Zero As Occluded", kTrue, kOn},
    {kImportMotion, "MotionSetOccludedToLastValidPos", &FbxBoolDataType, "Set Occluded To Last Valid Pos",
     kTrue, kOn},
    {kImportMotion, "MotionAsOpticalSegments", &FbxBoolDataType, "As Optical Segments", kTrue, kOn},
    {kImportMotion, "MotionASFSceneOwned", &FbxBoolDataType, "ASF Scene Owned", kTrue, kOn},
    {kImportMotion, "MotionUpAxisUsedInFile", &FbxIntegerDataType, "Up Axis Used in File", Integer(3), kOn},
};

// The group row must stay first, because FillMotionBase adds rows[0] by itself and treats the rest
// as its children. MotionFrameRate has no value in its row because SetDefaultFrameRate supplies
// it; the import table uses a fixed 0.0 instead.
const FbxOptionRow kExportMotionRows[] = {
    {kExportFormats, "Motion_Base", nullptr, "Motion_Base", kNoValue, kOn},
    {kExportMotion, "MotionStart", &FbxTimeDataType, "Frame Start", kNoValue, kOn},
    {kExportMotion, "MotionFrameCount", &FbxIntegerDataType, "Frame Count", Integer(0), kOn},
    {kExportMotion, "MotionFromGlobalPosition", &FbxBoolDataType, "From Global Position", kTrue, kOn},
    {kExportMotion, "MotionFrameRate", &FbxNumberDataType, "Frame Rate", kNoValue, kOn, 0,
     SetDefaultFrameRate},
    {kExportMotion, "MotionGapsAsValidData", &FbxBoolDataType, "Gaps As Valid Data", kFalse, kOn},
    {kExportMotion, "MotionC3DRealFormat", &FbxBoolDataType, "C3d Real Format", kFalse, kOn},
    {kExportMotion, "MotionASFSceneOwned", &FbxBoolDataType, "ASF Scene Owned", kTrue, kOn},
};

// The first motion format of a side makes the shared group; the later ones
// leave it and what was set in it alone.
void FillMotionBase(FbxIOSettings& settings, std::span<const FbxOptionRow> rows, const char* group) {
    // If BVH import runs first, it makes Motion_Base with its ten options; when HTR import
    // follows, it finds the group and returns here, so a frame count changed in between is kept.
    if (settings.FindOption(group).IsValid()) return;
    // Without the group its options would have no parent, so a failure ends the fill.
    if (!FbxAddOptionRow(settings, rows[0]).IsValid()) return;
    // Skips the group row just added; for the export table that leaves seven options.
    FbxAddOptionRows(settings, rows.subspan(1));
}

// A motion format's own options: their parent is the format's group, which
// the format's callback makes (not saved) below its side's "FileFormat" group.
const FbxOptionRow kAcclaimImportRows[] = {
    {"", "MotionCreateReferenceNode", &FbxBoolDataType, "Create reference node", kTrue, kOn},
    {"", "MotionDummyNodes", &FbxBoolDataType, "Dummy nodes", kTrue, kOn},
    {"", "MotionLimits", &FbxBoolDataType, "Limits", kTrue, kOn},
    {"", "MotionBaseTInOffset", &FbxBoolDataType, "Rename Base T in Offset", kTrue, kOn},
    {"", "MotionBaseRInPrerotation", &FbxBoolDataType, "Rename Base R in Prerotation", kTrue, kOn},
};
// ASF and AMC export both use these rows. The empty parent is a placeholder that FillMotionFormat
// replaces, so each format gets its own set of the four options.
const FbxOptionRow kAcclaimExportRows[] = {
    {"", "MotionTranslation", &FbxBoolDataType, "Translation", kTrue, kOn},
    {"", "MotionFrameRateUsed", &FbxBoolDataType, "Frame rate used", kTrue, kOn},
    {"", "MotionFrameRange", &FbxBoolDataType, "Frame range", kTrue, kOn},
    {"", "MotionWriteDefaultAsBaseTR", &FbxBoolDataType, "Write default as base TR", kFalse, kOn},
};
const FbxOptionRow kBvhImportRows[] = {
    {"", "MotionCreateReferenceNode", &FbxBoolDataType, "Create Reference Node", kTrue, kOn},
};
const FbxOptionRow kBvhExportRows[] = {
    {"", "MotionTranslation", &FbxBoolDataType, "Translation", kTrue, kOn},
};
// The Acclaim import options without the dummy-node and limits switches.
const FbxOptionRow kHtrImportRows[] = {
    {"", "MotionCreateReferenceNode", &FbxBoolDataType, "Create reference node", kTrue, kOn},
    {"", "MotionBaseTInOffset", &FbxBoolDataType, "Rename Base T in Offset", kTrue, kOn},
    {"", "MotionBaseRInPrerotation", &FbxBoolDataType, "Rename Base R in Prerotation", kTrue, kOn},
};

// Chooses both the shared motion group to fill and the "FileFormat" group that a format's own
// group goes under.
enum class Side { eImport, eExport };

// Builds one motion format's part of the settings in three steps: the side's shared Motion_Base
// group, the format's own group, then the format's options below that group. For BVH import the
// last step gives "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode".
void FillMotionFormat(FbxIOSettings& settings, Side side, const char* group, const char* label,
                      std::span<const FbxOptionRow> rows) {
    const bool import = side == Side::eImport;
    // The shared options are filled before the format's own group, so they are present even if
    // that group cannot be made. Repeated calls are harmless because FillMotionBase stops at an
    // existing group.
    if (import) {
        FbxBuiltInFormats::FillMotionImportOptions(settings);
    } else {
        FbxBuiltInFormats::FillMotionExportOptions(settings);
    }
    // A row without a data type declares a group, not an option. This one is marked not saved,
    // while the option rows below it carry kOn.
    const FbxOptionRow groupRow{
        import ? kImportFormats : kExportFormats, group, nullptr, label, kNoValue, kNotSaved};
    const FbxPropertyRef made = FbxAddOptionRow(settings, groupRow);
    // The options need this group as their parent, so none are added when it could not be made.
    if (!made.IsValid()) return;
    // Joins the parent path and the group name, which is the path the new group is found under.
    FbxCharString path(groupRow.parent);
    path += "|";
    path += group;
    // Each row is copied because the tables are constant and may serve several formats. The copy's
    // parent points into path, so path must stay unchanged until the loop ends. An empty table
    // adds nothing and leaves the group without options.
    for (FbxOptionRow row : rows) {
        row.parent = path.Text();
        FbxAddOptionRow(settings, row);
    }
}

// Each path has to match the parent and name in the first row of its table, since the later rows
// use it as their parent. Dxf and Collada sit directly under "AdvOptGrp", not in "FileFormat".
constexpr char kImportObj[] = "Import|AdvOptGrp|FileFormat|Obj";
constexpr char kExportObj[] = "Export|AdvOptGrp|FileFormat|Obj";
constexpr char k3ds[] = "Import|AdvOptGrp|FileFormat|Max_3ds";
constexpr char kImportDxf[] = "Import|AdvOptGrp|Dxf";
constexpr char kExportDxf[] = "Export|AdvOptGrp|Dxf";
constexpr char kCollada[] = "Export|AdvOptGrp|Collada";

// The group row comes first because the row after it names that group as its parent. The other
// tables that begin with a group depend on the same order.
const FbxOptionRow kImportObjRows[] = {
    {kImportFormats, "Obj", nullptr, "Obj", kNoValue, kOn},
    {kImportObj, "ReferenceNode", &FbxBoolDataType, "Reference Node", kTrue, kOn},
};
// Import and export each have an Obj group under their own side, so the two hold separate values.
const FbxOptionRow kExportObjRows[] = {
    {kExportFormats, "Obj", nullptr, "Obj", kNoValue, kOn},
    {kExportObj, "Triangulate", &FbxBoolDataType, "Triangulate", kTrue, kOn},
    {kExportObj, "Deformation", &FbxBoolDataType, "Deformation", kTrue, kOn},
    {kExportObj, "UseDissolveFactor", &FbxBoolDataType, "UseDissolveFactor", kFalse, kOn},
};
// The group is named "Max_3ds" and labelled "3DS"; paths are built from the name, so a query must
// use "Max_3ds".
const FbxOptionRow k3dsRows[] = {
    {kImportFormats, "Max_3ds", nullptr, "3DS", kNoValue, kOn},
    {k3ds, "ReferenceNode", &FbxBoolDataType, "Reference node", kTrue, kOn},
    {k3ds, "Texture", &FbxBoolDataType, "Texture", kTrue, kOn},
    {k3ds, "Material", &FbxBoolDataType, "Material", kTrue, kOn},
    {k3ds, "Animation", &FbxBoolDataType, "Animation", kTrue, kOn},
    {k3ds, "Mesh", &FbxBoolDataType, "Mesh", kTrue, kOn},
    {k3ds, "Light", &FbxBoolDataType, "Light", kTrue, kOn},
    {k3ds, "Camera", &FbxBoolDataType, "Camera", kTrue, kOn},
    {k3ds, "AmbientLight", &FbxBoolDataType, "Ambien light", kTrue, kOn},
    {k3ds, "Rescaling", &FbxBoolDataType, "Rescaling light", kTrue, kOn},
    {k3ds, "Filter", &FbxBoolDataType, "Filter", kTrue, kOn},
    {k3ds, "Smoothgroup", &FbxBoolDataType, "Smoothgroup", kTrue, kOn},
};

// The null pointer ends the list, so no count is passed and it must stay last. The
// ObjectDerivation row starts at 0, the first item, "By layer"; reordering the texts would change
// what that default means.
constexpr const char* kDerivations[] = {"By layer", "By entity", "By block", nullptr};

// Runs as the row's callback, since a row has room for a starting value but not for a list of
// choices.
void AddDerivationItems(const FbxPropertyRef& option) {
    FbxAddNewEnumItems(option, kDerivations);
}

// The DXF and Collada groups are hidden: no user interface shows them.
const FbxOptionRow kImportDxfRows[] = {
    {"Import|AdvOptGrp", "Dxf", nullptr, "Dxf", kNoValue, kOn, eFbxOptionHidden},
    {kImportDxf, "WeldVertices", &FbxBoolDataType, "Weld Vertices", kTrue, kOn},
    {kImportDxf, "ObjectDerivation", &FbxEnumDataType, "Object Derivation", Integer(0), kOn, 0,
     AddDerivationItems},
    {kImportDxf, "ReferenceNode", &FbxBoolDataType, "Reference Node", kTrue, kOn},
};
const FbxOptionRow kExportDxfRows[] = {
    {"Export|AdvOptGrp", "Dxf", nullptr, "Dxf", kNoValue, kOn, eFbxOptionHidden},
    {kExportDxf, "Deformation", &FbxBoolDataType, "Deformed Models", kTrue, kOn},
    {kExportDxf, "Triangulate", &FbxBoolDataType, "Triangulate", kTrue, kOn},
};
// FrameRate is a fixed 30.0 here, unlike the motion export rate, which is taken from the default
// time mode.
const FbxOptionRow kColladaRows[] = {
    {"Export|AdvOptGrp", "Collada", nullptr, "Collada", kNoValue, kOn, eFbxOptionHidden},
    {kCollada, "Triangulate", &FbxBoolDataType, "Triangulate", kTrue, kOn},
    {kCollada, "SingleMatrix", &FbxBoolDataType, "Single Matrix", kTrue, kOn},
    {kCollada, "FrameRate", &FbxNumberDataType, "Frame Rate", Number(30.0), kOn},
};

}  // namespace

// Also called by FillMotionFormat for every import motion format, so it can run several times on
// one settings object; the calls after the first find the group and change nothing.
void FbxBuiltInFormats::FillMotionImportOptions(FbxIOSettings& settings) {
    FillMotionBase(settings, kImportMotionRows, kImportMotion);
}

// Because later calls find the group already there, the default time mode is read at the first
// call that makes it, and a later change of that mode does not reach these settings.
void FbxBuiltInFormats::FillMotionExportOptions(FbxIOSettings& settings) {
    FillMotionBase(settings, kExportMotionRows, kExportMotion);
}

void FbxBuiltInFormats::FillBvhImportOptions(FbxIOSettings& settings) {
    FillMotionFormat(settings, Side::eImport, "Biovision_BVH", "Biovision .bvh", kBvhImportRows);
}

void FbxBuiltInFormats::FillHtrImportOptions(FbxIOSettings& settings) {
    FillMotionFormat(settings, Side::eImport, "MotionAnalysis_HTR", "Motionanalysis .htr", kHtrImportRows);
}

// TRC has no options of its own: the empty table still yields its group and makes sure the shared
// import group exists.
void FbxBuiltInFormats::FillTrcImportOptions(FbxIOSettings& settings) {
    FillMotionFormat(settings, Side::eImport, "MotionAnalysis_TRC", "Motionanalysis .trc", {});
}

void FbxBuiltInFormats::FillAsfImportOptions(FbxIOSettings& settings) {
    FillMotionFormat(settings, Side::eImport, "Acclaim_ASF", "Acclaim .asf", kAcclaimImportRows);
}

// Uses the same rows as ASF but under its own group, so changing an option for one format leaves
// the other as it is.
void FbxBuiltInFormats::FillAmcImportOptions(FbxIOSettings& settings) {
    FillMotionFormat(settings, Side::eImport, "Acclaim_AMC", "Acclaim .amc", kAcclaimImportRows);
}

void FbxBuiltInFormats::FillBvhExportOptions(FbxIOSettings& settings) {
    FillMotionFormat(settings, Side::eExport, "Biovision_BVH", "Biovision .bvh", kBvhExportRows);
}

// HTR has its own options on the import side; on export it gets a bare group beside the shared
// one.
void FbxBuiltInFormats::FillHtrExportOptions(FbxIOSettings& settings) {
    FillMotionFormat(settings, Side::eExport, "MotionAnalysis_HTR", "Motionanalysis .htr", {});
}

void FbxBuiltInFormats::FillTrcExportOptions(FbxIOSettings& settings) {
    FillMotionFormat(settings, Side::eExport, "MotionAnalysis_TRC", "Motionanalysis .trc", {});
}

void FbxBuiltInFormats::FillAsfExportOptions(FbxIOSettings& settings) {
    FillMotionFormat(settings, Side::eExport, "Acclaim_ASF", "Acclaim .asf", kAcclaimExportRows);
}

void FbxBuiltInFormats::FillAmcExportOptions(FbxIOSettings& settings) {
    FillMotionFormat(settings, Side::eExport, "Acclaim_AMC", "Acclaim .amc", kAcclaimExportRows);
}

// The table holds its own group row, so it is added whole. No lookup comes first, as in
// FillMotionBase, because no other table here shares the group.
void FbxBuiltInFormats::FillObjImportOptions(FbxIOSettings& settings) {
    FbxAddOptionRows(settings, kImportObjRows);
}

void FbxBuiltInFormats::FillObjExportOptions(FbxIOSettings& settings) {
    FbxAddOptionRows(settings, kExportObjRows);
}

void FbxBuiltInFormats::Fill3dsImportOptions(FbxIOSettings& settings) {
    FbxAddOptionRows(settings, k3dsRows);
}

// Adding the ObjectDerivation row also runs AddDerivationItems, which gives the new option its
// three choices.
void FbxBuiltInFormats::FillDxfImportOptions(FbxIOSettings& settings) {
    FbxAddOptionRows(settings, kImportDxfRows);
}

void FbxBuiltInFormats::FillDxfExportOptions(FbxIOSettings& settings) {
    FbxAddOptionRows(settings, kExportDxfRows);
}

// Collada has a table for export alone, just as 3DS has one for import alone.
void FbxBuiltInFormats::FillColladaExportOptions(FbxIOSettings& settings) {
    FbxAddOptionRows(settings, kColladaRows);
}

}  // namespace vuvuvu
