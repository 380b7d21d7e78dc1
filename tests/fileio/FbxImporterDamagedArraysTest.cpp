// Files whose every compressed array fails to decode (a byte flipped in the stream, a
// wrong checksum, a count the stream does not inflate to), read through the importer
// as FBX 7, 6 and 5 binary files: the read fails with code 7 and the file's name
// instead of giving the scene without its arrays as a success, alike on one thread
// and on several that inflate the arrays ahead, strict or relaxed (relaxed, the FBX 7
// reader stops at the first damaged object; the older readers go on to the end of
// the read, and the import fails over the code they kept). Curves whose key flags
// lost their count read on with the keys they have, and the read ends as over any
// damaged array: a repair it is not. So does a text array whose count lies.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::damaged_arrays_import_test {
namespace {

// How the read ended: "read" or "failed", the code and the message; `note`, when
// given, gets the read's note of the first text value it refused ("" without one).
std::string ImportDamaged(const std::string& path, int32_t threads, bool relaxed,
                          std::string* note = nullptr) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    EXPECT_TRUE(settings->SetIntOption("Import|AdvOptGrp|FileFormat|Fbx|ArrayDecodeThreads", threads));
    EXPECT_TRUE(settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck", relaxed));
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "");
    EXPECT_TRUE(importer->InitializeByName(path.c_str(), -1, settings))
        << importer->GetStatus().MessageText();
    const bool read = importer->Import(scene);
    if (note) {
        note->clear();
        const FbxErrorState& status = importer->GetStatus();
        for (int32_t i = 0; i < status.HistoryCount(); ++i) {
            const std::string line = status.HistoryAt(i);
            if (line.rfind("field \"", 0) == 0) {
                *note = line;
                break;
            }
        }
    }
    return std::string(read ? "read" : "failed") + ", code " + std::to_string(importer->GetStatus().Code()) +
           " " + importer->GetStatus().MessageText();
}

TEST(FbxImporterDamagedArraysTest, ArraysThatDoNotDecodeFailTheRead) {
    for (const char* file : {"all_arrays_damaged_7500.fbx", "converter7_packed_damaged_7500.fbx",
                             "all_arrays_damaged_6100.fbx", "all_arrays_damaged_5800.fbx"}) {
        SCOPED_TRACE(file);
        const std::string path = testing::FixturePath(file);
        const std::string failed = "failed, code 7 File is corrupted: '" + std::string(file) + "'";
        for (int32_t threads : {1, 2, 8}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(ImportDamaged(path, threads, false), failed);
            EXPECT_EQ(ImportDamaged(path, threads, true), failed);
        }
    }
    const std::string keyFlags = testing::FixturePath("converter7_keyflags_zeroed_7500.fbx");
    for (bool relaxed : {false, true}) {
        EXPECT_EQ(ImportDamaged(keyFlags, 1, relaxed),
                  "failed, code 7 File is corrupted: 'converter7_keyflags_zeroed_7500.fbx'");
    }
}

