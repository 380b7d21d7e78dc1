// The export side of a new settings object and the plug-in groups of both
// sides, checked row by row against the tables they come from.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FbxOptionTableExpect.h"
#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu::export_options_test {

using namespace option_table_expect;
using K = OptionKind;
// Short spellings for the flag columns, so that the three adjacent flags of a row stay narrow
// enough to scan down a table.
constexpr bool Y = true;
constexpr bool N = false;

// Each row is looked up by its full path, so the order of the rows here carries no meaning and a
// wrong order fails nothing. An option of the settings that has no row here goes unnoticed. Values
// left off the end of a row take the defaults of the row type, which is why just a few rows spell
// out flags such as 0x200000 or the trailing pair 0.0, 1.0.
const OptionRowExpectation kCommonExportRows[] = {
    {"Export|AdvOptGrp|UnitsGrp|TotalUnitsScale", "Total Units Scale", K::eText, "TextLine", 0, "", Y, Y, Y},
    {"Export|AdvOptGrp|UnitsGrp|DynamicScaleConversion", "Automatic", K::eBool, "Bool", 1, "", Y, Y, Y,
     0x200000},
    {"Export|AdvOptGrp|UnitsGrp|UnitsSelector", "Scene units converted to", K::eEnum, "Enum", 0, "", Y, Y, N},
    {"Export|AdvOptGrp|UnitsGrp|UnitsScale", "Unit Scale Factor", K::eNumber, "Number", 1.0, "", N, N, Y},
    {"Export|AdvOptGrp|UnitsGrp|MasterScale", "Additional Scale Factor", K::eNumber, "Number", 1.0, "", N, N,
     Y},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStart", "Start", K::eInteger, "Integer", 1,
     "", Y, Y, Y},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEnd", "End", K::eInteger, "Integer", 200, "",
     Y, Y, Y},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStep", "Step", K::eInteger, "Integer", 1, "",
     Y, Y, Y},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|ResampleAnimationCurves", "Resample All", K::eBool,
     "Bool", 0, "", Y, Y, Y},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStartNoReset", "Bake Frame Start No Reset",
     K::eBool, "Bool", 0, "", N, N, Y},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEndNoReset", "Bake Frame End No Reset",
     K::eBool, "Bool", 0, "", N, N, Y},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameStepNoReset", "Bake Frame Step No Reset",
     K::eBool, "Bool", 0, "", N, N, Y},
    {"Export|IncludeGrp|Animation|CurveFilter", "Curve Filters", K::eBool, "Bool", 0, "", Y, Y, Y, 0x20000},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed", "Constant Key Reducer", K::eBool,
     "Bool", 0, "", Y, Y, Y, 0x20000},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterSamplingRate",
     "Resampling Rate (fps)", K::eNumber, "Number", 30.0, "", N, N, Y},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec",
     "Translation Precision", K::eNumber, "Number", 0.00009, "", Y, Y, Y, 0, 0.0, 1.0},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedRPrec",
     "Rotation Precision", K::eNumber, "Number", 0.009, "", Y, Y, Y, 0, 0.0, 1.0},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedSPrec",
     "Scaling Precision", K::eNumber, "Number", 0.004, "", Y, Y, Y, 0, 0.0, 1.0},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedOPrec",
     "Other Precision", K::eNumber, "Number", 0.009, "", Y, Y, Y, 0, 0.0, 1.0},
    {"Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|AutoTangentsOnly",
     "Auto tangents only", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|IncludeGrp|Animation|ExtraGrp|UseSceneName", "Use scene name", K::eBool, "Bool", 0, "", Y, Y, Y},
    {"Export|IncludeGrp|Animation|ExtraGrp|RemoveSingleKey", "Remove single key", K::eBool, "Bool", 0, "", Y,
     Y, Y},
    {"Export|IncludeGrp|BindPose", "Bind Pose", K::eBool, "Bool", 1, "", N, Y, Y},
    {"Export|IncludeGrp|PivotToNulls", "Pivot To Null", K::eBool, "Bool", 0, "", N, Y, Y},
    {"Export|IncludeGrp|EmbedTextureGrp|EmbedTexture", "Embed Media", K::eBool, "Bool", 0, "", Y, Y, Y},
    {"Export|IncludeGrp|CameraGrp|Camera", "Cameras", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|IncludeGrp|LightGrp|Light", "Lights", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|IncludeGrp|Animation|Deformation|Skins", "Skins", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|UI|ShowWarningsManager", "Show Warning Manager", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|UI|GenerateLogData", "Generate Log Data", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|UI|PluginVersionsURL", "Plugin Versions URL", K::eText, "KString", 0,
     "https://example.invalid/us/fbx/versions/fbxversion.xml", N, Y, Y},
    {"Export|AdvOptGrp|UI|ShowUIMode", "Show UI", K::eBool, "Bool", 1, "", N, N, Y},
    {"Export|AdvOptGrp|Cache|CacheSize", "Cache size", K::eInteger, "Integer", 8, "", N, N, Y},
};

