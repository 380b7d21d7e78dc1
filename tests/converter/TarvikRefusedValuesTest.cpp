// The built tarvik on text scenes of the fixture writer with one value spelled another
// way: a value that is no number where a number is read fails the run, a single value
// of a property as a value of a numeric list, and the last line names what holds it (the
// property, or the field) and the value; a number spelled any way a number may be
// spelled is taken. Reference counts that do not fit their curve's keys say so too.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace refused_values {

// Where a value is spelled: the file, and the value that follows `lead` after `anchor`
// (up to the next comma or line end); `subject` is how the failure names its holder.
struct Place {
    const char* what;
    const char* fixture;
    const char* anchor;
    const char* lead;
    const char* subject;
};

const Place kProperty7{"FBX 7 property", "converter7_ascii_7400.fbx", "P: \"Lcl Translation\"", "\"A\",0.0,",
                       "property \"Lcl Translation\""};
const Place kProperty6{"FBX 6 property", "rigcross6_ascii_6100.fbx", "Property: \"Lcl Translation\"",
                       "\"A\",0.0,", "property \"Lcl Translation\""};
const Place kWeights7{"FBX 7 skin weights", "converter7_ascii_7400.fbx", "Weights: *10",
                      "a: ", "field \"Weights\""};
const Place kWeights6{"FBX 6 skin weights", "rigcross6_ascii_6100.fbx",
                      "Weights: ", "Weights: ", "field \"Weights\""};
const Place kKeyTime{"key times", "converter7_ascii_7400.fbx", "KeyTime: *2", "a: ", "field \"KeyTime\""};
const Place kRefCount{"reference counts", "converter7_ascii_7400.fbx", "KeyAttrRefCount: *1",
                      "a: ", "field \"KeyAttrRefCount\""};
const Place kVertices{"mesh points", "converter7_ascii_7400.fbx", "Vertices: *", "a: ", "field \"Vertices\""};

// The fixture with the value at `place` spelled `spelling`, run in a folder of its own.
ProgramRun RunSpelled(const Place& place, const std::string& spelling) {
    const vuvuvu::testing_support::TempFolder folder;
    const std::vector<unsigned char> bytes =
        vuvuvu::testing::ReadWholeFile(vuvuvu::testing::FixturePath(place.fixture));
    std::string text(bytes.begin(), bytes.end());
    const size_t anchor = text.find(place.anchor);
    EXPECT_NE(anchor, std::string::npos) << place.anchor;
    const size_t value = text.find(place.lead, anchor) + std::string(place.lead).size();
    const size_t end = text.find_first_of(",\n", value);
    text.replace(value, end - value, spelling);
    vuvuvu::testing::WriteWholeFile(folder.File("in.fbx"),
                                    std::vector<unsigned char>(text.begin(), text.end()));
    return RunTarvik(folder.Path(), {"in.fbx"});
}

std::string LastLine(const ProgramRun& run) {
    return run.lines.empty() ? std::string() : run.lines.back();
}

// Spellings that start like a number and are none, or run on past one: refused at
// every place a number is read, single or listed, and said with the spelling.
TEST(TarvikRefusedValues, ANonNumberWhereANumberIsReadIsSaidWithItsHolderAndValue) {
    for (const Place* place : {&kProperty7, &kProperty6, &kWeights7, &kWeights6, &kKeyTime, &kVertices}) {
        for (const char* spelling : {"--2", "+-2", ".", "0x", "1e", "e1", "2x", "nan(123)"}) {
            SCOPED_TRACE(std::string(place->what) + ": " + spelling);
            const ProgramRun run = RunSpelled(*place, spelling);
            EXPECT_EQ(run.status, kTarvikFailed);
            EXPECT_EQ(LastLine(run), std::string("Failed Import in.fbx: ") + place->subject + ": \"" +
                                         spelling + "\" is no number");
        }
    }
}

