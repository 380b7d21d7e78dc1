// Containers and their templates: the template made with the container, and the
// template description files read with the library's safe XML rules.

#include "vuvuvu/rigging/FbxContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/base/xml/FbxXmlValueCases.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"
#include "vuvuvu/rigging/internal/FbxContainerTemplateReads.h"

namespace vuvuvu {
namespace {

class FbxContainerTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    // The names a parse of the text appends to a list that already holds "earlier".
    std::vector<std::string> Parse(const std::string& text) {
        mFolder.Write("t.template", text);
        FbxContainerTemplate* containerTemplate = FbxContainerTemplate::Create(mManager, "t");
        FbxOwningArray<FbxCharString> names;
        names.Append(FbxMakeOwned<FbxCharString>("earlier"));
        containerTemplate->ParseTemplateFile(mFolder.File("t.template").c_str(), names);
        std::vector<std::string> out;
        for (const FbxCharString* name : names) out.emplace_back(name->Text());
        EXPECT_EQ(containerTemplate->GetExtendTemplateCount(), names.Count() - 1);
        return out;
    }

    FbxObjectManager* mManager = nullptr;
    testing_support::TempFolder mFolder;
};

TEST_F(FbxContainerTest, ContainerOwnsATemplateOfItsName) {
    FbxContainer* box = FbxContainer::Create(mManager, "Box");
    ASSERT_NE(box->GetTemplate(), nullptr);
    EXPECT_STREQ(box->GetTemplate()->GetName(), "Box");
    for (const FbxPropertyRef* text :
         {&box->TemplateName(), &box->TemplatePath(), &box->TemplateVersion(), &box->ViewName()}) {
        EXPECT_TRUE(text->IsValid());
        EXPECT_EQ(text->GetStringValue(), FbxCharString(""));
    }
    FbxContainerTemplate* boxTemplate = box->GetTemplate();
    EXPECT_TRUE(boxTemplate->ContainerTemplatePackageName().IsValid());
    const int32_t objects = mManager->GetObjectCount();
    FbxObject::Destroy(box);
    // The template goes with its container.
    EXPECT_EQ(mManager->GetObjectCount(), objects - 2);
}

// The template goes once, whoever takes it first: its container, a caller, or the
// manager's shut-down (which reaches the template, made first, before the container).
TEST_F(FbxContainerTest, TheTemplateGoesOnceWhoeverTakesIt) {
    FbxContainer* box = FbxContainer::Create(mManager, "Box");
    const int32_t objects = mManager->GetObjectCount();
    FbxObject::Destroy(box->GetTemplate());
    EXPECT_EQ(box->GetTemplate(), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), objects - 1);
    FbxObject::Destroy(box);
    EXPECT_EQ(mManager->GetObjectCount(), objects - 2);

    FbxContainer::Create(mManager, "Kept");
    FbxContainer::Create(mManager, "AlsoKept");
    mManager->Destroy();
    mManager = FbxObjectManager::Create();
}

struct ParseCase {
    const char* label;
    std::string text;
    std::vector<std::string> names;  // after "earlier"
};