// Paths below each side's "PlugInGrp", in that side's order.
struct PlugInRow {
    // Its path holds just the option's own name. The test copies the row and puts the full path of
    // one side into the copy before any lookup.
    OptionRowExpectation row;
    // False for an option that the export side alone has. The test then requires the lookup on the
    // import side to find nothing.
    bool import;
    // Index among the children of the import group, counted from 0. It is -1 where the option is
    // absent there, and the test skips such a row before the value could be used as an index.
    int importPosition;
    // Index among the children of the export group. The two sides differ: "PresetSelected" stands
    // at 4 on import but at 6 on export, which moves "UILIndex" from 5 to 4 and
    // "PluginProductFamily" from 6 to 5.
    int exportPosition;
};

// The rows stand in export order. On each side the positions must run from 0 without a gap or a
// repeat, since a slot that no row fills stays an empty string and fails the comparison with the
// group's real children.
const PlugInRow kPlugInRows[] = {
    {{"PlugInUIWidth", "Plugin UI Width", K::eInteger, "Integer", 500, "", N, Y, Y}, Y, 0, 0},
    {{"PlugInUIHeight", "Plugin UI Height", K::eInteger, "Integer", 500, "", N, Y, Y}, Y, 1, 1},
    {{"PlugInUIXpos", "Plugin UI X Position", K::eInteger, "Integer", 100, "", N, Y, Y}, Y, 2, 2},
    {{"PlugInUIYpos", "Plugin UI Y Position", K::eInteger, "Integer", 100, "", N, Y, Y}, Y, 3, 3},
    {{"UILIndex", "UI language", K::eEnum, "Enum", 0, "", N, Y, Y}, Y, 5, 4},
    {{"PluginProductFamily", "Plugin product family", K::eText, "KString", 0, "", Y, Y, Y}, Y, 6, 5},
    {{"PresetSelected", "Preset Selected", K::eText, "KString", 0, "", N, Y, Y}, Y, 4, 6},
    {{"UseTmpFilePeripheral", "Use Offload Peripheral", K::eBool, "Bool", 0, "", N, N, Y}, N, -1, 7},
};

// Everything below "Export|AdvOptGrp|Fbx" after the file type and the versions.
const OptionRowExpectation kFbxExportRows[] = {
    {"Model", "Model", K::eBool, "Bool", 1, "", N, N, Y},
    {"Texture", "Texture", K::eBool, "Bool", 1, "", N, N, Y},
    {"Material", "Material", K::eBool, "Bool", 1, "", N, N, Y},
    {"Shape", "Shape", K::eBool, "Bool", 1, "", N, N, Y},
    {"Gobo", "Gobo", K::eBool, "Bool", 1, "", N, N, Y},
    {"Audio", "Audio", K::eBool, "Bool", 1, "", N, N, Y},
    {"Animation", "Animation", K::eBool, "Bool", 1, "", N, N, Y},
    {"Character", "Character", K::eBool, "Bool", 1, "", N, N, Y},
    {"Global_Settings", "Global settings", K::eBool, "Bool", 1, "", N, N, Y},
    {"Pivot", "Pivot", K::eBool, "Bool", 1, "", N, N, Y},
    {"Template", "Template", K::eBool, "Bool", 0, "", N, N, Y},
    {"Constraint", "Constraint", K::eBool, "Bool", 1, "", N, N, Y},
    {"EMBEDDED", "Embedded", K::eBool, "Bool", 0, "", N, N, Y},
    {"Password_Enable", "Password Enable", K::eBool, "Bool", 0, "", N, N, Y},
    {"Password", "Password", K::eText, "KString", 0, "", N, N, Y},
    {"COLLAPSE EXTERNALS", "Collapse Externals", K::eBool, "Bool", 1, "", N, N, Y},
    {"Compress_Arrays", "Compress Arrays", K::eBool, "Bool", 1, "", N, N, Y},
    {"Compress_Level", "Compress Level", K::eInteger, "Integer", 1, "", N, N, Y},
    {"Compress_Minsize", "Compress MinSize", K::eInteger, "Integer", 1024, "", N, N, Y},
    {"Embedded_Skipped_Properties", "Skipped Properties", K::eText, "KString", 0, "", N, N, Y},
};

