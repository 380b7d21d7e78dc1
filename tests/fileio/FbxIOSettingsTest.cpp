/*
 * Checks the option tree of FbxIOSettings through its public calls: options are declared under a
 * group, then read and written by paths whose parts are joined with bars. A fixture gives each
 * test a fresh manager and one settings object built on it. Since a getter answers with the
 * caller's default when the path finds nothing, many checks pass a default that differs from the
 * expected value, so a missing option can't pass for a correct one. A small option source,
 * installed on the manager around one Create call, records when readers and writers are asked for
 * their options.
 */
#include "vuvuvu/fileio/FbxIOSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxFormatOptionSource.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOptionUiRecord.h"

namespace vuvuvu {
namespace {

// Resolves only after DeclarePassword has run in the test, because the settings object doesn't
// declare this option by itself.
constexpr char kPasswordPath[] = "Import|AdvOptGrp|FileFormat|Fbx|Password";

// Walks the whole subtree below top, at every depth, without counting top itself. Comparing two
// results shows whether a call added or removed properties.
int32_t CountBelow(const FbxPropertyRef& top) {
    int32_t count = 0;
    for (FbxPropertyRef p = top.GetFirstDescendant(); p.IsValid(); p = top.GetNextDescendant(p)) ++count;
    return count;
}

class FbxIOSettingsTest : public ::testing::Test {
protected:
    // The manager is made before the assertion, so TearDown has something to destroy even when
    // that assertion fails; gtest then skips the test body but still runs TearDown.
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        ASSERT_NE(mSettings, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    // Where the FBX reader's options go; declared here as the reader will.
    void DeclarePassword() {
        // The group has to exist first, since its handle is the parent of the option. Together the
        // names spell kPasswordPath below the root.
        const FbxPropertyRef fbx = FbxIOSettings::AddOptionGroup(
            mSettings->FindOption("Import|AdvOptGrp|FileFormat"), "Fbx", FbxKStringDataType, "FBX", {});
        FbxIOSettings::AddOption(fbx, "Password", FbxKStringDataType, "Password", FbxOptionValue::Text(""),
                                 {});
    }

    FbxObjectManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
};

TEST_F(FbxIOSettingsTest, IsARegisteredSystemObjectHoldingBothTrees) {
    EXPECT_EQ(FbxObjectManager::FindClassByName("FbxIOSettings"), FbxIOSettings::ClassId);
    EXPECT_EQ(FbxIOSettings::ClassId.Parent(), FbxObject::ClassId);
    EXPECT_TRUE(mSettings->HasObjectFlags(FbxObject::eSystem | FbxObject::eInitialized));
    // The options are properties of the settings object, so two full trees still leave the manager
    // counting one object.
    EXPECT_EQ(mManager->GetObjectCount(), 1);

    const FbxPropertyRef root = mSettings->FindOption("IOSRoot");
    EXPECT_TRUE(root.IsSameAs(mSettings->RootProperty()));
    EXPECT_TRUE(root.TestFlag(eFbxOptionGroup));
    EXPECT_TRUE(root.TestFlag(eFbxOptionHidden));

    // The defaults are the opposite of the expected answers: true against false here, false
    // against true on the next line, and -1 against 1 for the merge mode.
    EXPECT_TRUE(mSettings->GetBoolOption("Import|IncludeGrp|Animation", false));
    EXPECT_FALSE(mSettings->GetBoolOption("Export|IncludeGrp|Animation|BakeComplexAnimation", true));
    EXPECT_EQ(mSettings->GetIntOption("Import|IncludeGrp|MergeMode", -1), 1);
    EXPECT_TRUE(mSettings->FindOption("Export|AdvOptGrp|FileFormat").IsValid());

    EXPECT_EQ(mSettings->GetImportMotionRecord().direction, FbxMotionFormatRecord::eImport);
    EXPECT_EQ(mSettings->GetExportMotionRecord().direction, FbxMotionFormatRecord::eExport);
    EXPECT_EQ(mSettings->GetExportMotionRecord().settings, mSettings);
}

TEST_F(FbxIOSettingsTest, EachSettingsObjectOwnsItsOptionsAndRecords) {
    FbxIOSettings* second = FbxIOSettings::Create(mManager, "second");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->SetBoolOption("Import|IncludeGrp|Audio", false));
    EXPECT_TRUE(mSettings->GetBoolOption("Import|IncludeGrp|Audio", false));

