// Bytes that are not the program's own reach the terminal escaped: a file's values and
// names, its media's paths and the input path as given can set no title, clear no
// screen and change no colour, and what a line shows reads back to the bytes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/ConsoleLines.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace console_lines {

namespace fs = std::filesystem;

// A title, a cleared screen and a colour, as a hostile file would write them.
constexpr std::string_view kTitle = "\x1b]0;owned\x07";
constexpr std::string_view kClear = "\x1b[2J\x1b[H";
constexpr std::string_view kColour = "\x1b[31m";

std::string Escaped(std::string_view text) {
    std::string shown;
    EscapeForConsole(text, [&](std::string_view piece) { shown += piece; });
    return shown;
}

TEST(ConsoleLines, BytesNotPrintableAsTextAreEscaped) {
    using namespace std::string_view_literals;
    struct Case {
        const char* what;
        std::string_view bytes;
        std::string_view shown;
    };
    const Case cases[] = {
        {"plain words", "Failed Import in.fbx", "Failed Import in.fbx"},
        {"empty", "", ""},
        {"a title", kTitle, R"(\x1b]0;owned\x07)"},
        {"a cleared screen", kClear, R"(\x1b[2J\x1b[H)"},
        {"a colour around text", "\x1b[31mred\x1b[0m", R"(\x1b[31mred\x1b[0m)"},
        {"line ends and a tab", "a\nb\r\tc", R"(a\x0ab\x0d\x09c)"},
        {"DEL", "\x7f", R"(\x7f)"},
        {"a NUL inside a value", "ab\0cd"sv, R"(ab\x00cd)"},
        {"a backslash", R"(C:\tex)", R"(C:\\tex)"},
        {"a valid \"é\"", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"three- and four-byte characters", "\xe6\x97\xa5\xf0\x9f\x98\x80", "\xe6\x97\xa5\xf0\x9f\x98\x80"},
        {"U+00A0, the first after the C1 controls", "\xc2\xa0", "\xc2\xa0"},
        {"U+10FFFF, the last code", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"a C1 control in UTF-8 (CSI)",
         "\xc2\x9b"
         "31m",
         R"(\xc2\x9b31m)"},
        {"a lone 0x80", "a\x80z", R"(a\x80z)"},
        {"an overlong '/' in two bytes", "\xc0\xaf", R"(\xc0\xaf)"},
        {"an overlong '/' in three bytes", "\xe0\x80\xaf", R"(\xe0\x80\xaf)"},
        {"an overlong ESC in four bytes", "\xf0\x80\x80\x9b", R"(\xf0\x80\x80\x9b)"},
        {"a surrogate", "\xed\xa0\x80", R"(\xed\xa0\x80)"},
        {"past U+10FFFF", "\xf4\x90\x80\x80\xf5\x80", R"(\xf4\x90\x80\x80\xf5\x80)"},
        {"a character cut at the end", "a\xc3", R"(a\xc3)"},
        {"a character cut by a plain byte", "\xe6\x97x", R"(\xe6\x97x)"},
        {"a cut character before ESC", "\xe6\x1b[2J", R"(\xe6\x1b[2J)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Escaped(c.bytes), c.shown);
    }
}

// A line is its parts escaped one after the other, however they fall across the
// buffer the line is written from, and a part of our own passes as it is; a note on
// standard error the same, after "tarvik: ".
TEST(ConsoleLines, APrintedLineIsItsPartsEscaped) {
    const std::string longPlain(700, 'p');
    std::string longHostile;
    for (int i = 0; i < 300; ++i) longHostile += kClear;
    const std::vector<std::vector<std::string>> lines = {
        {"Failed Import ", std::string(kTitle) + "in.fbx", ": field \"x\": \"" + std::string(kColour) + "\""},
        {longPlain, longHostile, longPlain},
        {"Start Import ", "", "in.fbx"},
    };
    for (const std::vector<std::string>& parts : lines) {
        std::string expected;
        for (const std::string& part : parts) expected += Escaped(part);
        const ProgramRun printed = RunInChild([&] {
            PrintLine({parts[0], parts[1], parts[2]});
            _exit(0);
        });
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.lines, std::vector<std::string>{expected});
        const ProgramRun noted = RunInChild([&] {
            dup2(STDOUT_FILENO, STDERR_FILENO);
            PrintNote({parts[0], parts[1], parts[2]});
            _exit(0);
        });
        EXPECT_EQ(noted.status, 0);
        EXPECT_EQ(noted.lines, std::vector<std::string>{"tarvik: " + expected});
    }
}

// The real program on files whose bytes hold escape sequences, and on a path given
// that holds them: every line it prints is free of them, and says the bytes escaped.
enum class Scene { ePlain, eVideo };  // a text scene; one that embeds a video (big.mov)

struct HostileRun {
    const char* what;
    std::string input;                 // the input's name in the folder
    std::vector<std::string> options;  // after the input path
    std::string (*make)(std::string);  // the file's text, from a scene's text
    Scene scene;
    int status;
    std::vector<std::string> said;  // lines the run prints
    std::string inTheWay = "";      // a folder made before the run, in the input's folder
};