// Prefix for the short names in kFbxExportRows; Below joins the two into the path that FindOption
// takes.
constexpr char kFbxGroup[] = "Export|AdvOptGrp|Fbx";

// Joins a group and a name with the "|" that parts the levels of an option path:
// "Import|PlugInGrp" and "UILIndex" give "Import|PlugInGrp|UILIndex". The result is a temporary,
// so a caller that stores its c_str() in a row has to keep the string in a variable for as long as
// the row is used.
std::string Below(const char* group, const char* name) {
    return std::string(group) + "|" + name;
}

// Copies the items in list order into strings, so that comparing two results compares text and
// order, not pointers. An option without items gives an empty vector.
std::vector<std::string> EnumItems(const FbxPropertyRef& option) {
    std::vector<std::string> items;
    for (int32_t i = 0; i < option.GetEnumCount(); ++i) items.emplace_back(option.GetEnumItem(i));
    return items;
}

using FbxExportOptionsTest = SettingsFixture;

// Checks the rows against the fixture's settings object as it stands, with no option set first, so
// the values in the table are those of a new object.
TEST_F(FbxExportOptionsTest, EveryCommonExportOptionMatchesItsRow) {
    for (const OptionRowExpectation& row : kCommonExportRows) ExpectOptionRow(*mSettings, row);
    // No unit names on this side.
    EXPECT_EQ(mSettings->FindOption("Export|AdvOptGrp|UnitsGrp|UnitsSelector").GetEnumCount(), 0);
}

// Runs the same table over both groups. Each pass checks the options one by one and notes where
// each belongs, then compares that order with the children the group really has.
TEST_F(FbxExportOptionsTest, BothPlugInGroupsHoldTheirOptionsInTheirOwnOrder) {
    for (const bool import : {true, false}) {
        const char* group = import ? "Import|PlugInGrp" : "Export|PlugInGrp";
        SCOPED_TRACE(group);
        // The sizes follow the table: all eight rows are on the export side and seven of them on
        // the import side. The positions index this vector directly, so a new row needs these
        // numbers raised with it.
        std::vector<std::string> order(import ? 7 : 8);
        for (const PlugInRow& plugIn : kPlugInRows) {
            const std::string path = Below(group, plugIn.row.path);
            // An export-only row has to be absent here, not merely unchecked, and it takes no slot
            // in the order.
            if (import && !plugIn.import) {
                EXPECT_FALSE(mSettings->FindOption(path.c_str()).IsValid()) << path;
                continue;
            }
            // The table is const and shared by both passes, so the full path goes into a copy. The
            // string it points to lives until the end of this iteration, past the check below.
            OptionRowExpectation row = plugIn.row;
            row.path = path.c_str();
            ExpectOptionRow(*mSettings, row);
            order[import ? plugIn.importPosition : plugIn.exportPosition] = plugIn.row.path;
        }
        std::vector<std::string> children;
        // Walks the siblings until an invalid reference ends the chain. Comparing the whole vector
        // afterwards catches a missing, an extra and a misplaced option alike.
        for (FbxPropertyRef child = mSettings->FindOption(group).GetFirstChild(); child.IsValid();
             child = child.GetNextSibling()) {
            children.emplace_back(child.GetNameText());
        }
        EXPECT_EQ(children, order);
        // Both sides must offer the same seven codes in the same order.
        const std::vector<std::string> languages = {"ENU", "DEU", "FRA", "JPN", "KOR", "CHS", "PTB"};
        EXPECT_EQ(EnumItems(mSettings->FindOption(Below(group, "UILIndex").c_str())), languages);
    }
}