// A text array whose "*N" says one element fewer or more than its block holds
// contradicts itself: the read fails as over a damaged binary array, whichever array it
// is, in FBX 7.4 text and in FBX 6.1 text with counted arrays (whose curves keep their
// keys in plain lists).
TEST(FbxImporterDamagedArraysTest, TextArraysWhoseCountLiesFailTheRead) {
    const struct {
        const char* file;
        std::vector<const char*> arrays;
    } forms[] = {
        {"converter7_ascii_7400.fbx",
         {"Vertices", "PolygonVertexIndex", "Normals", "UV", "UVIndex", "Materials", "Weights", "Indexes",
          "Transform", "KeyTime", "KeyValueFloat"}},
        {"converter6_counted_ascii_6100.fbx",
         {"Vertices", "PolygonVertexIndex", "Normals", "UV", "UVIndex", "Materials", "Weights", "Indexes",
          "Transform"}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.file);
        const std::vector<unsigned char> bytes = testing::ReadWholeFile(testing::FixturePath(form.file));
        const std::string sound(bytes.begin(), bytes.end());
        EXPECT_EQ(ImportDamaged(testing::FixturePath(form.file), 1, false).rfind("read, code 0", 0), 0u);
        for (const char* array : form.arrays) {
            const std::string key = std::string("\t") + array + ": *";
            const size_t at = sound.find(key);
            ASSERT_NE(at, std::string::npos) << array;
            const size_t digits = at + key.size();
            const size_t end = sound.find(' ', digits);
            const int32_t count = std::stoi(sound.substr(digits, end - digits));
            for (int32_t slip : {-1, 1}) {
                const std::string name =
                    std::string("lying_") + array + (slip < 0 ? "_short_" : "_long_") + form.file;
                SCOPED_TRACE(name);
                const std::string lying =
                    sound.substr(0, digits) + std::to_string(count + slip) + sound.substr(end);
                testing::WriteWholeFile(testing::ScratchPath(name),
                                        std::vector<unsigned char>(lying.begin(), lying.end()));
                const std::string failed = "failed, code 7 File is corrupted: '" + name + "'";
                EXPECT_EQ(ImportDamaged(testing::ScratchPath(name), 1, false), failed);
                EXPECT_EQ(ImportDamaged(testing::ScratchPath(name), 1, true), failed);
            }
        }
    }
}

// Where "*N" of the first array called `array` in `text` starts and ends.
struct CountPlace {
    size_t digits = std::string::npos;
    size_t end = std::string::npos;
    int64_t count = 0;
};

CountPlace FindCount(const std::string& text, const char* array) {
    CountPlace place;
    const std::string key = std::string("\t") + array + ": *";
    const size_t at = text.find(key);
    if (at == std::string::npos) return place;
    place.digits = at + key.size();
    place.end = text.find(' ', place.digits);
    place.count = std::stoll(text.substr(place.digits, place.end - place.digits));
    return place;
}

// Every way a text array's "*N" can disagree with its block or be no count of the
// digits writers write (more after them, a real spelling), in FBX 7.4 text, FBX 6.1
// counted text and FBX 5 counted text, for the arrays whose counts a reader sizes or
// checks geometry by before it reads the values (points, corners, a layer element,
// the NURBS points, multiplicities and knots): each is damage, and the read fails as
// over a damaged binary array. An honest "*0" over an empty block still reads.
TEST(FbxImporterDamagedArraysTest, EveryTextCountLieFailsTheRead) {
    const struct {
        const char* file;
        std::vector<const char*> arrays;
    } forms[] = {
        {"converter7_ascii_7400.fbx", {"Vertices", "PolygonVertexIndex", "Normals", "UV"}},
        {"converter6_counted_ascii_6100.fbx", {"Vertices", "PolygonVertexIndex", "Normals", "UV"}},
        {"decisions5_counted_ascii_5800.fbx", {"Vertices", "PolygonVertexIndex", "Normals", "UV"}},
        {"decisions7_ascii_7400.fbx", {"UserData"}},
        {"crossnurbs7_ascii_7400.fbx", {"Points", "MultiplicityU", "KnotVectorU"}},
        {"crossnurbs6_counted_ascii_6100.fbx", {"Points", "MultiplicityU", "KnotVectorU"}},
        {"surfaces5_counted_ascii_5000.fbx", {"Points", "MultiplicityU", "KnotVectorU"}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.file);
        const std::vector<unsigned char> bytes = testing::ReadWholeFile(testing::FixturePath(form.file));
        const std::string sound(bytes.begin(), bytes.end());
        EXPECT_EQ(ImportDamaged(testing::FixturePath(form.file), 1, false).rfind("read", 0), 0u);
        for (const char* array : form.arrays) {
            const CountPlace place = FindCount(sound, array);
            ASSERT_NE(place.digits, std::string::npos) << array;
            ASSERT_GT(place.count, 1) << array;
            const std::pair<const char*, std::string> lies[] = {
                {"none", "0"},
                {"negative", "-" + std::to_string(place.count)},
                {"word", "abc"},
                {"past_int32", "3000000000"},
                {"past_8_byte_bound", std::to_string(int64_t(1) << 28)},
                {"short", std::to_string(place.count - 1)},
                {"long", std::to_string(place.count + 1)},
                {"trailing", std::to_string(place.count) + "abc"},
                {"real", std::to_string(place.count) + ".0"},
                {"exponent", std::to_string(place.count) + "e0"},
            };
            for (const auto& [what, count] : lies) {
                const std::string name = std::string("count_") + what + "_" + array + "_" + form.file;
                SCOPED_TRACE(name);
                const std::string lying = sound.substr(0, place.digits) + count + sound.substr(place.end);
                testing::WriteWholeFile(testing::ScratchPath(name),
                                        std::vector<unsigned char>(lying.begin(), lying.end()));
                const std::string failed = "failed, code 7 File is corrupted: '" + name + "'";
                EXPECT_EQ(ImportDamaged(testing::ScratchPath(name), 1, false), failed);
                EXPECT_EQ(ImportDamaged(testing::ScratchPath(name), 1, true), failed);
            }
        }
    }
}