TEST_F(FbxContainerTest, TemplateFilesListWhatTheyExtend) {
    const std::string head = "<?xml version=\"1.0\"?>\n";
    const ParseCase cases[] = {
        {"two templates, one each",
         head + "<templates><template><extends template=\"a.One\"/></template>"
                "<template><extends template=\"b.Two\"/></template></templates>",
         {"a.One", "b.Two"}},
        {"missing attribute",
         head + "<templates><template><extends/><extends template=\"x\"/></template></templates>",
         {"", "x"}},
        {"only direct children count",
         head + "<templates><group><template><extends template=\"no\"/></template></group>"
                "<template><other><extends template=\"no\"/></other><extends template=\"yes\"/></template>"
                "</templates>",
         {"yes"}},
        {"another root", head + "<template><extends template=\"no\"/></template>", {}},
        {"not XML", "<templates><template>", {}},
        {"names compare exactly",
         head + "<Templates><template><extends template=\"no\"/></template></Templates>",
         {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> expected = {"earlier"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(Parse(c.text), expected);
    }
}

// A template in another encoding, beside name="value" pairs that are no attributes,
// or with an entity in a name, lists the name as written.
TEST_F(FbxContainerTest, NamesReadAsWrittenWhateverTheFileIsIn) {
    const auto cases = testing_support::XmlValueCases("templates", [](const std::string& value) {
        return "<template><extends template=\"" + value + "\"/></template>";
    });
    for (const testing_support::XmlValueCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Parse(c.file), (std::vector<std::string>{"earlier", c.expected}));
    }
}

// Internal entities in a name are substituted, nested ones too; an external one is never
// read. A file whose names, substituted, pass the bound is refused, however short.
TEST_F(FbxContainerTest, InternalEntitiesAreSubstitutedWithinABound) {
    mFolder.Write("secret.txt", "TOP-SECRET");
    const std::string secret = mFolder.File("secret.txt");
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE templates [\n"
        "<!ENTITY inner \"INNER\">\n"
        "<!ENTITY outside SYSTEM \"file://" +
        secret +
        "\">\n"
        "<!ENTITY a \"&inner;&inner;&inner;&inner;&inner;&inner;&inner;&inner;\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        "]>\n<templates><template>"
        "<extends template=\"&inner;kept\"/><extends template=\"&b;\"/>"
        "</template><template><extends template=\"plain\"/>"
        "<extends>&outside;</extends></template></templates>";
    std::string inner128;
    for (int i = 0; i < 128; ++i) inner128 += "INNER";
    // The last "extends" has no attribute, only an entity reference as content.
    EXPECT_EQ(Parse(text), (std::vector<std::string>{"earlier", "INNERkept", inner128, "plain", ""}));

    // One entity of 64 KB named 100 times: 6.4 MB of names from a file of some 66 KB.
    std::string names;
    for (int i = 0; i < 100; ++i) names += "<extends template=\"&big;\"/>";
    const std::string flood = "<!DOCTYPE templates [<!ENTITY big \"" + std::string(64 << 10, 'x') +
                              "\">]><templates><template>" + names + "</template></templates>";
    EXPECT_EQ(Parse(flood), std::vector<std::string>{"earlier"});
    mFolder.Write("flood.template", flood);
    FbxErrorState status;
    EXPECT_EQ(FbxParsedTemplateFile::Parse(mFolder.File("flood.template").c_str(), status), nullptr);
    EXPECT_STREQ(status.MessageText(), "gives names of more than 4 MB with its entities substituted");
}

// Whatever text an element's attributes come from (its own tag, an entity's text,
// defaults a DTD declares), past the bound the template is refused before the parser
// spends time on them, and its list is left alone.
TEST_F(FbxContainerTest, OversizedTemplatesAreNotParsed) {
    const int over = FbxContainerTemplate::kMaxTemplateAttributes + 1;
    std::string attributes, declared;
    for (int i = 0; i < over; ++i) {
        attributes += " a" + std::to_string(i) + "='x'";
        declared += " a" + std::to_string(i) + " CDATA 'x'";
    }
    const std::string head = "<?xml version=\"1.0\"?>\n";
    // Many more through one entity, which the parser would compare pairwise.
    std::string flood;
    for (int i = 0; i < 40 * over; ++i) flood += " b" + std::to_string(i) + "='x'";
    const std::string cases[] = {
        head + "<templates><template><extends template=\"x\"" + attributes + "/></template></templates>",
        head + "<!DOCTYPE templates [<!ENTITY e \"<extends template='x'" + attributes +
            "/>\">]>\n<templates><template>&e;</template></templates>",
        head + "<!DOCTYPE templates [<!ENTITY e \"&#60;extends template='x'" + flood +
            "/>\">]>\n<templates><template>&e;</template></templates>",
        head + "<!DOCTYPE templates [<!ATTLIST extends" + declared +
            ">]>\n<templates><template><extends template=\"x\"/></template></templates>",
        "<templates><template><extends template=\"x\"/></template></templates><!--" +
            std::string(size_t(FbxContainerTemplate::kMaxTemplateBytes), ' ') + "-->",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 120));
        EXPECT_EQ(Parse(text), std::vector<std::string>{"earlier"});
    }
}

// One parse, held by every template that takes it, outlives any one of them; a template
// that then takes no parse keeps its list, as after a failed parse of its own.
TEST_F(FbxContainerTest, TemplatesShareOneParse) {
    mFolder.Write("shared.template",
                  "<templates><template><extends template=\"a.One\"/><extends template=\"b.Two\"/>"
                  "</template></templates>");
    FbxErrorState status;
    FbxHeld<FbxParsedTemplateFile> parsed =
        FbxParsedTemplateFile::Parse(mFolder.File("shared.template").c_str(), status);
    ASSERT_NE(parsed, nullptr) << status.MessageText();
    FbxContainerTemplate* first = FbxContainerTemplate::Create(mManager, "first");
    FbxContainerTemplate* second = FbxContainerTemplate::Create(mManager, "second");
    first->UseParsedFile(parsed.get());
    second->UseParsedFile(parsed.get());
    EXPECT_EQ(parsed->ReferenceCount(), 5);  // the maker, and each template's document and list
    parsed.reset();
    EXPECT_EQ(FbxContainerTemplateReads::ParsedFile(*first), FbxContainerTemplateReads::ParsedFile(*second));
    FbxObject::Destroy(first);
    ASSERT_EQ(second->GetExtendTemplateCount(), 2);
    EXPECT_EQ(second->GetExtendTemplateName(1), FbxCharString("b.Two"));
    second->UseParsedFile(nullptr);
    EXPECT_FALSE(second->HasParsedDocument());
    EXPECT_EQ(second->GetExtendTemplateName(0), FbxCharString("a.One"));
}

TEST_F(FbxContainerTest, MissingFileLeavesTheListAlone) {
    FbxContainerTemplate* containerTemplate = FbxContainerTemplate::Create(mManager, "t");
    FbxOwningArray<FbxCharString> names;
    containerTemplate->ParseTemplateFile(mFolder.File("absent.template").c_str(), names);
    containerTemplate->ParseTemplateFile(nullptr, names);
    EXPECT_EQ(names.Count(), 0);
    EXPECT_FALSE(containerTemplate->HasParsedDocument());
    EXPECT_EQ(containerTemplate->GetExtendTemplateName(0), FbxCharString(""));
}

}  // namespace
}  // namespace vuvuvu