// Takes the group from its first option to its last: the type, then three lists that run parallel
// to the versions, then the options of kFbxExportRows, with nothing allowed after them.
TEST_F(FbxExportOptionsTest, TheFbxWriterGroupListsElevenVersionsOnce) {
    const FbxPropertyRef group = mSettings->FindOption(kFbxGroup);
    ASSERT_TRUE(group.IsValid());
    EXPECT_STREQ(group.GetLabel(false).Text(), "FBX File Format");
    EXPECT_FALSE(group.TestFlag(eFbxOptionHidden | eFbxOptionNotSaved | eFbxOptionDisabled));
    // Not below "FileFormat", as the import group is.
    EXPECT_FALSE(mSettings->FindOption("Export|AdvOptGrp|FileFormat|Fbx").IsValid());

    ExpectOptionRow(*mSettings, {"Export|AdvOptGrp|Fbx|AsciiFbx", "Type", K::eEnum, "Enum", 0, "", Y, Y, Y});
    EXPECT_EQ(EnumItems(mSettings->FindOption("Export|AdvOptGrp|Fbx|AsciiFbx")),
              (std::vector<std::string>{"Binary", "ASCII"}));

    // Newest first. The labels and the sentences checked below depend on this order, since entry i
    // of each belongs to version i: "FBX201600" at index 3 pairs with "FBX 2016/2017".
    const std::vector<std::string> versions = {"FBX202000", "FBX201900", "FBX201800", "FBX201600",
                                               "FBX201400", "FBX201300", "FBX201200", "FBX201100",
                                               "FBX201000", "FBX200900", "FBX200611"};
    ExpectOptionRow(*mSettings,
                    {"Export|AdvOptGrp|Fbx|ExportFileVersion", "Version", K::eEnum, "Alias", 0, "", Y, Y, Y});
    EXPECT_EQ(EnumItems(mSettings->FindOption("Export|AdvOptGrp|Fbx|ExportFileVersion")), versions);

    const std::vector<std::string> labels = {"FBX 2020",      "FBX 2019", "FBX 2018", "FBX 2016/2017",
                                             "FBX 2014/2015", "FBX 2013", "FBX 2012", "FBX 2011",
                                             "FBX 2010",      "FBX 2009", "FBX 2006"};
    ExpectOptionRow(*mSettings,
                    {"Export|AdvOptGrp|Fbx|VersionsUIAlias", "Labels", K::eEnum, "Enum", 0, "", N, N, Y});
    EXPECT_EQ(EnumItems(mSettings->FindOption("Export|AdvOptGrp|Fbx|VersionsUIAlias")), labels);

    ExpectOptionRow(*mSettings, {"Export|AdvOptGrp|Fbx|VersionsCompDescriptions", "Desc", K::eEnum, "Enum", 0,
                                 "", N, N, Y});
    const std::vector<std::string> sentences =
        EnumItems(mSettings->FindOption("Export|AdvOptGrp|Fbx|VersionsCompDescriptions"));
    // Stops the test on a mismatch, because the loop below indexes the sentences by the number of
    // versions.
    ASSERT_EQ(sentences.size(), versions.size());
    // A find result of 0 means that the sentence starts with the version's name. A name further
    // in, or none at all, fails.
    for (size_t i = 0; i < versions.size(); ++i) {
        // One per version, in version order, each naming its version.
        EXPECT_EQ(sentences[i].find(versions[i]), 0u) << sentences[i];
    }

    // A cursor on the option right after the descriptions. It moves one sibling per table row, so
    // an unexpected option in between puts every later row out of step.
    FbxPropertyRef child =
        mSettings->FindOption("Export|AdvOptGrp|Fbx|VersionsCompDescriptions").GetNextSibling();
    for (const OptionRowExpectation& expected : kFbxExportRows) {
        const std::string path = Below(kFbxGroup, expected.path);
        OptionRowExpectation row = expected;
        row.path = path.c_str();
        ExpectOptionRow(*mSettings, row);
        EXPECT_TRUE(child.IsSameAs(mSettings->FindOption(path.c_str()))) << path;  // in table order
        child = child.GetNextSibling();
    }
    // The cursor has passed the last row, so a valid reference here would be an option that the
    // table does not list.
    EXPECT_FALSE(child.IsValid());
}