// The file with value `index` of the first list called `array` spelled `value`: the
// values follow "a: " in a counted array, the name's colon in a plain list.
std::string Respelled(const std::string& text, const char* array, int32_t index, const std::string& value) {
    const std::string key = std::string("\t") + array + ": ";
    size_t at = text.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    if (text[at] == '*') at = text.find("a: ", at) + 3;
    for (int32_t k = 0; k < index; ++k) at = text.find(',', at) + 1;
    const size_t end = text.find_first_of(",\r\n", at);
    return text.substr(0, at) + value + text.substr(end);
}

// The file with a quote that nothing closes before the last value of the first list
// called `array` ("0.3125 turned into "\"0.3125"), which ends at the first line end no
// comma comes before.
std::string LastValueOpenQuoted(const std::string& text, const char* array) {
    const std::string key = std::string("\t") + array + ": ";
    size_t at = text.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    if (text[at] == '*') at = text.find("a: ", at) + 3;
    size_t end = text.find_first_of("\r\n", at);
    while (end != std::string::npos && text[end - 1] == ',')
        end = text.find_first_of("\r\n", text.find_first_not_of("\r\n", end));
    const size_t last = text.find_last_of(", \t", end - 1) + 1;
    return text.substr(0, last) + '"' + text.substr(last);
}

// The points as read: the first mesh's second control point's x, the fourth value of
// the file's first "Vertices"; NaN when the read fails.
double SecondPointX(const std::string& path, std::string& answer) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "");
    EXPECT_TRUE(importer->InitializeByName(path.c_str(), -1, settings))
        << importer->GetStatus().MessageText();
    const bool read = importer->Import(scene);
    answer = std::string(read ? "read" : "failed") + ", code " + std::to_string(importer->GetStatus().Code());
    for (int32_t g = 0; read && g < scene->GetGeometryCount(); ++g) {
        auto* mesh = dynamic_cast<FbxMesh*>(scene->GetGeometry(g));
        if (mesh && mesh->ControlPointCount() > 1) return mesh->ControlPointAt(1)[0];
    }
    return std::nan("");
}

