/*
 * Checks the trees of import and export options that the object manager builds under a settings
 * object, and the helpers that declare, find and label single options. Each test gets a fresh
 * manager and a settings object named "IOSRoot", builds one or both trees or declares options by
 * hand, then reads them back by paths joined with bars. An option's state lies in two places, the
 * property and a UI record attached to it, so the tests look at both. The records are released
 * before the manager is destroyed.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxFormatOptionSource.h"
#include "vuvuvu/objects/FbxIOOptionTree.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOptionUiRecord.h"

namespace vuvuvu {
namespace {

// Short names keep each row of the expected trees on one line.
constexpr uint32_t G = eFbxOptionGroup;
constexpr uint32_t H = eFbxOptionHidden;
constexpr uint32_t NS = eFbxOptionNotSaved;
constexpr uint32_t D = eFbxOptionDisabled;
constexpr uint32_t BG = eFbxOptionBoolGroup;
constexpr uint32_t UX = eFbxOptionUiX;
constexpr uint32_t P = eFbxOptionUiP;
constexpr uint32_t R = eFbxOptionRootGroup;
// Only these bits are compared; a property may carry other flags without failing a test.
constexpr uint32_t kOptionFlags = G | H | NS | D | BG | UX | P | R;

// One expected option. The path starts below the settings root, and the label is expected both on
// the property and in its UI record.
struct ExpectedRow {
    const char* path;
    const char* dataType;
    const char* label;
    uint32_t flags;  // exactly these of the option flags
};

// Every group and option of both trees, in tree order within each group.
const ExpectedRow kImportTree[] = {
    {"Import", "KString", "Import", G | R},
    {"Import|FirstTimeRunNotice", "KString", "Welcome!", G | NS | UX},
    {"Import|FirstTimeRunNotice|FirstTimeRunNotice", "Warning", "FirstTimeRunNotice", 0},
    {"Import|PlugInGrp", "KString", "Plugin Information", G | H},
    {"Import|PresetsGrp", "KString", "Presets", G | P},
    {"Import|PresetsGrp|Presets", "Presets", "Current Preset", 0},
    {"Import|StatisticsGrp", "KString", "Statistics", G | UX},
    {"Import|StatisticsGrp|Statistics", "Statistics", "Statistics", 0},
    {"Import|IncludeGrp", "KString", "Include", G | UX},
    {"Import|IncludeGrp|MergeMode", "Enum", "File content", 0},
    {"Import|IncludeGrp|MergeModeDescription", "TextLine", "MergeModeDescription", NS},
    {"Import|IncludeGrp|OneClickMerge", "Bool", "One Click Merge", H | NS},
    {"Import|IncludeGrp|OneClickMergeTexture", "Bool", "One Click Merge for Texture only", H | NS},
    {"Import|IncludeGrp|Geometry", "KString", "Geometry", G},
    {"Import|IncludeGrp|Animation", "Bool", "Animation", BG},
    {"Import|IncludeGrp|Animation|ExtraGrp", "KString", "Extra Options", G},
    {"Import|IncludeGrp|CameraGrp", "KString", "Cameras", G},
    {"Import|IncludeGrp|LightGrp", "KString", "Lights", G},
    {"Import|IncludeGrp|Audio", "Bool", "Audio", BG},
    {"Import|IncludeGrp|EmbedTexture", "KString", "Embed Media", G | H | NS},
    {"Import|IncludeGrp|EmbedTexture|ExtractFolder", "KString", "Extract Folder", 0},
    {"Import|IncludeGrp|Animation|Deformation", "Bool", "Deformations", BG},
    {"Import|AdvOptGrp", "KString", "Advanced Options", G},
    {"Import|ExtentionsKit", "KString", "Extensions Kit", G | H},
    {"Import|ExtentionsKit|ExtentionsKitWarning", "Warning", "Extensions Kit Warning", 0},
    {"Import|AdvOptGrp|UnitsGrp", "KString", "Units", G},
    {"Import|AdvOptGrp|AxisConvGrp", "KString", "Axis Conversion", G | H | NS},
    {"Import|AdvOptGrp|UI", "KString", "UI", G},
    {"Import|AdvOptGrp|Cache", "KString", "Cache", G | H | NS},
    {"Import|AdvOptGrp|FileFormat", "KString", "File Format", G | H | NS},
};

// Not a copy of the import rows: here StatisticsGrp is hidden, AxisConvGrp is visible and saved,
// the embedding group is called EmbedTextureGrp and has no ExtractFolder, and Animation gains
// BakeComplexAnimation.
const ExpectedRow kExportTree[] = {
    {"Export", "KString", "Export", G | R},
    {"Export|FirstTimeRunNotice", "KString", "Welcome!", G | NS | UX},
    {"Export|FirstTimeRunNotice|FirstTimeRunNotice", "Warning", "FirstTimeRunNotice", 0},
    {"Export|PlugInGrp", "KString", "Plugin Information", G | H},
    {"Export|PresetsGrp", "KString", "Presets", G | P},
    {"Export|PresetsGrp|Presets", "Presets", "Current Preset", 0},
    {"Export|StatisticsGrp", "KString", "Statistics", G | UX | H},
    {"Export|StatisticsGrp|Statistics", "Statistics", "Statistics", 0},
    {"Export|IncludeGrp", "KString", "Include", G | UX},
    {"Export|IncludeGrp|Geometry", "KString", "Geometry", G},
    {"Export|IncludeGrp|Animation", "Bool", "Animation", BG},
    {"Export|IncludeGrp|Animation|ExtraGrp", "KString", "Extra Options", G},
    {"Export|IncludeGrp|CameraGrp", "KString", "Cameras", G},
    {"Export|IncludeGrp|LightGrp", "KString", "Lights", G},
    {"Export|IncludeGrp|Audio", "Bool", "Audio", BG},
    {"Export|IncludeGrp|EmbedTextureGrp", "KString", "Embed Media", G},
    {"Export|IncludeGrp|Animation|BakeComplexAnimation", "Bool", "Bake Animation", BG},
    {"Export|AdvOptGrp", "KString", "Advanced Options", G},
    {"Export|ExtentionsKit", "KString", "Extensions Kit", G | H},
    {"Export|ExtentionsKit|ExtentionsKitWarning", "Warning", "Extensions Kit Warning", 0},
    {"Export|AdvOptGrp|UnitsGrp", "KString", "Units", G},
    {"Export|AdvOptGrp|AxisConvGrp", "KString", "Axis Conversion", G},
    {"Export|AdvOptGrp|UI", "KString", "UI", G},
    {"Export|IncludeGrp|Animation|Deformation", "Bool", "Deformations", BG},
    {"Export|AdvOptGrp|Cache", "KString", "Cache", G | H | NS},
    {"Export|AdvOptGrp|FileFormat", "KString", "File Format", G | H | NS},
};

// Collects direct children only, in sibling order, so comparing the result checks order as well as
// content.
std::vector<std::string> ChildNames(const FbxPropertyRef& parent) {
    std::vector<std::string> names;
    for (FbxPropertyRef child = parent.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
        names.push_back(child.GetNameText());
    }
    return names;
}

// Counts descendants at every depth but not top itself. The walk asks top for each next step,
// which keeps it inside that subtree.
int32_t CountBelow(const FbxPropertyRef& top) {
    int32_t count = 0;
    for (FbxPropertyRef p = top.GetFirstDescendant(); p.IsValid(); p = top.GetNextDescendant(p)) ++count;
    return count;
}

class FbxIOOptionTreesTest : public ::testing::Test {
protected:
    // The object's name matters: the path tests use "IOSRoot" as an optional first part, and the
    // format source test expects it in the recorded calls.
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mSettings = FbxObject::Create(mManager, "IOSRoot");
    }
    // Releasing the records starts from the root property of mSettings, so it has to come before
    // the manager that mSettings was created with is destroyed.
    void TearDown() override {
        FbxIOOptionTree::ReleaseOptionUis(mSettings->RootProperty());
        mManager->Destroy();
    }

    FbxPropertyRef Find(const char* path) const { return FbxIOOptionTree::FindOption(*mSettings, path); }

    // Compares a built tree with its rows in both directions: each row must exist as described,
    // and the tree must hold no option without a row. A failed ASSERT leaves only this helper,
    // skipping the remaining rows and the final count, while the calling test goes on.
    void ExpectTree(std::span<const ExpectedRow> rows, const char* side) {
        for (const ExpectedRow& row : rows) {
            SCOPED_TRACE(row.path);
            const FbxPropertyRef option = Find(row.path);
            ASSERT_TRUE(option.IsValid());
            EXPECT_STREQ(option.GetDataType().GetNameText(), row.dataType);
            EXPECT_STREQ(option.GetLabel(false).Text(), row.label);
            // Exact within the mask: a missing flag fails, and so does an extra one.
            EXPECT_EQ(option.GetFlags() & kOptionFlags, row.flags);
            const FbxOptionUiRecord* record = FbxIOOptionTree::GetOptionUi(option);
            ASSERT_NE(record, nullptr);
            // Slot 0 of the record repeats the property's label.
            EXPECT_STREQ(record->GetLabel(0), row.label);
        }
        // Nothing beyond the rows.
        EXPECT_EQ(CountBelow(Find(side)) + 1, int32_t(rows.size()));
    }

    FbxObjectManager* mManager = nullptr;
    FbxObject* mSettings = nullptr;
};

TEST_F(FbxIOOptionTreesTest, BuildsBothTreesWithTheirTypesLabelsAndFlags) {
    // Both trees go into the same settings object, import first; the last check of this test
    // expects the root's children in that order.
    mManager->BuildIOSettingsTrees(*mSettings, FbxIOSide::eImport);
    mManager->BuildIOSettingsTrees(*mSettings, FbxIOSide::eExport);
    ExpectTree(kImportTree, "Import");
    ExpectTree(kExportTree, "Export");
    EXPECT_EQ(ChildNames(mSettings->RootProperty()), (std::vector<std::string>{"Import", "Export"}));
}

TEST_F(FbxIOOptionTreesTest, SiblingsComeInTheOrderTheyWereDeclared) {
    mManager->BuildIOSettingsTrees(*mSettings, FbxIOSide::eImport);
    mManager->BuildIOSettingsTrees(*mSettings, FbxIOSide::eExport);
    EXPECT_EQ(ChildNames(Find("Import")),
              (std::vector<std::string>{"FirstTimeRunNotice", "PlugInGrp", "PresetsGrp", "StatisticsGrp",
                                        "IncludeGrp", "AdvOptGrp", "ExtentionsKit"}));
    EXPECT_EQ(ChildNames(Find("Import|AdvOptGrp")),
              (std::vector<std::string>{"UnitsGrp", "AxisConvGrp", "UI", "Cache", "FileFormat"}));
    // The rows above list these three apart from each other, so their order as siblings is pinned
    // down here.
    EXPECT_EQ(ChildNames(Find("Export|IncludeGrp|Animation")),
              (std::vector<std::string>{"ExtraGrp", "BakeComplexAnimation", "Deformation"}));
    EXPECT_EQ(ChildNames(Find("Export|IncludeGrp")),
              (std::vector<std::string>{"Geometry", "Animation", "CameraGrp", "LightGrp", "Audio",
                                        "EmbedTextureGrp"}));
}

TEST_F(FbxIOOptionTreesTest, OptionsHoldTheirDefaults) {
    mManager->BuildIOSettingsTrees(*mSettings, FbxIOSide::eImport);
    mManager->BuildIOSettingsTrees(*mSettings, FbxIOSide::eExport);
    // One variable serves both reads. It starts false and must become true, then must return to
    // false, so a read that wrote nothing would be noticed each time.
    bool flag = false;
    ASSERT_TRUE(Find("Import|IncludeGrp|Animation").GetValueTyped(&flag, FbxValueType::Bool));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(
        Find("Export|IncludeGrp|Animation|BakeComplexAnimation").GetValueTyped(&flag, FbxValueType::Bool));
    EXPECT_FALSE(flag);

    const FbxPropertyRef mergeMode = Find("Import|IncludeGrp|MergeMode");
    // Starts at -1, which is no item index, so the 1 must come from the option. It selects the
    // second item, "Add and update animation".
    int32_t selected = -1;
    ASSERT_TRUE(mergeMode.GetValueTyped(&selected, FbxValueType::Enum));
    EXPECT_EQ(selected, 1);
    ASSERT_EQ(mergeMode.GetEnumCount(), 3);
    EXPECT_STREQ(mergeMode.GetEnumItem(0), "Add");
    EXPECT_STREQ(mergeMode.GetEnumItem(1), "Add and update animation");
    EXPECT_STREQ(mergeMode.GetEnumItem(2), "Update animation");

    EXPECT_STREQ(Find("Import|FirstTimeRunNotice|FirstTimeRunNotice").GetStringValue().Text(),
                 "*** Welcome! ***");
    EXPECT_STREQ(Find("Import|IncludeGrp|MergeModeDescription").GetStringValue().Text(), "---");
    EXPECT_STREQ(Find("Export|ExtentionsKit|ExtentionsKitWarning").GetStringValue().Text(),
                 "Add your custom properties here.");

    const FbxOptionUiRecord* record =
        FbxIOOptionTree::GetOptionUi(Find("Import|IncludeGrp|EmbedTexture|ExtractFolder"));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->GetLabelCount(), FbxOptionUiRecord::kLabelCount);
    EXPECT_STREQ(record->GetLabel(0), "Extract Folder");
    // The slots after the first exist but are empty, whereas the index just past the last slot
    // gives null; callers can tell an unset label from a bad index.
    for (int32_t i = 1; i < FbxOptionUiRecord::kLabelCount; ++i) EXPECT_STREQ(record->GetLabel(i), "");
    EXPECT_EQ(record->GetLabel(FbxOptionUiRecord::kLabelCount), nullptr);
}

TEST_F(FbxIOOptionTreesTest, ASecondBuildReusesTheOptionsAndRenewsTheirRecords) {
    mManager->BuildIOSettingsTrees(*mSettings, FbxIOSide::eImport);
    const FbxPropertyRef audio = Find("Import|IncludeGrp|Audio");
    // Changes the value away from its default of true and, below, sets a second label, so that the
    // second build has something to overwrite in both places.
    const bool off = false;
    ASSERT_TRUE(audio.SetValueTyped(&off, FbxValueType::Bool, true));
    FbxIOOptionTree::GetOptionUi(audio)->SetLabel(1, "Ton");
    const int32_t before = CountBelow(Find("Import"));

    mManager->BuildIOSettingsTrees(*mSettings, FbxIOSide::eImport);
    EXPECT_EQ(CountBelow(Find("Import")), before);
    // The reference taken before the second build still denotes the same property, which is why
    // audio can be read again below.
    EXPECT_TRUE(Find("Import|IncludeGrp|Audio").IsSameAs(audio));
    // The default is given again; the record is a fresh one.
    bool value = false;
    ASSERT_TRUE(audio.GetValueTyped(&value, FbxValueType::Bool));
    EXPECT_TRUE(value);
    EXPECT_STREQ(FbxIOOptionTree::GetOptionUi(audio)->GetLabel(1), "");
    // Still 3 and not 6: building again does not append the enum items a second time.
    EXPECT_EQ(Find("Import|IncludeGrp|MergeMode").GetEnumCount(), 3);
}

TEST_F(FbxIOOptionTreesTest, PathsFindOptionsBelowTheRootWithOrWithoutItsName) {
    mManager->BuildIOSettingsTrees(*mSettings, FbxIOSide::eImport);
    const FbxPropertyRef unitsGroup = Find("Import|AdvOptGrp|UnitsGrp");
    ASSERT_TRUE(unitsGroup.IsValid());
    struct Case {
        const char* path;
        bool found;
    };
    // The root's name may lead the path but must match in case. Both spellings that succeed have
    // to reach the very same property, not just some valid one.
    const Case cases[] = {
        {"IOSRoot|Import|AdvOptGrp|UnitsGrp", true},
        {"Import|AdvOptGrp|UnitsGrp", true},
        {"import|advoptgrp|unitsgrp", false},  // names compare exactly
        {"IOSROOT|Import|AdvOptGrp|UnitsGrp", false},
        {"IOSRoot|", false},                    // eight characters: looked up as it is
        {"Import|AdvOptGrp|UnitsGrp|", false},  // an empty last name
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FbxPropertyRef found = Find(c.path);
        EXPECT_EQ(found.IsValid(), c.found);
        if (c.found) {
            EXPECT_TRUE(found.IsSameAs(unitsGroup));
        }
    }
    // The bare root name answers the root property itself, unlike the empty path above, which
    // finds nothing.
    EXPECT_TRUE(Find("IOSRoot").IsSameAs(mSettings->RootProperty()));
    EXPECT_FALSE(FbxIOOptionTree::FindOption(*mSettings, nullptr).IsValid());
}

TEST_F(FbxIOOptionTreesTest, DeclaresOptionsWithValuesLimitsAndSwitches) {
    const FbxPropertyRef group = FbxIOOptionTree::AddRootGroup(*mSettings, "Test", FbxKStringDataType, "");
    // A root group declared this way lacks the root group flag that the "Import" and "Export"
    // groups carry.
    EXPECT_EQ(group.GetFlags() & kOptionFlags, G);
    EXPECT_STREQ(FbxIOOptionTree::GetOptionUi(group)->GetLabel(0), "Test");  // no label: the name

    // A value of another type is stored converted to the option's own.
    const FbxPropertyRef scale =
        FbxIOOptionTree::AddOptionMinMax(group, "Scale", FbxNumberDataType, "Scale",
                                         FbxOptionValue::Integer(3), 0.5, 10.0, {.enabled = false});
    // The default was given as the integer 3 and reads back as the double 3.0, inside the limits
    // 0.5 to 10.
    EXPECT_DOUBLE_EQ(scale.GetDouble(), 3.0);
    EXPECT_DOUBLE_EQ(scale.GetLimitLow(), 0.5);
    EXPECT_DOUBLE_EQ(scale.GetLimitHigh(), 10.0);
    // Switches left out of the braces count as on, so enabled = false sets the disabled flag and
    // nothing else.
    EXPECT_EQ(scale.GetFlags() & kOptionFlags, D);

    // Limits are passed by address so that either can be left out: a null pointer means no limit
    // on that side, not a limit of zero.
    const double low = -1.0;
    const FbxPropertyRef lowOnly = FbxIOOptionTree::AddRangedOption(
        group, "Low", FbxIntegerDataType, "Low", {}, &low, nullptr, {.shown = false, .saved = false});
    EXPECT_TRUE(lowOnly.HasLimitLow());
    EXPECT_FALSE(lowOnly.HasLimitHigh());
    EXPECT_EQ(lowOnly.GetFlags() & kOptionFlags, H | NS);

    // Declaring again with the switches on clears what they had set.
    FbxIOOptionTree::AddOption(group, "Low", FbxIntegerDataType, "Low", {}, {});
    // lowOnly was taken before the second declaration and still shows its effect, so the name
    // "Low" was reused rather than added twice.
    EXPECT_EQ(lowOnly.GetFlags() & kOptionFlags, 0u);

    // Under an invalid parent nothing is made.
    EXPECT_FALSE(FbxIOOptionTree::AddOption(FbxPropertyRef(), "X", FbxBoolDataType, "X", {}, {}).IsValid());
    EXPECT_FALSE(
        FbxIOOptionTree::AddOptionGroup(FbxPropertyRef(), "X", FbxKStringDataType, "X", {}).IsValid());
    // Attaching to an invalid property must be harmless, and asking for its record gives null.
    FbxIOOptionTree::AttachOptionUi(FbxPropertyRef());
    EXPECT_EQ(FbxIOOptionTree::GetOptionUi(FbxPropertyRef()), nullptr);
}

// Stands in for the format registry and adds no options. It notes each call with the name of the
// settings it received, so a test can check which side was asked, in what order and for which
// object.
class CountingOptionSource : public FbxFormatOptionSource {
public:
    void FillReaderIOSettings(FbxObject& settings) override {
        calls.push_back(std::string("readers ") + settings.GetName());
    }
    void FillWriterIOSettings(FbxObject& settings) override {
        calls.push_back(std::string("writers ") + settings.GetName());
    }
    std::vector<std::string> calls;
};

TEST_F(FbxIOOptionTreesTest, ReaderAndWriterOptionsComeFromTheFormatRegistryWhenThereIsOne) {
    // No registry yet: nothing happens.
    mManager->AddReaderOptions(*mSettings);
    mManager->AddWriterOptions(*mSettings);
    // Without a source both calls leave the settings empty instead of failing.
    EXPECT_EQ(CountBelow(mSettings->RootProperty()), 0);

    CountingOptionSource source;
    // The manager is handed the address of a local object, so the source must outlive its
    // registration.
    mManager->SetFormatOptionSource(&source);
    mManager->AddReaderOptions(*mSettings);
    mManager->AddWriterOptions(*mSettings);
    // One entry per call shows that the reader request reaches only the reader side and the writer
    // request only the writer side.
    EXPECT_EQ(source.calls, (std::vector<std::string>{"readers IOSRoot", "writers IOSRoot"}));
    // Takes the source out again before it goes out of scope; TearDown still uses the manager
    // after that and would otherwise run with a dangling pointer in it.
    mManager->SetFormatOptionSource(nullptr);
}

}  // namespace
}  // namespace vuvuvu