// The settings already hold the version list before this call, as the test above reads it without
// filling anything. The call is thus a repeated fill, which must add nothing.
TEST_F(FbxExportOptionsTest, TheWriterVersionListsAreWalkedInFullWithoutDuplicates) {
    // Every FBX writer entry asks to fill; the version list stays as the first made it.
    FbxBuiltInFormats::FillFbxExportOptions(*mSettings);
    const std::vector<std::string> items =
        EnumItems(mSettings->FindOption("Export|AdvOptGrp|Fbx|ExportFileVersion"));
    // A set drops repeats, so equal sizes mean that no item occurs twice.
    EXPECT_EQ(std::set<std::string>(items.begin(), items.end()).size(), items.size());
    size_t listed = 0;
    for (const auto writer : {FbxBuiltInFormats::eFbx7Writer, FbxBuiltInFormats::eFbx6Writer}) {
        // The list ends at a null pointer, which stops the walk.
        for (const char* const* v = FbxBuiltInFormats::DescribeFbxWriter(writer, FbxFormatInfo::eVersions);
             *v; ++v) {
            ++listed;
        }
    }
    // Counts the entries of both writers together. With the eleven items of the option below, this
    // shows that the totals agree; the names themselves are not compared here.
    EXPECT_EQ(listed, 11u);
    EXPECT_EQ(items.size(), 11u);
    // The std::string on one side makes this a comparison of text instead of addresses.
    EXPECT_EQ(
        FbxBuiltInFormats::DescribeFbxWriter(FbxBuiltInFormats::eFbx7Writer, FbxFormatInfo::eExtensions)[0],
        std::string("fbx"));
}

// Binary mode keeps the bytes as they were written, without line-end translation. A file that does
// not open gives an empty string.
std::string ReadPresetText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets values on both sides, writes them to a preset and reads it into a second settings object.
// Each value differs from the one a new object starts with, such as 640 against 500 for the width
// or 0.5 against 0.009 for the precision, so a preset that carried nothing could not pass.
TEST_F(FbxExportOptionsTest, APresetCarriesBothTreesBackWithoutAnyPassword) {
    ASSERT_TRUE(mSettings->SetIntOption("Export|PlugInGrp|PlugInUIWidth", 640));
    ASSERT_TRUE(mSettings->SetIntOption("Import|PlugInGrp|PlugInUIYpos", 7));
    ASSERT_TRUE(mSettings->SetBoolOption("Export|IncludeGrp|CameraGrp|Camera", false));
    ASSERT_TRUE(mSettings->SetDoubleOption(
        "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedRPrec", 0.5));
    // Both trees have a password of their own, so both are set before the preset is written.
    mSettings->SetStringOption("Export|AdvOptGrp|Fbx|Password", "secret");
    mSettings->SetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Password", "secret");

    const FbxCharString path = FbxFilePath::UniqueTempName(nullptr, "exportoptions");
    ASSERT_FALSE(path.IsEmpty());
    ASSERT_TRUE(mSettings->WriteXmlPreset(path.Text()));
    const std::string preset = ReadPresetText(path.Text());
    // Searches for the option's name as well as its value, so an empty password entry fails too.
    // "Password_Enable" contains the same word and has to stay out of the file as well.
    EXPECT_EQ(preset.find("Password"), std::string::npos);
    EXPECT_EQ(preset.find("secret"), std::string::npos);

    // A fresh object, so the changed values below can come from the preset alone.
    FbxIOSettings* other = FbxIOSettings::Create(mManager, "other");
    ASSERT_TRUE(other->ReadXmlPreset(path.Text()));
    FbxDeleteFile(path.Text());
    // The fallbacks here and below differ from the expected values, so a getter that returned its
    // fallback would fail the check.
    EXPECT_EQ(other->GetIntOption("Export|PlugInGrp|PlugInUIWidth", 0), 640);
    EXPECT_EQ(other->GetIntOption("Import|PlugInGrp|PlugInUIYpos", 0), 7);
    EXPECT_FALSE(other->GetBoolOption("Export|IncludeGrp|CameraGrp|Camera", true));
    EXPECT_DOUBLE_EQ(
        other->GetDoubleOption(
            "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedRPrec",
            0.0),
        0.5);
    // The expected text is empty while the fallback is "x", so the fallback cannot be mistaken for
    // a password that stayed unset.
    EXPECT_STREQ(other->GetStringOption("Export|AdvOptGrp|Fbx|Password", "x").Text(), "");
    EXPECT_STREQ(other->GetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Password", "x").Text(), "");
}

}  // namespace vuvuvu::export_options_test
