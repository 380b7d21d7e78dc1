/*
 * Checks a table that finds XLIFF files by folder and name prefix, and turns the one for a
 * language into a map from keys to translated texts. Each test writes its own files to a temporary
 * folder, sets folder and prefix, and only then asks for strings, since the request is what lists
 * the folder and parses. Lookups never fail: a key without a translation gives the fallback or the
 * key itself, so tests tell a skipped unit from a read one by getting the key back.
 */
#include "vuvuvu/base/text/FbxLocalizationTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/base/files/FbxTempFolder.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

using testing_support::TempFolder;

std::string Xliff(const std::string& files) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\">\n" + files + "</xliff>\n";
}

// An empty id leaves the attribute out altogether, which makes the source text the key.
// targetAttributes is pasted directly behind the tag name and so must begin with a space.
std::string Unit(const std::string& id, const std::string& source, const std::string& target,
                 const std::string& targetAttributes = "") {
    std::string unit = id.empty() ? "<trans-unit>" : "<trans-unit id=\"" + id + "\">";
    return unit + "<source>" + source + "</source><target" + targetAttributes + ">" + target +
           "</target></trans-unit>\n";
}

TEST(FbxLocalizationTable, ListsLanguagesAndReadsTheUnitsThatApply) {
    TempFolder folder;
    // Mixes units that must be read with ones that must be skipped. The second file element is
    // passed over for its source language and the third for its target language, although both
    // stand in the English document.
    const std::string english =
        "<file source-language=\"en\" target-language=\"en\"><body>\n" +
        Unit("greet", "Hello", "Hello there") + Unit("", "Open", "Open it") + Unit("dup", "a", "first") +
        Unit("dup", "a", "second") + Unit("other", "x", "autre", " xml:lang=\"fr\"") +
        Unit("same", "y", "why", " xml:lang=\"EN\"") +
        "<Trans-Unit id=\"caps\"><SOURCE>c</SOURCE><Target>Caps</Target></Trans-Unit>\n" +
        "<trans-unit id=\"\"><source xml:lang=\"de\">z</source><target>dropped</target></trans-unit>\n" +
        "<trans-unit id=\"utf\"><source>u</source><target>\xc3\xa9t\xc3\xa9</target></trans-unit>\n" +
        "</body></file>\n" + "<file source-language=\"fr\"><body>" + Unit("skipped", "s", "t") +
        "</body></file>\n" + "<file source-language=\"en\" target-language=\"de\"><body>" +
        Unit("german", "s", "t") + "</body></file>\n";
    // The six names probe the matching: the prefix may differ in case, as "fbxasset-fr.xlf" shows,
    // but the extension may not. A name without a language code or with another prefix is not
    // listed.
    folder.Write("FBXASSET-en.xlf", Xliff(english));
    folder.Write("FBXASSET-de.xlf", Xliff("<file source-language=\"en\" target-language=\"de\"><body>" +
                                          Unit("greet", "Hello", "Hallo") + "</body></file>"));
    folder.Write("fbxasset-fr.xlf", Xliff(""));
    folder.Write("FBXASSET-it.XLF", Xliff(""));
    folder.Write("FBXASSET.xlf", Xliff(""));
    folder.Write("other-es.xlf", Xliff(""));

    FbxLocalizationTable* table = FbxLocalizationTable::Create();
    table->SetFolder(folder.Path().string().c_str());
    table->SetFilePrefix("FBXASSET");
    table->SetFilePrefix("");  // ignored
    EXPECT_STREQ(table->FilePrefix().Text(), "FBXASSET");

    // Must come before the HasLanguage checks, because this request fills the list of languages.
    FbxLocalizedStrings* strings = table->GetStringMap();
    ASSERT_NE(strings, nullptr);
    for (const char* code : {"en", "de", "fr", "FR"}) EXPECT_TRUE(table->HasLanguage(code)) << code;
    for (const char* code : {"it", "es", ""}) EXPECT_FALSE(table->HasLanguage(code)) << code;

    struct Case {
        const char* key;
        const char* expected;
    };
    // An expected value equal to its key means the unit was not taken. Of two units with the id
    // "dup" the later one wins, "same" passes because "EN" matches "en" regardless of case, and
    // "Open" is keyed by its source text.
    const Case cases[] = {
        {"greet", "Hello there"}, {"Open", "Open it"},          {"dup", "second"},  {"same", "why"},
        {"caps", "Caps"},         {"utf", "\xc3\xa9t\xc3\xa9"}, {"other", "other"},  // its target is French
        {"skipped", "skipped"},   {"german", "german"},         {"z", "z"},         {"absent", "absent"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FbxLocalizationTable::Lookup(strings, c.key, nullptr), c.expected) << c.key;
    }
    EXPECT_STREQ(FbxLocalizationTable::Lookup(strings, "absent", "fallback"), "fallback");
    EXPECT_STREQ(FbxLocalizationTable::Lookup(strings, "", "fallback"), "fallback");
    // A null map is allowed and acts like an empty one, so callers may pass on the result of a
    // failed load directly.
    EXPECT_STREQ(FbxLocalizationTable::Lookup(nullptr, "k", nullptr), "k");
    EXPECT_TRUE(FbxLocalizationTable::Contains(strings, "greet"));
    EXPECT_FALSE(FbxLocalizationTable::Contains(strings, ""));
    // Contains tells a real entry from a lookup that merely returned its key.
    EXPECT_FALSE(FbxLocalizationTable::Contains(strings, "german"));

    FbxLocalizedStrings* german = table->GetLanguage("de");
    ASSERT_NE(german, nullptr);
    EXPECT_STREQ(FbxLocalizationTable::Lookup(german, "greet", nullptr), "Hallo");
    // The same pointer comes back, so language codes are compared without regard to case and a
    // loaded map is reused.
    EXPECT_EQ(table->GetLanguage("DE"), german);
    EXPECT_EQ(table->GetLanguage(""), nullptr);
    EXPECT_EQ(table->GetLanguage("it"), nullptr);  // its extension does not match exactly

    // Drops the list of languages too. HasLanguage does not list the folder again by itself; the
    // next GetStringMap does. The maps fetched earlier are not used after this.
    table->Unload();
    EXPECT_FALSE(table->HasLanguage("de"));
    ASSERT_NE(table->GetStringMap(), nullptr);
    EXPECT_TRUE(table->HasLanguage("de"));
    // Pairs with Create above; the other tests keep their table on the stack instead.
    FbxLocalizationTable::Destroy(table);
}

