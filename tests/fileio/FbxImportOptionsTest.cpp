// The common import options and the FBX reader's options that every new settings
// object holds, checked row by row against the tables they come from.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOptionUiRecord.h"

namespace vuvuvu::import_options_test {

// Compares a freshly made settings object with two tables of expected options, then checks how the
// reader's own options behave on a refill, without their parent group and in a preset. The fixture
// makes a manager and one settings object for each test, so a value set in one test doesn't reach
// the next. The table tests look up an option by its path and pass its row to ExpectDefault for
// the value and to ExpectSwitches for the hidden, not saved and disabled flags. The later tests
// change a few options first, so that a value kept, lost or reset can be told from a default.
enum class Kind { eGroup, eBool, eInteger, eNumber, eEnum, eText };

// One row of the common table. The kind picks the getter that reads the default, while the data
// type name is compared on its own, since one kind can have several: TotalUnitsScale and
// PluginVersionsURL are both text, but one is a "TextLine" and the other a "KString".
struct ExpectedOption {
    const char* path;
    const char* label;
    Kind kind;
    const char* dataType;
    // Held as a double whatever the kind and cast back for integers and enums. For an enum it is
    // the index of the selected item, with -1 for none. Text and group rows leave it at 0, unread.
    double number;     // the default of bool, integer, number and enum options
    const char* text;  // the default of text options
    bool shown, saved, enabled;
    // Compared only within the mask the test builds from 0x200000 and eFbxOptionBoolGroup, so a
    // bit outside that mask would make its row fail.
    uint32_t extraFlags;
};

constexpr bool Y = true;
constexpr bool N = false;

// The order of these rows is free, because the test finds each one by its path; in kFbxOptions the
// order counts.
const ExpectedOption kCommonOptions[] = {
    {"Import|AdvOptGrp|UnitsGrp|ScaleConversion", "Use Scale Conversion", Kind::eBool, "Bool", 1, "", N, N, Y,
     0},
    {"Import|AdvOptGrp|UnitsGrp|TotalUnitsScale", "Total Units Scale", Kind::eText, "TextLine", 0, "", Y, Y,
     Y, 0},
    {"Import|AdvOptGrp|UnitsGrp|DynamicScaleConversion", "Automatic", Kind::eBool, "Bool", 1, "", Y, Y, Y,
     0x200000},
    // Disabled although made enabled.
    {"Import|AdvOptGrp|UnitsGrp|UnitsSelector", "File units converted to", Kind::eEnum, "Enum", 0, "", Y, Y,
     N, 0},
    {"Import|AdvOptGrp|UnitsGrp|MasterScale", "Additional Scale Factor", Kind::eNumber, "Number", 1.0, "", N,
     N, Y, 0},
    {"Import|AdvOptGrp|UnitsGrp|UnitsScale", "Units Conversion Factor", Kind::eNumber, "Number", 1.0, "", N,
     N, Y, 0},
    {"Import|IncludeGrp|Animation|SamplingPanel", "Sampling Rate", Kind::eGroup, "KString", 0, "", N, N, Y,
     0},
    {"Import|IncludeGrp|Animation|SamplingPanel|SamplingRateSelector", "Use sampling rate from", Kind::eEnum,
     "Enum", 0, "", Y, Y, Y, 0},
    {"Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate",
     "Convert Animation Curves At: (fps)", Kind::eNumber, "Number", 30.0, "", Y, Y, Y, 0},
    {"Import|IncludeGrp|Animation|CurveFilter", "Curve Filters", Kind::eBool, "Bool", 0, "", N, Y, Y,
     0x20000},
    {"Import|IncludeGrp|Animation|ExtraGrp|Take", "Animation Take", Kind::eEnum, "Enum", -1, "", Y, Y, Y, 0},
    {"Import|IncludeGrp|Animation|ExtraGrp|KeepFrameRate", "Keep file frame", Kind::eBool, "Bool", 0, "", N,
     N, Y, 0},
    {"Import|IncludeGrp|Animation|ExtraGrp|TimeLine", "Fill Timeline", Kind::eBool, "Bool", 0, "", Y, Y, Y,
     0},
    {"Import|IncludeGrp|Animation|ExtraGrp|TimeLineSpan", "Fill Timeline Span", Kind::eBool, "Bool", 0, "", N,
     N, Y, 0},
    {"Import|IncludeGrp|Animation|ExtraGrp|BakeAnimationLayers", "Bake Animation Layers", Kind::eBool, "Bool",
     1, "", Y, Y, Y, 0},
    {"Import|IncludeGrp|Animation|ExtraGrp|Markers", "Optical Markers", Kind::eBool, "Bool", 0, "", Y, Y, Y,
     0},
    {"Import|IncludeGrp|CameraGrp|Camera", "Cameras", Kind::eBool, "Bool", 1, "", Y, Y, Y, 0},
    {"Import|IncludeGrp|LightGrp|Light", "Lights", Kind::eBool, "Bool", 1, "", Y, Y, Y, 0},
    {"Import|AdvOptGrp|UI|ShowWarningsManager", "Show Warning Manager", Kind::eBool, "Bool", 1, "", Y, Y, Y,
     0},
    {"Import|AdvOptGrp|UI|GenerateLogData", "Generate Log Data", Kind::eBool, "Bool", 1, "", Y, Y, Y, 0},
    {"Import|AdvOptGrp|UI|PluginVersionsURL", "Plugin Versions URL", Kind::eText, "KString", 0,
     "https://example.invalid/us/fbx/versions/fbxversion.xml", N, Y, Y, 0},
    {"Import|AdvOptGrp|UI|ShowUIMode", "Show UI", Kind::eBool, "Bool", 1, "", N, N, Y, 0},
    {"Import|IncludeGrp|Animation|Deformation|Skins", "Skins", Kind::eBool, "Bool", 1, "", Y, Y, Y, 0},
    {"Import|IncludeGrp|Animation|Deformation|UseMatrixFromPose", "Use Matrix From Pose", Kind::eBool, "Bool",
     0, "", N, N, Y, 0},
    {"Import|AdvOptGrp|AxisConvGrp|AxisConversion", "Axis Conversion", Kind::eBool, "Bool", 1, "", Y, Y, Y,
     0},
    {"Import|AdvOptGrp|AxisConvGrp|AutoAxis", "Auto Axis Conversion", Kind::eBool, "Bool", 1, "", N, N, Y, 0},
    {"Import|AdvOptGrp|Cache|CacheSize", "Cache size", Kind::eInteger, "Integer", 8, "", N, N, Y, 0},
};

// The FBX reader's options: all hidden and not saved, below a group that is both shown and saved.
struct ExpectedFbxOption {
    // The last part of the path only; FbxPath puts the group in front.
    const char* name;
    const char* label;
    Kind kind;
    // Unread for text rows, whose default is expected to be the empty string.
    double number;
};

// The rows must stand in the order of the group's children and name them all: the test steps
// through the siblings alongside the table and expects none left over. A new reader option
// therefore needs its row at the matching place.
const ExpectedFbxOption kFbxOptions[] = {
    {"Current_Take_Name", "Current Take Name", Kind::eText, 0},
    {"Model", "Model", Kind::eBool, 1},
    {"LayerElementNormal", "LayerElement Normal", Kind::eBool, 1},
    {"LayerElementBinormal", "LayerElement Binormal", Kind::eBool, 1},
    {"LayerElementTangent", "LayerElement Tangent", Kind::eBool, 1},
    {"LayerElementVertexColor", "LayerElement Vertex Color", Kind::eBool, 1},
    {"LayerElementPolygroup", "LayerElement Polygon Groups", Kind::eBool, 1},
    {"LayerElementSmoothing", "LayerElement Smoothing Groups", Kind::eBool, 1},
    {"LayerElementUserData", "LayerElement User Data", Kind::eBool, 1},
    {"LayerElementVisibility", "LayerElement Visibility", Kind::eBool, 1},
    {"LayerElementEdgeCrease", "LayerElement Edges Crease", Kind::eBool, 1},
    {"LayerElementVertexCrease", "LayerElement Vertices Crease", Kind::eBool, 1},
    {"LayerElementHole", "LayerElement Holes", Kind::eBool, 1},
    {"Texture", "Texture", Kind::eBool, 1},
    {"Material", "Material", Kind::eBool, 1},
    {"Link", "Link", Kind::eBool, 1},
    {"Shape", "Shape", Kind::eBool, 1},
    {"Gobo", "Gobo", Kind::eBool, 1},
    {"Audio", "Audio", Kind::eBool, 1},
    {"Animation", "Animation", Kind::eBool, 1},
    {"Character", "Character", Kind::eBool, 1},
    {"Global_Settings", "Global Settings", Kind::eBool, 1},
    {"Pivot", "Pivot", Kind::eBool, 1},
    {"Merge_Layer_and_Timewarp", "Merge Layer and Timewarp", Kind::eBool, 0},
    {"Template", "Template", Kind::eBool, 0},
    {"Constraint", "Constraint", Kind::eBool, 1},
    {"ExtractEmbeddedData", "ExtractEmbeddedData", Kind::eBool, 1},
    {"CalculateLegacyShapeNormal", "CalculateLegacyShapeNormal", Kind::eBool, 1},
    {"Password_Enable", "Password Enable", Kind::eBool, 0},
    {"Password", "Password", Kind::eText, 0},
    {"Model_Count", "Model Count", Kind::eInteger, 0},
    {"Device_Count", "Device Count", Kind::eInteger, 0},
    {"Character_Count", "Character Count", Kind::eInteger, 0},
    {"Actor_Count", "Actor Count", Kind::eInteger, 0},
    {"Constraint_Count", "Constraint Count", Kind::eInteger, 0},
    {"Media_Count", "Media Count", Kind::eInteger, 0},
    {"RelaxedFbxCheck", "RelaxedFbxCheck", Kind::eBool, 0},
    {"KeepProducerCamSrcObj", "KeepProducerCamSrcObj", Kind::eBool, 0},
    {"ArrayDecodeThreads", "Array Decode Threads", Kind::eInteger, 1},
};

constexpr char kFbxGroup[] = "Import|AdvOptGrp|FileFormat|Fbx";

// FbxPath("Model") gives "Import|AdvOptGrp|FileFormat|Fbx|Model". The string is returned by value,
// so c_str() on the result lasts only to the end of the calling expression; keep the string in a
// variable to use it longer.
std::string FbxPath(const char* name) {
    return std::string(kFbxGroup) + "|" + name;
}

// Covers just the kinds that occur in kFbxOptions. A row of another kind gets "?", which fails the
// comparison of type names until a case is added here.
const char* DataTypeName(Kind kind) {
    switch (kind) {
        case Kind::eBool:
            return "Bool";
        case Kind::eInteger:
            return "Integer";
        case Kind::eText:
            return "KString";
        default:
            return "?";
    }
}

// Counts groups as well as options at all depths, but not the root itself. The next descendant is
// asked of the root, not of p, so the walk stays below the root and ends at the first invalid
// reference.
int32_t CountOptions(const FbxIOSettings& settings) {
    const FbxPropertyRef root = settings.RootProperty();
    int32_t count = 0;
    for (FbxPropertyRef p = root.GetFirstDescendant(); p.IsValid(); p = root.GetNextDescendant(p)) ++count;
    return count;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error, so a caller should also look for something that must be there.
std::string ReadWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FbxImportOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        // A fatal failure here makes gtest skip the test body, so the tests use mSettings without
        // checking it again. TearDown still runs and destroys the manager.
        ASSERT_NE(mSettings, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    // Each getter is given a fallback that differs from the expected value, so an option that is
    // missing or of the wrong type can't pass by returning the fallback.
    void ExpectDefault(const char* path, Kind kind, double number, const char* text) const {
        switch (kind) {
            case Kind::eBool:
                // The fallback is the opposite of the expected value: a row with 1 passes false
                // and expects true, a row with 0 passes true and expects false.
                EXPECT_EQ(mSettings->GetBoolOption(path, number == 0), number != 0);
                break;
            case Kind::eInteger:
            case Kind::eEnum:
                // No row has 12345 as its default, so getting it back means the option wasn't
                // read.
                EXPECT_EQ(mSettings->GetIntOption(path, 12345), static_cast<int32_t>(number));
                break;
            case Kind::eNumber:
                EXPECT_DOUBLE_EQ(mSettings->GetDoubleOption(path, -1.0), number);
                break;
            case Kind::eText:
                EXPECT_STREQ(mSettings->GetStringOption(path, "absent").Text(), text);
                break;
            case Kind::eGroup:
                // A group has no default to compare, so its flag is checked instead.
                EXPECT_TRUE(mSettings->FindOption(path).TestFlag(eFbxOptionGroup));
                break;
        }
    }

    // The tables say what is on, while the flags say what is off, hence the negations.
    // UnitsSelector with Y, Y, N must have the disabled flag and neither of the other two.
    static void ExpectSwitches(const FbxPropertyRef& option, bool shown, bool saved, bool enabled) {
        EXPECT_EQ(option.TestFlag(eFbxOptionHidden), !shown);
        EXPECT_EQ(option.TestFlag(eFbxOptionNotSaved), !saved);
        EXPECT_EQ(option.TestFlag(eFbxOptionDisabled), !enabled);
    }

    FbxObjectManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
};

TEST_F(FbxImportOptionsTest, EveryCommonImportOptionHasItsTypeDefaultSwitchesAndFlags) {
    for (const ExpectedOption& row : kCommonOptions) {
        SCOPED_TRACE(row.path);
        const FbxPropertyRef option = mSettings->FindOption(row.path);
        ASSERT_TRUE(option.IsValid());
        EXPECT_STREQ(option.GetLabel(false).Text(), row.label);
        // The label is held in the property and again in its UI record; both must agree with the
        // row.
        EXPECT_STREQ(FbxIOSettings::GetOptionUi(option)->GetLabel(0), row.label);
        EXPECT_STREQ(option.GetDataType().GetNameText(), row.dataType);
        ExpectDefault(row.path, row.kind, row.number, row.text);
        ExpectSwitches(option, row.shown, row.saved, row.enabled);
        const uint32_t extras = 0x200000 | eFbxOptionBoolGroup;
        // Equality under the mask catches a flag too many as well as one missing:
        // DynamicScaleConversion must have 0x200000, CurveFilter 0x20000, and the rows with 0
        // neither.
        EXPECT_EQ(option.GetFlags() & extras, row.extraFlags);
    }
}

TEST_F(FbxImportOptionsTest, EnumOptionsCarryTheirItems) {
    const FbxPropertyRef units = mSettings->FindOption("Import|AdvOptGrp|UnitsGrp|UnitsSelector");
    const std::vector<std::string> unitNames = {"Millimeters", "Centimeters", "Decimeters",
                                                "Meters",      "Kilometers",  "Inches",
                                                "Feet",        "Yards",       "Miles"};
    // Fatal, so the loop below never asks for an item past the end of the list. The order matters
    // too, since the option stores an index: its default 0 selects "Millimeters".
    ASSERT_EQ(units.GetEnumCount(), 9);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(units.GetEnumItem(i), unitNames[i]);

    const FbxPropertyRef sampling =
        mSettings->FindOption("Import|IncludeGrp|Animation|SamplingPanel|SamplingRateSelector");
    ASSERT_EQ(sampling.GetEnumCount(), 3);
    EXPECT_STREQ(sampling.GetEnumItem(2), "Custom");

    // The take list starts empty, selecting nothing.
    const FbxPropertyRef take = mSettings->FindOption("Import|IncludeGrp|Animation|ExtraGrp|Take");
    EXPECT_EQ(take.GetEnumCount(), 0);
    // Starts at 0 so that the -1 expected below can only come from the option.
    int32_t selected = 0;
    ASSERT_TRUE(take.GetValueTyped(&selected, FbxValueType::Enum));
    EXPECT_EQ(selected, -1);
}

TEST_F(FbxImportOptionsTest, EveryFbxReaderOptionIsHiddenAndNotSaved) {
    const FbxPropertyRef group = mSettings->FindOption(kFbxGroup);
    ASSERT_TRUE(group.IsValid());
    EXPECT_TRUE(group.TestFlag(eFbxOptionGroup));
    EXPECT_STREQ(group.GetLabel(false).Text(), "Fbx");
    ExpectSwitches(group, Y, Y, Y);

    // Moves one sibling for each row. An option inserted, dropped or moved in the group shows up
    // as a mismatch from that row on.
    FbxPropertyRef child = group.GetFirstChild();
    for (const ExpectedFbxOption& row : kFbxOptions) {
        SCOPED_TRACE(row.name);
        const std::string path = FbxPath(row.name);
        const FbxPropertyRef option = mSettings->FindOption(path.c_str());
        ASSERT_TRUE(option.IsValid());
        EXPECT_TRUE(option.IsSameAs(child));  // in table order
        child = child.GetNextSibling();
        EXPECT_STREQ(option.GetLabel(false).Text(), row.label);
        EXPECT_STREQ(option.GetDataType().GetNameText(), DataTypeName(row.kind));
        ExpectDefault(path.c_str(), row.kind, row.number, "");
        ExpectSwitches(option, N, N, Y);
    }
    // After the last row no sibling may remain, which catches an option that the table lacks.
    EXPECT_FALSE(child.IsValid());
}

TEST_F(FbxImportOptionsTest, FillingTheFbxGroupAgainKeepsWhatWasSet) {
    // Both values differ from their defaults, false and the empty string, so a refill that reset
    // them would be noticed.
    ASSERT_TRUE(mSettings->SetBoolOption(FbxPath("RelaxedFbxCheck").c_str(), true));
    mSettings->SetStringOption(FbxPath("Password").c_str(), "secret");
    const int32_t before = CountOptions(*mSettings);

    FbxBuiltInFormats::FillFbxImportOptions(*mSettings);

    // Creating the settings has already filled the group, so a second fill that added duplicates
    // would raise the count.
    EXPECT_EQ(CountOptions(*mSettings), before);
    EXPECT_TRUE(mSettings->GetBoolOption(FbxPath("RelaxedFbxCheck").c_str(), false));
    EXPECT_STREQ(mSettings->GetStringOption(FbxPath("Password").c_str(), "").Text(), "secret");
}

TEST_F(FbxImportOptionsTest, WithoutTheFileFormatGroupNoFbxOptionIsMade) {
    // A settings object whose "FileFormat" group has gone: the fill adds nothing,
    // and readers then fall back to their own values.
    FbxIOSettings* bare = FbxIOSettings::Create(mManager, "bare");
    const FbxPropertyRef fileFormat = bare->FindOption("Import|AdvOptGrp|FileFormat");
    // Done while fileFormat still leads to the options that have the UI records; the next line
    // destroys it.
    FbxIOOptionTree::ReleaseOptionUis(fileFormat);
    ASSERT_TRUE(fileFormat.DisconnectAllAndDestroy());
    FbxBuiltInFormats::FillFbxImportOptions(*bare);
    EXPECT_FALSE(bare->FindOption(kFbxGroup).IsValid());
    EXPECT_FALSE(bare->GetBoolOption(FbxPath("RelaxedFbxCheck").c_str(), false));
    // The fallback is 0, so 8 shows that the options outside the removed group are still there.
    EXPECT_EQ(bare->GetIntOption("Import|AdvOptGrp|Cache|CacheSize", 0), 8);
}

TEST_F(FbxImportOptionsTest, APresetHoldsNothingOfTheFbxReaderOptions) {
    ASSERT_TRUE(mSettings->SetBoolOption(FbxPath("RelaxedFbxCheck").c_str(), true));
    mSettings->SetStringOption(FbxPath("Password").c_str(), "secret");
    // The counterpart to the two reader options above: this one is saved, so its change must reach
    // the preset while theirs must not.
    ASSERT_TRUE(mSettings->SetBoolOption("Import|IncludeGrp|CameraGrp|Camera", false));

    const FbxCharString path = FbxFilePath::UniqueTempName(nullptr, "importoptions");
    ASSERT_FALSE(path.IsEmpty());
    ASSERT_TRUE(mSettings->WriteXmlPreset(path.Text()));
    const std::string preset = ReadWholeFile(path.Text());
    EXPECT_NE(preset.find("<Camera "), std::string::npos);
    for (const ExpectedFbxOption& row : kFbxOptions) {
        if (std::string(row.name) == "Animation" || std::string(row.name) == "Audio")
            continue;  // also base groups
        // The space after the name limits the match to the whole tag name: "<Model " isn't found
        // in "<Model_Count ".
        EXPECT_EQ(preset.find(std::string("<") + row.name + " "), std::string::npos) << row.name;
    }

    FbxIOSettings* other = FbxIOSettings::Create(mManager, "other");
    ASSERT_TRUE(other->ReadXmlPreset(path.Text()));
    FbxDeleteFile(path.Text());
    // The default and the fallback are both true, so false can only have come from the preset.
    EXPECT_FALSE(other->GetBoolOption("Import|IncludeGrp|CameraGrp|Camera", true));
    // The writing object had true here and "secret" below. The reading object must still give its
    // own defaults, false and the empty string, and the fallbacks differ from both.
    EXPECT_FALSE(other->GetBoolOption(FbxPath("RelaxedFbxCheck").c_str(), true));
    EXPECT_STREQ(other->GetStringOption(FbxPath("Password").c_str(), "x").Text(), "");
}

}  // namespace vuvuvu::import_options_test
