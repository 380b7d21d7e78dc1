/*
 * Writes settings to XML presets, reads them back, and checks both directions as well as the
 * limits on what is accepted. Every test gets its own manager, temporary folder and settings
 * object with a few options of known type declared on it. Tests of writing parse the result with
 * libxml into a map from element path to attributes, so they do not depend on the reader under
 * test; tests of reading write XML by hand and then query the options. A second settings object
 * needs the same options declared before it reads a preset. Tests that expect error messages add a
 * receiver to the manager's emitter and take it off again before it goes out of scope.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/base/xml/FbxXmlValueCases.h"
#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/base/logs/FbxLogMessage.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOptionUiRecord.h"

namespace vuvuvu {
namespace {

using testing_support::TempFolder;

// Option paths leave out the root, while the element paths of a written preset begin with it: the
// same group is "IOSRoot|Import|AdvOptGrp|UI" there.
constexpr char kUi[] = "Import|AdvOptGrp|UI";

// Options of every value type a preset carries, below a group that is saved.
void DeclareTestOptions(FbxIOSettings& settings) {
    const FbxPropertyRef ui = settings.FindOption(kUi);
    FbxIOSettings::AddOptionMinMax(ui, "Count", FbxIntegerDataType, "Count", FbxOptionValue::Integer(5), 0.9,
                                   10.7, {});
    FbxIOSettings::AddOptionMinMax(ui, "Scale", FbxNumberDataType, "Scale", FbxOptionValue::Number(1.5), -2.5,
                                   2.5, {});
    FbxIOSettings::AddOption(ui, "Start", FbxTimeDataType, "Start", FbxOptionValue::Time(FbxTimeValue(0)),
                             {});
    // The label is empty on purpose, for the check of what is written in its place.
    FbxIOSettings::AddOption(ui, "Name", FbxKStringDataType, "", FbxOptionValue::Text("plain"), {});
    // An enum option holds the index of its item, so 0 selects "Low" and 1 selects "High" once the
    // two items are added.
    const FbxPropertyRef choice =
        FbxIOSettings::AddOption(ui, "Choice", FbxEnumDataType, "Choice", FbxOptionValue::Integer(0), {});
    choice.AddEnumItem("Low");
    choice.AddEnumItem("High");
    // Saved as far as its flags go; never written all the same.
    const FbxPropertyRef password = FbxIOSettings::AddOption(ui, "Password", FbxKStringDataType, "Password",
                                                             FbxOptionValue::Text(""), {});
    // The hint lies below the password option, so leaving out the password has to leave out its
    // whole subtree.
    FbxIOSettings::AddOption(password, "Hint", FbxKStringDataType, "Hint", FbxOptionValue::Text("first pet"),
                             {});
}

// Reads in binary mode so the bytes stay as written. A file that cannot be opened gives an empty
// string, so a caller that searches for the absence of a text must first make sure the file was
// written.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A written preset as a map from element path ("IOSRoot|Import|...") to its attributes.
using Attributes = std::map<std::string, std::string>;
using PresetElements = std::map<std::string, Attributes>;

// Goes through the siblings in a loop and through the children by recursion, so an element's path
// is its parent's path plus its own name. Two elements with the same path would share one map
// entry, with the later attributes replacing equal ones.
void Collect(xmlNode* node, const std::string& parentPath, PresetElements& out) {
    for (; node; node = node->next) {
        // Text, such as the line breaks between elements, and comments are nodes too and have no
        // place in the map.
        if (node->type != XML_ELEMENT_NODE) continue;
        // The root has no parent path and so gets no leading separator.
        const std::string path = parentPath.empty()
                                     ? std::string(reinterpret_cast<const char*>(node->name))
                                     : parentPath + "|" + reinterpret_cast<const char*>(node->name);
        Attributes& attributes = out[path];
        for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            // The string is allocated by libxml and can be null for an attribute with no content.
            // It is copied into the map as a std::string before it is freed.
            xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
            attributes[reinterpret_cast<const char*>(attribute->name)] =
                value ? reinterpret_cast<char*>(value) : "";
            xmlFree(value);
        }
        Collect(node->children, path, out);
    }
}

// Answers with an empty map when the file cannot be parsed, so a test has to look for an element
// it expects before it trusts that another is absent.
PresetElements ParsePreset(const std::string& path) {
    PresetElements elements;
    // XML_PARSE_NONET keeps libxml from using the network while it parses.
    xmlDoc* document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (!document) return elements;
    Collect(xmlDocGetRootElement(document), "", elements);
    xmlFreeDoc(document);
    return elements;
}

// Holds one manager and one settings object for each test, with the test options already declared.
// The settings object is created in the manager and goes away with it, so TearDown destroys just
// the manager.
class FbxIOSettingsPresetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        DeclareTestOptions(*mSettings);
    }
    void TearDown() override { mManager->Destroy(); }

    // Reads a preset written from the text.
    bool ReadPreset(const std::string& xml) {
        // Every call writes the same file anew, so a test can read several presets one after the
        // other into the same settings object.
        mFolder.Write("preset.xml", xml);
        return mSettings->ReadXmlPreset(mFolder.File("preset.xml").c_str());
    }

    // Returns a new string each time. Its c_str() is good until the end of the full expression,
    // which covers the call it is passed to but would not cover a stored pointer.
    std::string UiPath(const char* name) const { return std::string(kUi) + "|" + name; }

    FbxObjectManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
    TempFolder mFolder;
};

// The values of the test options differ from what they were declared with, 7 instead of 5 for
// Count and -0.25 instead of 1.5 for Scale, so an option that was not read back shows. The second
// object has another name and its own options, so nothing can come from the first one except
// through the file.
TEST_F(FbxIOSettingsPresetsTest, WrittenValuesComeBackInAnotherSettingsObject) {
    ASSERT_TRUE(mSettings->SetBoolOption("Import|IncludeGrp|Audio", false));
    ASSERT_TRUE(mSettings->SetIntOption(UiPath("Count").c_str(), 7));
    ASSERT_TRUE(mSettings->SetDoubleOption(UiPath("Scale").c_str(), -0.25));
    const FbxTimeValue twoSeconds(2 * FbxTimeValue::kTicksPerSecond);
    ASSERT_TRUE(mSettings->SetTimeOption(UiPath("Start").c_str(), twoSeconds));
    // The characters <, > and & and the double quotes have a meaning in XML and must be escaped in
    // the attribute for the text to come back unchanged.
    mSettings->SetStringOption(UiPath("Name").c_str(), "a <quoted> & \"odd\" name");
    ASSERT_TRUE(mSettings->SetIntOption(UiPath("Choice").c_str(), 1));
    ASSERT_TRUE(mSettings->SetIntOption("Import|IncludeGrp|MergeMode", 2));
    ASSERT_TRUE(mSettings->SetBoolOption("Export|IncludeGrp|Animation|BakeComplexAnimation", true));
    // The root is written under the name reading knows, whatever the object is called.
    mSettings->SetName("My Settings");
    const std::string file = mFolder.File("round.xml");
    ASSERT_TRUE(mSettings->WriteXmlPreset(file.c_str()));

    FbxIOSettings* other = FbxIOSettings::Create(mManager, "Other Settings");
    DeclareTestOptions(*other);
    ASSERT_TRUE(other->ReadXmlPreset(file.c_str()));
    // The fallback given to each getter differs from the value expected, so an option that is
    // missing fails as surely as one that is wrong.
    EXPECT_FALSE(other->GetBoolOption("Import|IncludeGrp|Audio", true));
    EXPECT_EQ(other->GetIntOption(UiPath("Count").c_str(), 0), 7);
    EXPECT_DOUBLE_EQ(other->GetDoubleOption(UiPath("Scale").c_str(), 0.0), -0.25);
    EXPECT_EQ(other->GetTimeOption(UiPath("Start").c_str(), FbxTimeValue()).Ticks(), twoSeconds.Ticks());
    EXPECT_STREQ(other->GetStringOption(UiPath("Name").c_str(), "").Text(), "a <quoted> & \"odd\" name");
    EXPECT_EQ(other->GetIntOption(UiPath("Choice").c_str(), 0), 1);
    EXPECT_EQ(other->GetIntOption("Import|IncludeGrp|MergeMode", 0), 2);
    EXPECT_TRUE(other->GetBoolOption("Export|IncludeGrp|Animation|BakeComplexAnimation", false));
    // The preset lists both items again. They match the ones already held, so the count stays at 2
    // and does not become 4.
    EXPECT_EQ(other->FindOption(UiPath("Choice").c_str()).GetEnumCount(), 2);
}

// Compares the complete attribute map of each chosen element, so an attribute too many fails as
// well as one missing or wrong.
TEST_F(FbxIOSettingsPresetsTest, WritesEachOptionsFlagsLabelTypeAndValue) {
    const std::string file = mFolder.File("written.xml");
    ASSERT_TRUE(mSettings->WriteXmlPreset(file.c_str()));
    const PresetElements elements = ParsePreset(file);
    ASSERT_FALSE(elements.empty());
    struct Case {
        const char* path;
        Attributes attributes;
    };
    // A group has UIG at 1 and neither a type nor a value, while an option has a "dt". The
    // attributes also depend on the type: the Bool option alone adds UIBG and UIX, the enum adds
    // its items and the selected text, and the Presets and Statistics types are written without a
    // "v".
    const Case cases[] = {
        {"IOSRoot",
         {{"UIH", "1"}, {"UID", "0"}, {"UIG", "1"}, {"UIX", "0"}, {"UIP", "0"}, {"lbENU", "IOSRoot"}}},
        {"IOSRoot|Import|PresetsGrp",
         {{"UIH", "0"}, {"UID", "0"}, {"UIG", "1"}, {"UIX", "0"}, {"UIP", "1"}, {"lbENU", "Presets"}}},
        {"IOSRoot|Import|PresetsGrp|Presets",
         {{"UIH", "0"}, {"UID", "0"}, {"UIG", "0"}, {"lbENU", "Current Preset"}, {"dt", "Presets"}}},
        {"IOSRoot|Import|IncludeGrp|Audio",
         {{"UIH", "0"},
          {"UID", "0"},
          {"UIG", "0"},
          {"UIBG", "1"},
          {"UIX", "0"},
          {"lbENU", "Audio"},
          {"dt", "Bool"},
          {"v", "1"}}},
        {"IOSRoot|Import|IncludeGrp|MergeMode",
         {{"UIH", "0"},
          {"UID", "0"},
          {"UIG", "0"},
          {"lbENU", "File content"},
          {"dt", "Enum"},
          {"enumSelected", "Add and update animation"},
          {"v", "1"},
          {"enumItem_0", "Add"},
          {"enumItem_1", "Add and update animation"},
          {"enumItem_2", "Update animation"}}},
        // The limits 0.9 and 10.7 of an int32 option are written truncated.
        {"IOSRoot|Import|AdvOptGrp|UI|Count",
         {{"UIH", "0"},
          {"UID", "0"},
          {"UIG", "0"},
          {"lbENU", "Count"},
          {"dt", "Integer"},
          {"v", "5"},
          {"min", "0"},
          {"max", "10"}}},
        {"IOSRoot|Import|AdvOptGrp|UI|Scale",
         {{"UIH", "0"},
          {"UID", "0"},
          {"UIG", "0"},
          {"lbENU", "Scale"},
          {"dt", "Number"},
          {"v", "1.5"},
          {"min", "-2.5"},
          {"max", "2.5"}}},
        {"IOSRoot|Import|AdvOptGrp|UI|Start",
         {{"UIH", "0"},
          {"UID", "0"},
          {"UIG", "0"},
          {"lbENU", "Start"},
          {"dt", "Time"},
          {"v", "000:00:00:00"}}},
        // No label: the name stands in.
        {"IOSRoot|Import|AdvOptGrp|UI|Name",
         {{"UIH", "0"}, {"UID", "0"}, {"UIG", "0"}, {"lbENU", "Name"}, {"dt", "KString"}, {"v", "plain"}}},
        {"IOSRoot|Export|StatisticsGrp|Statistics",
         {{"UIH", "0"}, {"UID", "0"}, {"UIG", "0"}, {"lbENU", "Statistics"}, {"dt", "Statistics"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto found = elements.find(c.path);
        // The iterator is used on the next line, so a missing element has to end the test here.
        ASSERT_NE(found, elements.end());
        EXPECT_EQ(found->second, c.attributes);
    }
}

// Some options are kept out by their flags or by those of a group above them, and the password by
// a rule of its own. The parsed elements show that the entries are missing, and the search of the
// raw text shows that the secret did not end up elsewhere in the file.
TEST_F(FbxIOSettingsPresetsTest, LeavesOutWhatIsNotSavedAndEveryPassword) {
    mSettings->SetStringOption(UiPath("Password").c_str(), "hunter2");
    const std::string file = mFolder.File("secret.xml");
    ASSERT_TRUE(mSettings->WriteXmlPreset(file.c_str()));
    const PresetElements elements = ParsePreset(file);
    // Proves that the file was parsed and reaches this group; on an empty map every check for
    // absence would pass.
    ASSERT_TRUE(elements.count("IOSRoot|Import|AdvOptGrp|UI"));
    const char* absent[] = {
        "IOSRoot|Import|FirstTimeRunNotice",
        "IOSRoot|Import|FirstTimeRunNotice|FirstTimeRunNotice",  // below a group that is not saved
        "IOSRoot|Import|IncludeGrp|OneClickMerge",
        "IOSRoot|Import|AdvOptGrp|AxisConvGrp",
        "IOSRoot|Import|AdvOptGrp|FileFormat",
        "IOSRoot|Import|AdvOptGrp|UI|Password",
        "IOSRoot|Import|AdvOptGrp|UI|Password|Hint",
    };
    for (const char* path : absent) EXPECT_EQ(elements.count(path), 0u) << path;
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.find("first pet"), std::string::npos);
}

// An XML name cannot contain a space, so writing this option as an element would make the whole
// preset unreadable. It is left out, and the other options must survive.
TEST_F(FbxIOSettingsPresetsTest, AnOptionWhoseNameIsNoElementNameStaysOutAndTheRestReadsBack) {
    const FbxPropertyRef ui = mSettings->FindOption(kUi);
    FbxIOSettings::AddOption(ui, "COLLAPSE EXTERNALS", FbxBoolDataType, "Collapse Externals",
                             FbxOptionValue::Bool(true), {});
    ASSERT_TRUE(mSettings->SetIntOption(UiPath("Count").c_str(), 9));
    const std::string file = mFolder.File("names.xml");
    ASSERT_TRUE(mSettings->WriteXmlPreset(file.c_str()));
    // The value is changed from 9 to 1 after writing, so that finding 9 again can only come from
    // reading the file.
    ASSERT_TRUE(mSettings->SetIntOption(UiPath("Count").c_str(), 1));
    ASSERT_TRUE(mSettings->ReadXmlPreset(file.c_str()));
    EXPECT_EQ(mSettings->GetIntOption(UiPath("Count").c_str(), 0), 9);
    EXPECT_EQ(ReadFile(file).find("COLLAPSE"), std::string::npos);
}

TEST_F(FbxIOSettingsPresetsTest, EnumItemsAreReadByIndexUpToTheFirstGap) {
    // Attribute order does not matter; "enumItem_04" and "enumItem_5x" name no index;
    // the missing index 4 ends the list, so index 5 is never read.
    ASSERT_TRUE(ReadPreset(R"(<?xml version="1.0"?>
<IOSRoot><Import><IncludeGrp>
  <MergeMode dt="Enum" v="0" enumItem_5="Late" enumItem_3="Third" enumItem_04="Zero four" enumItem_5x="Suffix"
             enumItem_0="add" enumItem_1="ADD AND UPDATE ANIMATION" enumItem_2="Update animation"/>
</IncludeGrp></Import></IOSRoot>)"));
    const FbxPropertyRef mergeMode = mSettings->FindOption("Import|IncludeGrp|MergeMode");
    // The option starts with three items. Indexes 0 to 2 repeat them, two in another letter case,
    // and index 3 adds "Third", which makes 4.
    ASSERT_EQ(mergeMode.GetEnumCount(), 4);
    EXPECT_STREQ(mergeMode.GetEnumItem(3), "Third");

    // A long list costs one walk: each new item is appended once, repeats in any case are not.
    std::string many = R"(<?xml version="1.0"?><IOSRoot><Import><IncludeGrp><MergeMode dt="Enum" v="0")";
    constexpr int kItems = 998;  // with "dt" and "v", as many attributes as an element may have
    // Every text comes twice, first in small and then in capital letters: index 0 gives "item 0",
    // index 1 "ITEM 0", index 2 "item 1". Half of the 998 are therefore repeats.
    for (int i = 0; i < kItems; ++i) {
        many += " enumItem_" + std::to_string(i) + "=\"" + (i % 2 ? "ITEM " : "item ") +
                std::to_string(i / 2) + "\"";
    }
    many += "/></IncludeGrp></Import></IOSRoot>";
    ASSERT_TRUE(ReadPreset(many));
    // 998 / 2 = 499 new items come after the 4 already held, 503 in all, and the first of them has
    // index 4.
    EXPECT_EQ(mergeMode.GetEnumCount(), 4 + kItems / 2);
    EXPECT_STREQ(mergeMode.GetEnumItem(4), "item 0");
}

// One preset covers many rules of reading. It contains a group the settings do not have, whose
// Count of 99 must have no effect, as well as missing types, a number that is too large and a text
// that is no time. None of these makes the read fail, and the options beside them are still
// applied.
TEST_F(FbxIOSettingsPresetsTest, ReadingAppliesFlagsLabelsAndValuesByTheGivenType) {
    ASSERT_TRUE(ReadPreset(R"(<?xml version="1.0"?>
<IOSRoot>
  <Import>
    <NoSuchGroup><Count v="99"/></NoSuchGroup>
    <IncludeGrp UIH="1">
      <Audio UIBG="0" v="0" dt="Bool" lbENU="Sound"/>
      <MergeMode dt="Enum" v="0" enumItem_0="add" enumItem_1="ADD AND UPDATE ANIMATION"
                 enumItem_2="Update animation" enumItem_3="Replace" enumSelected="Replace"/>
      <EmbedTexture><ExtractFolder v="textures/out"/></EmbedTexture>
    </IncludeGrp>
    <AdvOptGrp>
      <UI>
        <Count dt="Integer" v="99999999999" min="-3" max="3"/>
        <Scale v="0.75"/>
        <Start dt="Time" v="not a time"/>
        <Choice dt="Enum" v="1"/>
      </UI>
    </AdvOptGrp>
  </Import>
</IOSRoot>)"));
    const FbxPropertyRef include = mSettings->FindOption("Import|IncludeGrp");
    EXPECT_TRUE(include.TestFlag(eFbxOptionHidden));
    EXPECT_TRUE(include.TestFlag(eFbxOptionGroup));  // an absent attribute leaves its flag alone

    const FbxPropertyRef audio = mSettings->FindOption("Import|IncludeGrp|Audio");
    EXPECT_FALSE(mSettings->GetBoolOption("Import|IncludeGrp|Audio", true));
    EXPECT_FALSE(audio.TestFlag(eFbxOptionBoolGroup));
    EXPECT_STREQ(FbxIOSettings::GetOptionUi(audio)->GetLabel(0), "Sound");

    // Items already held in another letter case are not added again.
    const FbxPropertyRef mergeMode = mSettings->FindOption("Import|IncludeGrp|MergeMode");
    // The first three items match those already held, so only "Replace" is added, with index 3.
    ASSERT_EQ(mergeMode.GetEnumCount(), 4);
    EXPECT_STREQ(mergeMode.GetEnumItem(0), "Add");
    EXPECT_STREQ(mergeMode.GetEnumItem(3), "Replace");
    // The selected text wins over the number: "v" is 0, which would be "Add", but enumSelected
    // names "Replace" and so the value is 3.
    EXPECT_EQ(mSettings->GetIntOption("Import|IncludeGrp|MergeMode", -1), 3);

    // "v" without "dt" is read as a string and converted to the option's own type.
    EXPECT_STREQ(mSettings->GetStringOption("Import|IncludeGrp|EmbedTexture|ExtractFolder", "").Text(),
                 "textures/out");
    EXPECT_DOUBLE_EQ(mSettings->GetDoubleOption(UiPath("Scale").c_str(), 0.0), 0.75);

    // A number beyond the int32 range saturates; the limits come with the value.
    const FbxPropertyRef count = mSettings->FindOption(UiPath("Count").c_str());
    // The limits do not clamp the value: it stays at INT32_MAX although the same element sets the
    // maximum to 3.
    EXPECT_EQ(mSettings->GetIntOption(UiPath("Count").c_str(), 0), INT32_MAX);
    EXPECT_DOUBLE_EQ(count.GetLimitLow(), -3.0);
    EXPECT_DOUBLE_EQ(count.GetLimitHigh(), 3.0);

    // A text that is no time leaves the option at tick 0. The fallback of 9 would come back if the
    // option could not be found.
    EXPECT_EQ(mSettings->GetTimeOption(UiPath("Start").c_str(), FbxTimeValue(9)).Ticks(), 0);
    // Neither items nor a selected text are given here, so "v" alone sets the index.
    EXPECT_EQ(mSettings->GetIntOption(UiPath("Choice").c_str(), 0), 1);
}

// Choice has two items, so index 5 names none of them. Reading keeps the number as it is, and
// writing gives it back in "v" but has no text to put into enumSelected.
TEST_F(FbxIOSettingsPresetsTest, AnEnumValuePastItsItemsIsWrittenWithoutASelectedText) {
    ASSERT_TRUE(ReadPreset(
        R"(<IOSRoot><Import><AdvOptGrp><UI><Choice dt="Enum" v="5"/></UI></AdvOptGrp></Import></IOSRoot>)"));
    ASSERT_EQ(mSettings->GetIntOption(UiPath("Choice").c_str(), 0), 5);
    const std::string file = mFolder.File("past.xml");
    ASSERT_TRUE(mSettings->WriteXmlPreset(file.c_str()));
    // The map is a temporary, so the element's attributes are copied out. If the element were
    // missing this would give an empty map, and at("v") below would throw and fail the test.
    const Attributes choice = ParsePreset(file)["IOSRoot|Import|AdvOptGrp|UI|Choice"];
    EXPECT_EQ(choice.count("enumSelected"), 0u);
    EXPECT_EQ(choice.at("v"), "5");
}

// A root named after a group is taken as that group, so a preset may hold just the export side. A
// root that names nothing is still read with success, but nothing below it is applied.
TEST_F(FbxIOSettingsPresetsTest, ARootElementMayNameAGroupOrNothing) {
    // A preset of one side only.
    ASSERT_TRUE(
        ReadPreset(R"(<Export lbENU="Out"><IncludeGrp><Audio dt="Bool" v="0"/></IncludeGrp></Export>)"));
    EXPECT_FALSE(mSettings->GetBoolOption("Export|IncludeGrp|Audio", true));
    EXPECT_STREQ(FbxIOSettings::GetOptionUi(mSettings->FindOption("Export"))->GetLabel(0), "Out");

    ASSERT_TRUE(ReadPreset(
        R"(<Elsewhere><Import><IncludeGrp><Audio dt="Bool" v="0"/></IncludeGrp></Import></Elsewhere>)"));
    // The preset asks for Audio to be off. That it is still on shows that the Import group was not
    // looked for below the unknown root.
    EXPECT_TRUE(mSettings->GetBoolOption("Import|IncludeGrp|Audio", false));
}

// Covers a missing file, a null name, elements left open, empty text and a declaration without a
// root. All of them use the same settings object, so the checks at the end show that none of them
// left a change behind.
TEST_F(FbxIOSettingsPresetsTest, FilesThatCannotBeReadAnswerFalseAndChangeNothing) {
    EXPECT_FALSE(mSettings->ReadXmlPreset(mFolder.File("missing.xml").c_str()));
    EXPECT_FALSE(mSettings->ReadXmlPreset(nullptr));
    EXPECT_FALSE(ReadPreset("<IOSRoot><Import>"));
    EXPECT_FALSE(ReadPreset(""));
    EXPECT_FALSE(ReadPreset(R"(<?xml version="1.0"?>)"));
    // An external entity is neither fetched nor substituted.
    mFolder.Write("outside.txt", "leaked");
    EXPECT_FALSE(ReadPreset("<!DOCTYPE IOSRoot [<!ENTITY x SYSTEM \"" + mFolder.File("outside.txt") +
                            "\">]><IOSRoot><Import><AdvOptGrp><UI><Name v=\"&x;\"/></UI></AdvOptGrp></Import>"
                            "</IOSRoot>"));
    EXPECT_STREQ(mSettings->GetStringOption(UiPath("Name").c_str(), "").Text(), "plain");
    EXPECT_TRUE(mSettings->GetBoolOption("Import|IncludeGrp|Audio", false));
}

// A preset in another encoding, beside name="value" pairs that are no attributes, or
// with an entity in a value, reads its value as written.
TEST_F(FbxIOSettingsPresetsTest, ValuesReadAsWrittenWhateverTheFileIsIn) {
    // The function passed in places a value in the Name option's attribute, and the helper builds
    // complete files around it.
    const auto cases = testing_support::XmlValueCases("IOSRoot", [](const std::string& value) {
        return "<Import><AdvOptGrp><UI><Name v=\"" + value + "\"/></UI></AdvOptGrp></Import>";
    });
    for (const testing_support::XmlValueCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Sets a known text before each read, so that a value left over from the case before
        // cannot pass for the one just read.
        mSettings->SetStringOption(UiPath("Name").c_str(), "before");
        EXPECT_TRUE(ReadPreset(c.file));
        EXPECT_EQ(std::string(mSettings->GetStringOption(UiPath("Name").c_str(), "").Text()), c.expected);
    }
}

// Collects the raw text of the messages it receives and passes over those that have none, so a
// test can count the errors and search their wording. The emitter is given its address, so it has
// to be removed before it is destroyed.
class ErrorTexts : public FbxMessageReceiver {
public:
    void Receive(FbxMessage* message) override {
        FbxCharString text;
        if (message->GetText(kFbxLogMsgRawMessageKey, text)) texts.push_back(text.Text());
    }
    std::vector<std::string> texts;
};

// Presets past the bounds are refused before anything is parsed or made, with an error
// message naming the bound: the size, or the attributes (enum items) of one element.
TEST_F(FbxIOSettingsPresetsTest, PresetsPastTheBoundsAreRefusedWithAnError) {
    ErrorTexts errors;
    mManager->GetMessageEmitter().AddReceiver(&errors);
    // Builds one element with count items plus "dt" and "v". A count of 998 thus gives exactly
    // 1000 attributes, and 999 gives 1001, one more than may be read.
    const auto items = [](int count) {
        std::string element = R"(<MergeMode dt="Enum" v="0")";
        for (int i = 0; i < count; ++i)
            element += " enumItem_" + std::to_string(i) + "=\"item " + std::to_string(i) + "\"";
        return element + "/>";
    };
    const std::string head = R"(<?xml version="1.0"?><IOSRoot><Import><IncludeGrp><Audio dt="Bool" v="0"/>)";
    const std::string tail = "</IncludeGrp></Import></IOSRoot>";
    // Markup and quoted values are not counted as attributes.
    const std::string quiet = "<!-- a=b c=d -->" + items(998) + R"(<Audio lbENU="x=y"/>)";
    // The cases lie on both sides of the bounds. The comment in the last one holds 4 << 20 =
    // 4194304 spaces, so together with the markup around it the file is past 4 MB even though it
    // has hardly any content.
    const struct {
        std::string body;
        bool read;
        const char* error;
    } cases[] = {
        {quiet, true, nullptr},
        {items(999), false, "more than 1000 attributes"},
        {"<!--" + std::string(size_t(4) << 20, ' ') + "-->", false, "larger than 4 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error ? c.error : "within");
        errors.texts.clear();
        // The head of each preset switches Audio off, so it is switched on before each read.
        // Afterwards it is off if the preset was applied and still on if it was refused as a
        // whole.
        mSettings->SetBoolOption("Import|IncludeGrp|Audio", true);
        EXPECT_EQ(ReadPreset(head + c.body + tail), c.read);
        EXPECT_EQ(mSettings->GetBoolOption("Import|IncludeGrp|Audio", true), !c.read);
        if (c.error) {
            // The number of messages is asserted first because the next line reads the first of
            // them.
            ASSERT_EQ(errors.texts.size(), 1u);
            EXPECT_NE(errors.texts[0].find(c.error), std::string::npos) << errors.texts[0];
        } else {
            EXPECT_TRUE(errors.texts.empty());
        }
    }

    // What cannot be read back is not written either.
    errors.texts.clear();
    FbxIOSettings* fresh = FbxIOSettings::Create(mManager, "Fresh");
    DeclareTestOptions(*fresh);
    const FbxPropertyRef choice = fresh->FindOption(UiPath("Choice").c_str());
    // The loop adds 988 items to the 2 declared ones. A list of 990 is still written, and the item
    // added after that makes the write fail.
    for (int i = 2; i < 990; ++i) choice.AddEnumItem(("more " + std::to_string(i)).c_str());
    ASSERT_TRUE(fresh->WriteXmlPreset(mFolder.File("many.xml").c_str()));
    choice.AddEnumItem("one too many");
    EXPECT_FALSE(fresh->WriteXmlPreset(mFolder.File("more.xml").c_str()));
    // The list was cleared before both writes, so a single message also shows that the one that
    // succeeded reported nothing.
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_NE(errors.texts[0].find("more than 1000"), std::string::npos);
    // The receiver is a local, and the manager lives on until TearDown, so its emitter must not
    // keep the address.
    mManager->GetMessageEmitter().RemoveReceiver(&errors);
}

// Memory refused at any point of a preset read, of one refused (its error message made
// and handed to the receivers, which may run out too) or of one applied, throws
// std::bad_alloc or answers as without the refusal, never a preset taken for missing
// or unparsable; and nothing made is left behind (LeakSanitizer says so otherwise).
TEST_F(FbxIOSettingsPresetsTest, MemoryRefusedWhileReadingThrowsAndLeavesNothing) {
    ErrorTexts errors;
    mManager->GetMessageEmitter().AddReceiver(&errors);
    const struct {
        const char* label;
        std::string xml;
        bool read;
    } cases[] = {
        {"not well-formed", R"(<?xml version="1.0"?><IOSRoot><Import>)", false},
        {"applied",
         R"(<?xml version="1.0"?><IOSRoot><Import><IncludeGrp><Audio dt="Bool" v="0"/>)"
         "</IncludeGrp></Import></IOSRoot>",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        mFolder.Write("swept.xml", c.xml);
        // Allows no allocation at first and one more on each pass, so every allocation of the read
        // is the refused one in some pass. The loop ends with the first pass in which nothing was
        // refused.
        for (int allowed = 0;; ++allowed) {
            SCOPED_TRACE(allowed);
            // Stops a sweep that would otherwise run on for ever if the read never got through
            // without a refusal.
            ASSERT_LT(allowed, 5000) << "the read never went through";
            errors.texts.clear();
            bool answered = false;
            bool answer = false;
            bool refused = false;
            {
                // The limit is alive only around the read, so the allocations of the checks and of
                // the test framework are not refused.
                const testing::FbxAllocationLimit limit(allowed);
                try {
                    answer = mSettings->ReadXmlPreset(mFolder.File("swept.xml").c_str());
                    answered = true;
                } catch (const std::bad_alloc&) {
                }
                // This has to be asked while the limit still exists, and both after an answer and
                // after an exception.
                refused = limit.Refused();
            }
            // After std::bad_alloc there is no answer to check. If the read did answer, then even
            // with a refusal along the way the answer must be the usual one, with one message for
            // the broken preset and none for the good one.
            if (answered) {
                EXPECT_EQ(answer, c.read);
                EXPECT_EQ(errors.texts.size(), c.read ? 0u : 1u);
            }
            // Comes after the checks, so the last pass, which had all the memory it asked for, is
            // checked as well.
            if (!refused) break;
        }
    }
    mManager->GetMessageEmitter().RemoveReceiver(&errors);
}

// Values made of an entity named many times over pass the bound however short the
// preset: refused before anything is applied, where xmlGetProp would have made them.
TEST_F(FbxIOSettingsPresetsTest, ValuesPastTheBoundWithTheirEntitiesAreRefused) {
    ErrorTexts errors;
    mManager->GetMessageEmitter().AddReceiver(&errors);
    // The entity is 64 << 10 = 65536 characters long and is written once, while each reference
    // takes 5. The file therefore stays far below the size bound, and only the substituted value
    // can become too large: 100 references make 6553600 characters, past 4 MB, and 10 make 655360.
    const auto preset = [](int references) {
        std::string names;
        for (int i = 0; i < references; ++i) names += "&big;";
        return "<!DOCTYPE IOSRoot [<!ENTITY big \"" + std::string(64 << 10, 'x') +
               "\">]><IOSRoot><Import><IncludeGrp><Audio dt=\"Bool\" v=\"0\"/></IncludeGrp><AdvOptGrp><UI>"
               "<Name v=\"" +
               names + "\"/></UI></AdvOptGrp></Import></IOSRoot>";
    };
    mSettings->SetBoolOption("Import|IncludeGrp|Audio", true);
    EXPECT_FALSE(ReadPreset(preset(100)));
    // Audio stands before the oversized value in the preset and would be off by now if elements
    // were applied as they are met.
    EXPECT_TRUE(mSettings->GetBoolOption("Import|IncludeGrp|Audio", false));
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_NE(errors.texts[0].find("gives values of more than 4 MB with its entities substituted"),
              std::string::npos)
        << errors.texts[0];
    // Within the bound, the value is the entity's text as many times as it is named.
    EXPECT_TRUE(ReadPreset(preset(10)));
    EXPECT_EQ(mSettings->GetStringOption(UiPath("Name").c_str(), "").Length(), 10u * (64u << 10));
    mManager->GetMessageEmitter().RemoveReceiver(&errors);
}

// A flag is read only where a written preset can carry it, and no preset turns a group
// into an option or back: writing what was read gives the same preset.
TEST_F(FbxIOSettingsPresetsTest, FlagsAreTakenOnlyWhereTheyApply) {
    // The first preset is written before any flags are read and serves as the reference for the
    // comparison at the end.
    const std::string first = mFolder.File("first.xml");
    const std::string second = mFolder.File("second.xml");
    ASSERT_TRUE(mSettings->WriteXmlPreset(first.c_str()));
    // Tries to turn two groups into options and two options into groups, and sets flags on
    // elements to which they do not belong. Only the UIH of Count applies, and the read still
    // succeeds.
    ASSERT_TRUE(ReadPreset(R"(<IOSRoot><Import UIG="0"><IncludeGrp UIG="0" UIBG="1">
      <Audio UIG="1" UIP="1"/></IncludeGrp>
      <AdvOptGrp><UI><Count UIBG="1" UIX="1" UIP="1" UIG="1" UIH="1"/></UI></AdvOptGrp></Import></IOSRoot>)"));
    const FbxPropertyRef include = mSettings->FindOption("Import|IncludeGrp");
    const FbxPropertyRef audio = mSettings->FindOption("Import|IncludeGrp|Audio");
    const FbxPropertyRef count = mSettings->FindOption(UiPath("Count").c_str());
    EXPECT_TRUE(mSettings->FindOption("Import").TestFlag(eFbxOptionGroup));
    EXPECT_TRUE(include.TestFlag(eFbxOptionGroup));
    EXPECT_FALSE(include.TestFlag(eFbxOptionBoolGroup));
    EXPECT_FALSE(audio.TestFlag(eFbxOptionGroup) || audio.TestFlag(eFbxOptionUiP));
    EXPECT_FALSE(count.TestFlag(eFbxOptionBoolGroup) || count.TestFlag(eFbxOptionUiX) ||
                 count.TestFlag(eFbxOptionUiP) || count.TestFlag(eFbxOptionGroup));
    // A flag that applies is taken.
    EXPECT_TRUE(count.TestFlag(eFbxOptionHidden));
    // This flag was rightly taken, so it is put back by hand; otherwise the second preset would
    // differ from the first for a good reason.
    count.SetFlag(eFbxOptionHidden, false);

    // What was refused leaves the written preset as it was.
    for (int round = 0; round < 2; ++round) {
        // The first round shows that the refused flags left no trace. The second writes again
        // after the settings have read their own preset, so it shows that reading it changes
        // nothing either.
        ASSERT_TRUE(mSettings->WriteXmlPreset(second.c_str()));
        const PresetElements before = ParsePreset(first);
        const PresetElements after = ParsePreset(second);
        // With equal sizes and each earlier path found in the later preset, neither can hold an
        // element that the other lacks.
        ASSERT_EQ(before.size(), after.size());
        for (const auto& [path, attributes] : before) EXPECT_EQ(attributes, after.at(path)) << path;
        ASSERT_TRUE(mSettings->ReadXmlPreset(second.c_str()));
    }
}

// The folders in the path do not exist and are not made by writing, so the file cannot be opened.
// That and a null name both answer false instead of throwing.
TEST_F(FbxIOSettingsPresetsTest, WritingToAnUnwritablePlaceAnswersFalse) {
    EXPECT_FALSE(mSettings->WriteXmlPreset(mFolder.File("no/such/folder/preset.xml").c_str()));
    EXPECT_FALSE(mSettings->WriteXmlPreset(nullptr));
}

}  // namespace
}  // namespace vuvuvu