    // Declared in one, an option does not appear in the other.
    FbxIOSettings::AddOption(mSettings->FindOption("Import|AdvOptGrp|UI"), "OwnOption", FbxBoolDataType,
                             "Own Option", FbxOptionValue::Bool(true), {});
    EXPECT_TRUE(mSettings->FindOption("Import|AdvOptGrp|UI|OwnOption").IsValid());
    EXPECT_FALSE(second->FindOption("Import|AdvOptGrp|UI|OwnOption").IsValid());

    // One going away takes nothing of the other's with it.
    const FbxPropertyRef folder = second->FindOption("Import|IncludeGrp|EmbedTexture|ExtractFolder");
    // Slot 1 is changed before the other object is destroyed, so the later read proves that this
    // very record survived, not a newly filled one. Slot 0 keeps its original label.
    FbxIOSettings::GetOptionUi(folder)->SetLabel(1, "Dossier");
    FbxObject::Destroy(mSettings);
    // The pointer would dangle from here on. TearDown is unaffected because it goes through
    // mManager alone.
    mSettings = nullptr;
    const FbxOptionUiRecord* record = FbxIOSettings::GetOptionUi(folder);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->GetLabel(0), "Extract Folder");
    EXPECT_STREQ(record->GetLabel(1), "Dossier");
    EXPECT_FALSE(second->GetBoolOption("Import|IncludeGrp|Audio", true));
}

TEST_F(FbxIOSettingsTest, PathsWithOrWithoutTheRootNameAddressTheSameOption) {
    DeclarePassword();
    mSettings->SetStringOption(kPasswordPath, "secret");
    struct Case {
        const char* path;
        const char* expected;
    };
    // An expected "default" means the lookup failed. The leading root name is optional, but a
    // trailing bar makes even an otherwise correct path miss.
    const Case cases[] = {
        {"Import|AdvOptGrp|FileFormat|Fbx|Password", "secret"},
        {"IOSRoot|Import|AdvOptGrp|FileFormat|Fbx|Password", "secret"},
        {"import|advoptgrp|fileformat|fbx|password", "default"},  // another case names nothing
        {"IOSRoot|", "default"},
        {"Import|AdvOptGrp|FileFormat|Fbx|Password|", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(mSettings->GetStringOption(c.path, "default").Text(), c.expected);
    }
    EXPECT_TRUE(mSettings->GetBoolOption("Import|IncludeGrp|Animation", false));
    // Asked twice with opposite defaults, the wrongly cased path echoes each one, which shows that
    // no stored value was read.
    EXPECT_FALSE(mSettings->GetBoolOption("IMPORT|IncludeGrp|Animation", false));
    EXPECT_TRUE(mSettings->GetBoolOption("IMPORT|IncludeGrp|Animation", true));
}

TEST_F(FbxIOSettingsTest, SettingAMissingPathAnswersFalseAndCreatesNothing) {
    // Taken before the failed writes, so a group or option created along the way would change the
    // count.
    const int32_t before = CountBelow(mSettings->RootProperty());
    EXPECT_FALSE(mSettings->SetBoolOption("Import|IncludeGrp|NoSuchOption", true));
    EXPECT_FALSE(mSettings->SetIntOption("Import|NoSuchGroup|Option", 3));
    EXPECT_FALSE(mSettings->SetDoubleOption("", 1.0));
    EXPECT_FALSE(mSettings->SetTimeOption(nullptr, FbxTimeValue(1)));
    // The result isn't examined here; the count below shows that this call created nothing either.
    mSettings->SetStringOption("Import|IncludeGrp|NoSuchOption", "x");
    EXPECT_EQ(CountBelow(mSettings->RootProperty()), before);
    EXPECT_EQ(mSettings->GetIntOption("Import|IncludeGrp|NoSuchOption", 42), 42);
}

TEST_F(FbxIOSettingsTest, TypedAccessConvertsToAndFromTheOptionsOwnType) {
    const FbxPropertyRef ui = mSettings->FindOption("Import|AdvOptGrp|UI");
    FbxIOSettings::AddOptionMinMax(ui, "Scale", FbxNumberDataType, "Scale", FbxOptionValue::Number(1.5), 0.0,
                                   8.0, {});
    FbxIOSettings::AddOption(ui, "Start", FbxTimeDataType, "Start", FbxOptionValue::Time(FbxTimeValue(0)),
                             {});

    EXPECT_DOUBLE_EQ(mSettings->GetDoubleOption("Import|AdvOptGrp|UI|Scale", 0.0), 1.5);
    // Reading as an integer drops the fraction: 1.5 gives 1, where rounding to nearest would give
    // 2.
    EXPECT_EQ(mSettings->GetIntOption("Import|AdvOptGrp|UI|Scale", 0), 1);
    // The option keeps its number type, so the integer 4 reads back as 4.0, which lies within the
    // declared range of 0 to 8.
    EXPECT_TRUE(mSettings->SetIntOption("Import|AdvOptGrp|UI|Scale", 4));
    EXPECT_DOUBLE_EQ(mSettings->GetDoubleOption("Import|AdvOptGrp|UI|Scale", 0.0), 4.0);

    const FbxTimeValue second(FbxTimeValue::kTicksPerSecond);
    EXPECT_TRUE(mSettings->SetTimeOption("Import|AdvOptGrp|UI|Start", second));
    EXPECT_EQ(mSettings->GetTimeOption("Import|AdvOptGrp|UI|Start", FbxTimeValue()).Ticks(), second.Ticks());
    // A bool option has no time to give: the default answers.
    EXPECT_EQ(mSettings->GetTimeOption("Import|IncludeGrp|Audio", FbxTimeValue(7)).Ticks(), 7);

    EXPECT_TRUE(mSettings->SetBoolOption("Import|IncludeGrp|Audio", false));
    EXPECT_FALSE(mSettings->GetBoolOption("Import|IncludeGrp|Audio", true));
    mSettings->SetStringOption("Import|IncludeGrp|EmbedTexture|ExtractFolder", "media");
    EXPECT_STREQ(mSettings->GetStringOption("Import|IncludeGrp|EmbedTexture|ExtractFolder", "").Text(),
                 "media");
}

// Stands in for the format registry: the readers' options go under "FileFormat",
// and both trees exist by the time they are asked.
class FormatOptions : public FbxFormatOptionSource {
public:
    void FillReaderIOSettings(FbxObject& object) override {
        // The cast is unchecked and relies on this source being installed only while an
        // FbxIOSettings is being created.
        auto& settings = static_cast<FbxIOSettings&>(object);
        // Looks for the export tree at the moment of the call, so the recorded text tells whether
        // both trees were already built.
        calls.push_back(settings.FindOption("Export|AdvOptGrp|FileFormat").IsValid() ? "readers after export"
                                                                                     : "readers too early");
        const FbxPropertyRef fbx = FbxIOSettings::AddOptionGroup(
            settings.FindOption("Import|AdvOptGrp|FileFormat"), "Fbx", FbxKStringDataType, "FBX", {});
        FbxIOSettings::AddOption(fbx, "Model", FbxBoolDataType, "Model", FbxOptionValue::Bool(true), {});
    }
    void FillWriterIOSettings(FbxObject&) override { calls.push_back("writers"); }
    std::vector<std::string> calls;
};

TEST_F(FbxIOSettingsTest, ReadersAndThenWritersAddTheirOptionsWhenSettingsAreMade) {
    FormatOptions formats;
    // The fixture's own settings object already exists, so it adds no entries to calls.
    mManager->SetFormatOptionSource(&formats);
    FbxIOSettings* settings = FbxIOSettings::Create(mManager, "withFormats");
    // The source is a local that dies before TearDown destroys the manager, so the manager must
    // not keep pointing to it.
    mManager->SetFormatOptionSource(nullptr);
    // Comparing the whole list checks the order and also that each of the two was asked exactly
    // once.
    EXPECT_EQ(formats.calls, (std::vector<std::string>{"readers after export", "writers"}));
    EXPECT_TRUE(settings->GetBoolOption("IOSRoot|Import|AdvOptGrp|FileFormat|Fbx|Model", false));
}

}  // namespace
}  // namespace vuvuvu