// A control byte other than a line's end, C0, DEL or C1 (in UTF-8).
bool HoldsAControl(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f) return true;
        if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0)
            return true;
    }
    return false;
}

std::string Unchanged(std::string text) {
    return text;
}

// The polygons' second corner, a value no number: escape sequences in quotes.
std::string HostileValue(std::string text) {
    const size_t values = text.find("a: ", text.find("\tPolygonVertexIndex: *")) + 3;
    const size_t second = text.find(',', values) + 1;
    text.replace(second, text.find(',', second) - second,
                 "\"" + std::string(kTitle) + std::string(kClear) + "\"");
    return text;
}

// The video's every name holds escape sequences.
const std::string kHostileMediaName = std::string(kTitle) + std::string(kColour) + "big.mov";

std::string WithVideoNamed(std::string text, const std::string& name) {
    for (size_t at = 0; (at = text.find("big.mov", at)) != std::string::npos; at += name.size())
        text.replace(at, 7, name);
    return text;
}

std::string HostileMediaName(std::string text) {
    return WithVideoNamed(std::move(text), kHostileMediaName);
}

// With a ':' and a C1 control too, it is no safe file name: its line quotes it.
std::string UnsafeHostileMediaName(std::string text) {
    return WithVideoNamed(std::move(text), std::string(kTitle) + std::string(kColour) +
                                               "\xc2\x9b"
                                               "32ma:big.mov");
}

std::string SceneText(Scene scene) {
    if (scene == Scene::ePlain) {
        const std::vector<unsigned char> bytes =
            vuvuvu::testing::ReadWholeFile(vuvuvu::testing::FixturePath("converter7_ascii_7400.fbx"));
        return std::string(bytes.begin(), bytes.end());
    }
    static const std::string media = [] {
        const fs::path folder = vuvuvu::testing::ScratchPath("console_media");
        EXPECT_TRUE(WriteFixtureScenes(folder, "fbxbigmedia.py", "300", "media7_text.fbx"));
        const std::vector<unsigned char> bytes =
            vuvuvu::testing::ReadWholeFile((folder / "media7_text.fbx").string());
        return std::string(bytes.begin(), bytes.end());
    }();
    return media;
}

TEST(ConsoleLines, NothingFromAFileOrAPathReachesTheConsoleRaw) {
    const std::string hostilePath = std::string(kTitle) + std::string(kClear) + "in.fbx";
    const HostileRun runs[] = {
        {"a refused value",
         "in.fbx",
         {},
         HostileValue,
         Scene::ePlain,
         kTarvikFailed,
         {R"(Failed Import in.fbx: field "PolygonVertexIndex": "\x1b]0;owned\x07\x1b[2J\x1b[H" is no number)"}},
        {"a media name",
         "in.fbx",
         {},
         UnsafeHostileMediaName,
         Scene::eVideo,
         0,
         {R"(Embedded file '\x1b]0;owned\x07\x1b[31m\xc2\x9b32ma:big.mov' has no safe file name and was not )"
          "extracted"}},
        {"a media file that cannot be made",
         "in.fbx",
         {},
         HostileMediaName,
         Scene::eVideo,
         kTarvikFailed,
         {R"(Failed Import in.fbx: in.fbm/\x1b]0;owned\x07\x1b[31mbig.mov: Is a directory)"},
         "in.fbm/" + kHostileMediaName},
        {"the input path and an option",
         hostilePath,
         {std::string(kColour) + "--uemodel"},
         Unchanged,
         Scene::ePlain,
         0,
         {R"(Invalid Option [\x1b[31m--uemodel].)", R"(Start Import \x1b]0;owned\x07\x1b[2J\x1b[Hin.fbx)",
          R"(Start Convert \x1b]0;owned\x07\x1b[2J\x1b[Hin.fbx.bin)"}},
        {"a missing input path",
         hostilePath,
         {},
         nullptr,
         Scene::ePlain,
         kTarvikFailed,
         {R"(\x1b]0;owned\x07\x1b[2J\x1b[Hin.fbx Are Not Found.)"}},
    };
    for (const HostileRun& hostile : runs) {
        SCOPED_TRACE(hostile.what);
        const vuvuvu::testing_support::TempFolder folder;
        if (!hostile.inTheWay.empty()) fs::create_directories(folder.Path() / hostile.inTheWay);
        if (hostile.make) {
            const std::string text = hostile.make(SceneText(hostile.scene));
            vuvuvu::testing::WriteWholeFile(folder.File(hostile.input),
                                            std::vector<unsigned char>(text.begin(), text.end()));
        }
        std::vector<std::string> arguments = {hostile.input};
        arguments.insert(arguments.end(), hostile.options.begin(), hostile.options.end());
        const ProgramRun run = RunTarvik(folder.Path(), arguments);
        EXPECT_EQ(run.status, hostile.status) << run.errors;
        std::string output;
        for (const std::string& line : run.lines) output += line + "\n";
        EXPECT_FALSE(HoldsAControl(output + run.errors)) << output << run.errors;
        for (const std::string& line : hostile.said)
            EXPECT_NE(output.find(line + "\n"), std::string::npos) << line;
    }
}

}  // namespace console_lines
}  // namespace tarvik::testing