// Every value of a numeric text list is a number, in FBX 7 counted arrays and in FBX
// 6.1 and 5 text, plain or counted: one that is not (a word, an empty quoted text, a
// lone sign or exponent, a number with more after it or beside its quotes) fails the
// read as damage, as a lying count does, in points and in polygon corners alike; a
// corner spelled as a real is its value where that is whole ("1.0", "1e0"), else no
// whole number. What exporters write
// for infinity and NaN reads as such (the Windows runtime's "1.#INF", "-1.#IND" and
// "1.#QNAN" among them), and so does a quoted number.
TEST(FbxImporterDamagedArraysTest, TextValuesThatAreNoNumberFailTheRead) {
    const double inf = HUGE_VAL;
    const double nan = std::nan("");
    const char* const kQuotes = " (a quote left open or text beside its quotes)";
    // A value refused is named after the field's name: `shown` is what the read kept of it.
    const struct {
        const char* value;
        bool number;
        double x;
        const char* shown = "";
        const char* why = "";
    } cases[] = {
        {"x", false, 0, "x"},
        {"\"\"", false, 0},
        {"*", false, 0, "*"},
        {"-", false, 0, "-"},
        {"e", false, 0, "e"},
        {"1.0abc", false, 0, "1.0abc"},
        {"1e", false, 0, "1e"},
        {"1.#INFx", false, 0, "1.#INFx"},
        {"inf", true, inf},
        {"-inf", true, -inf},
        {"nan", true, nan},
        {"1.#INF", true, inf},
        {"-1.#IND", true, nan},
        {"1.#QNAN", true, nan},
        {"-1.#INF00", true, -inf},
        {"\"2.5\"", true, 2.5},
        {"+2.5", true, 2.5},
        {"25e-1", true, 2.5},
        {"\"2.5\"abc", false, 0, "2.5", kQuotes},
        {"abc\"2.5\"", false, 0, "2.5", kQuotes},
        {"nan(1)", false, 0, "nan(1)"},
        {"\"0.123456789012345678901234567890123456789\"x", false, 0, "0.123456789012345678901234567890",
         kQuotes},
    };
    for (const char* file :
         {"converter7_ascii_7400.fbx", "converter6_counted_ascii_6100.fbx", "converter6_ascii_6100.fbx",
          "decisions5_ascii_5800.fbx", "decisions5_counted_ascii_5800.fbx"}) {
        SCOPED_TRACE(file);
        const std::vector<unsigned char> bytes = testing::ReadWholeFile(testing::FixturePath(file));
        const std::string sound(bytes.begin(), bytes.end());
        std::string answer;
        EXPECT_EQ(SecondPointX(testing::FixturePath(file), answer), 1.0);
        EXPECT_EQ(answer, "read, code 0");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.value);
            const std::string name = std::string("spelled_") + file;
            const std::string spelled = Respelled(sound, "Vertices", 3, c.value);
            ASSERT_FALSE(spelled.empty());
            testing::WriteWholeFile(testing::ScratchPath(name),
                                    std::vector<unsigned char>(spelled.begin(), spelled.end()));
            if (!c.number) {
                const std::string failed = "failed, code 7 File is corrupted: '" + name + "'";
                std::string note;
                EXPECT_EQ(ImportDamaged(testing::ScratchPath(name), 1, false, &note), failed);
                EXPECT_EQ(note, std::string("field \"Vertices\": \"") + c.shown + "\" is no number" + c.why);
                EXPECT_EQ(ImportDamaged(testing::ScratchPath(name), 1, true), failed);
                continue;
            }
            const double x = SecondPointX(testing::ScratchPath(name), answer);
            EXPECT_EQ(answer, "read, code 0");
            if (std::isnan(c.x)) {
                EXPECT_TRUE(std::isnan(x)) << x;
            } else {
                EXPECT_EQ(x, c.x);
            }
        }
        // The second corner is 1 in every form.
        const struct {
            const char* value;
            bool number;
            const char* shown = "";
            const char* why = " is no number";
        } corners[] = {
            {"1", true},
            {"\"1\"", true},
            {"+1", true},
            {"x", false, "x"},
            {"\"\"", false},
            {"1abc", false, "1abc"},
            {"1.0", true},
            {"1e0", true},
            {"7.038531e-26", false, "7.038531e-26", " is no whole number"},
            {"1.5", false, "1.5", " is no whole number"},
            {"inf", false, "inf", " is no whole number"},
            {"nan", false, "nan", " is no whole number"},
            {"nan(1)", false, "nan(1)"},
            {"\"1\"x", false, "1", " is no number (a quote left open or text beside its quotes)"},
            {"x\"1\"", false, "1", " is no number (a quote left open or text beside its quotes)"},
        };
        for (const auto& corner : corners) {
            SCOPED_TRACE(corner.value);
            const std::string name = std::string("corner_") + file;
            const std::string spelled = Respelled(sound, "PolygonVertexIndex", 1, corner.value);
            ASSERT_EQ(Respelled(sound, "PolygonVertexIndex", 1, "1"), sound);
            testing::WriteWholeFile(testing::ScratchPath(name),
                                    std::vector<unsigned char>(spelled.begin(), spelled.end()));
            std::string note;
            const std::string answer = ImportDamaged(testing::ScratchPath(name), 1, false, &note);
            if (corner.number) {
                EXPECT_EQ(answer.rfind("read, code 0", 0), 0u) << answer;
                EXPECT_EQ(note, "");
            } else {
                EXPECT_EQ(answer, "failed, code 7 File is corrupted: '" + name + "'");
                EXPECT_EQ(note,
                          std::string("field \"PolygonVertexIndex\": \"") + corner.shown + '"' + corner.why);
            }
        }
        // A quote that nothing closes before a list's last value (a point's last
        // coordinate, the last corner) leaves no number there: the read fails.
        for (const char* array : {"Vertices", "PolygonVertexIndex"}) {
            SCOPED_TRACE(std::string("open quote last in ") + array);
            const std::string name = std::string("open_quote_") + file;
            const std::string spelled = LastValueOpenQuoted(sound, array);
            ASSERT_EQ(spelled.size(), sound.size() + 1);
            testing::WriteWholeFile(testing::ScratchPath(name),
                                    std::vector<unsigned char>(spelled.begin(), spelled.end()));
            std::string note;
            EXPECT_EQ(ImportDamaged(testing::ScratchPath(name), 1, false, &note),
                      "failed, code 7 File is corrupted: '" + name + "'");
            // The list's last value, whatever the file holds there.
            EXPECT_EQ(note.rfind(std::string("field \"") + array + "\": \"", 0), 0u) << note;
            EXPECT_TRUE(note.ends_with(std::string("\" is no number") + kQuotes)) << note;
        }
    }
}