TEST(FbxLocalizationTable, MissingAndMalformedFilesGiveNoStrings) {
    TempFolder folder;
    {
        FbxLocalizationTable table;
        table.SetFolder((folder.Path().string() + "/nowhere").c_str());
        table.SetFilePrefix("P");
        EXPECT_EQ(table.GetStringMap(), nullptr);
        EXPECT_STREQ(FbxLocalizationTable::Lookup(table.GetStringMap(), "key", nullptr), "key");
    }
    // Three ways to fail: a document cut off inside open elements, an empty file, and bytes that
    // are not XML. All three must give null rather than a partly filled map.
    folder.Write("P-en.xlf", "<xliff><file source-language=\"en\"><body><trans-unit id=\"a\">");
    folder.Write("P-fr.xlf", "");
    folder.Write("P-de.xlf", "\x01\x02 not xml at all");
    FbxLocalizationTable table;
    table.SetFolder(folder.Path().string().c_str());
    table.SetFilePrefix("P");
    EXPECT_EQ(table.GetStringMap(), nullptr);
    EXPECT_EQ(table.GetLanguage("fr"), nullptr);
    EXPECT_EQ(table.GetLanguage("de"), nullptr);
    EXPECT_TRUE(table.HasLanguage("fr"));  // listed, and retried on the next request
    // Replaces the empty file on disk without calling Unload, so the failed load must not have
    // been remembered. This file element names no target language, and its unit is still read.
    folder.Write("P-fr.xlf",
                 Xliff("<file source-language=\"en\"><body>" + Unit("a", "A", "Ah") + "</body></file>"));
    FbxLocalizedStrings* french = table.GetLanguage("fr");
    ASSERT_NE(french, nullptr);
    EXPECT_STREQ(FbxLocalizationTable::Lookup(french, "a", nullptr), "Ah");
}

// Entities are not substituted and no external document is fetched.
TEST(FbxLocalizationTable, EntitiesAndExternalDocumentsAreNotExpanded) {
    TempFolder folder;
    folder.Write("secret.txt", "TOPSECRET");
    // Declares one entity that points to a file on disk and one with its text inline, so both
    // kinds are tried.
    const std::string doctype =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE xliff [\n<!ENTITY secret SYSTEM \"file://" +
        folder.Path().string() + "/secret.txt\">\n<!ENTITY inner \"INNER\">\n]>\n";
    folder.Write("E-en.xlf", doctype + "<xliff><file source-language=\"en\"><body>" +
                                 Unit("ext", "s", "&secret;") + Unit("int", "t", "&inner;") +
                                 Unit("plain", "p", "P") + "</body></file></xliff>");
    FbxLocalizationTable table;
    table.SetFolder(folder.Path().string().c_str());
    table.SetFilePrefix("E");
    FbxLocalizedStrings* strings = table.GetStringMap();
    // Such a document is still accepted; it is only the entities that stay unexpanded.
    ASSERT_NE(strings, nullptr);
    // Proves that the units were really read. Without it the two checks below would also pass on
    // an empty map, where Lookup returns the key.
    EXPECT_STREQ(FbxLocalizationTable::Lookup(strings, "plain", nullptr), "P");
    // Only rules out the expanded text. What Lookup gives for such a unit instead is left open.
    EXPECT_STRNE(FbxLocalizationTable::Lookup(strings, "ext", nullptr), "TOPSECRET");
    EXPECT_STRNE(FbxLocalizationTable::Lookup(strings, "int", nullptr), "INNER");
}

}  // namespace
}  // namespace vuvuvu