// A quote left open, or a number with a quote after it: the quote takes the rest of its
// line as one text, which is no number, single or listed.
TEST(TarvikRefusedValues, AStrayOrOpenQuoteInANumberIsSaid) {
    for (const Place* place : {&kProperty7, &kProperty6, &kWeights7, &kWeights6, &kKeyTime, &kVertices}) {
        for (const char* spelling : {"\"2", "2\""}) {
            SCOPED_TRACE(std::string(place->what) + ": " + spelling);
            const ProgramRun run = RunSpelled(*place, spelling);
            EXPECT_EQ(run.status, kTarvikFailed);
            const std::string line = LastLine(run);
            EXPECT_TRUE(line.starts_with(std::string("Failed Import in.fbx: ") + place->subject + ": \""))
                << line;
            EXPECT_TRUE(line.ends_with("\" is no number (a quote left open or text beside its quotes)"))
                << line;
        }
    }
}

// Every spelling of a number is taken where a single value is read, as in a list.
TEST(TarvikRefusedValues, ANumberSpelledAnyWayIsTaken) {
    for (const Place* place : {&kProperty7, &kProperty6}) {
        for (const char* spelling : {"2", "+2", "2.", ".5", "1e3", "-0", "2.5E-3", "inf", "nan", "\"2\""}) {
            SCOPED_TRACE(std::string(place->what) + ": " + spelling);
            const ProgramRun run = RunSpelled(*place, spelling);
            EXPECT_EQ(run.status, 0) << LastLine(run);
        }
    }
}

// Counts of keys that run past the curve's keys, or leave some without an attribute,
// fail the curve; the failure names the field and what the counts did.
TEST(TarvikRefusedValues, ReferenceCountsThatDoNotFitTheKeysAreSaid) {
    const struct {
        const char* spelling;
        const char* why;
    } cases[] = {
        {"-1", "\"4294967295\" runs past the curve's 2 keys"},
        {"3", "\"3\" runs past the curve's 2 keys"},
        {"1e3", "\"1000\" runs past the curve's 2 keys"},
        // Beyond both the signed and the unsigned range of the counts' 32 bits.
        {"4294967296", "\"4294967296\" is out of range"},
        {"1", "its counts cover 1 of the curve's 2 keys"},
        {"-0", "its counts cover 0 of the curve's 2 keys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelling);
        const ProgramRun run = RunSpelled(kRefCount, c.spelling);
        EXPECT_EQ(run.status, kTarvikFailed);
        EXPECT_EQ(LastLine(run), std::string("Failed Import in.fbx: field \"KeyAttrRefCount\": ") + c.why);
    }
}

// A record of a binary file's header extension whose count is one more than its
// values: the open fails, and the run names the record, where no reader taking the
// file would say nothing of it, at any depth of the extension, its own record too.
TEST(TarvikRefusedValues, ADamagedRecordOfTheHeaderExtensionIsSaid) {
    const std::vector<unsigned char> bytes =
        vuvuvu::testing::ReadWholeFile(vuvuvu::testing::FixturePath("converter7_7400.fbx"));
    constexpr size_t kFieldBytes = 4;
    const struct {
        std::string name;
        const char* why;
    } cases[] = {
        {"FBXHeaderExtension", "its value count 1 is more than its 0 value bytes hold"},
        {"FBXHeaderVersion", "its value 2 of 2, at value byte 5, runs past its 5 value bytes"},
        {"CameraName", "its value 2 of 2, at value byte 25, runs past its 25 value bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first record of the name: its name's length byte, then the name.
        const std::string lead = char(c.name.size()) + c.name;
        const auto found = std::search(bytes.begin(), bytes.end(), lead.begin(), lead.end());
        ASSERT_NE(found, bytes.end());
        const size_t start = size_t(found - bytes.begin()) - 3 * kFieldBytes;
        std::vector<unsigned char> damaged = bytes;
        ++damaged[start + kFieldBytes];
        const vuvuvu::testing_support::TempFolder folder;
        vuvuvu::testing::WriteWholeFile(folder.File("in.fbx"), damaged);
        const ProgramRun run = RunTarvik(folder.Path(), {"in.fbx"});
        EXPECT_EQ(run.status, kTarvikFailed);
        EXPECT_EQ(LastLine(run), "Failed Import in.fbx: field \"" + c.name + "\" at byte " +
                                     std::to_string(start) + ": " + c.why);
    }
}

}  // namespace refused_values
}  // namespace tarvik::testing