// "*0" over a block of no values says what is there: the normals read empty, and the
// read goes on (strict, with the count check's warning) instead of failing as damaged.
TEST(FbxImporterDamagedArraysTest, HonestEmptyTextArraysRead) {
    for (const char* file : {"converter7_ascii_7400.fbx", "converter6_counted_ascii_6100.fbx"}) {
        SCOPED_TRACE(file);
        const std::vector<unsigned char> bytes = testing::ReadWholeFile(testing::FixturePath(file));
        const std::string sound(bytes.begin(), bytes.end());
        const CountPlace place = FindCount(sound, "Normals");
        ASSERT_NE(place.digits, std::string::npos);
        const size_t open = sound.find("{", place.end);
        const size_t close = sound.find("}", open);
        ASSERT_NE(close, std::string::npos);
        const std::string empty =
            sound.substr(0, place.digits) + "0 {\n\t\t\ta: \n\t\t" + sound.substr(close);
        const std::string name = std::string("empty_normals_") + file;
        testing::WriteWholeFile(testing::ScratchPath(name),
                                std::vector<unsigned char>(empty.begin(), empty.end()));
        for (bool relaxed : {false, true}) {
            const std::string answer = ImportDamaged(testing::ScratchPath(name), 1, relaxed);
            EXPECT_EQ(answer.rfind("read", 0), 0u) << answer;
            EXPECT_EQ(answer.find("corrupted"), std::string::npos) << answer;
        }
    }
}

}  // namespace
}  // namespace vuvuvu::damaged_arrays_import_test
