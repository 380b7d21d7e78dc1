// What a read says of a file cut short, or of a record whose values do not take its bytes,
// checked against the places the fixture writer recorded as it wrote the file
// (fbxfieldfiles.py's cut_places_* and unfilled_*, with their ".places"), not against a
// second reading of it: a binary file cut inside a record's header, its name or its
// values, right after it, or inside the footer after the records; a text file cut
// inside the innermost block open or a quoted text, a comment's brace opening nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FbxFieldFileTestSupport.h"
#include "FbxFixtures.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using namespace fieldfiletest;

// One line of a ".places" file (fbxwriter.write_places).
struct WrittenPlace {
    std::string kind;  // record, footer, block, quote, comment
    int64_t depth = 0;
    std::vector<int64_t> at;
    std::string name;
};

std::vector<WrittenPlace> PlacesOf(const std::string& file) {
    const std::string path = FieldFixture(file.substr(0, file.size() - 4) + ".places");
    std::ifstream in(path, std::ios::binary);
    std::vector<WrittenPlace> places;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        WrittenPlace place;
        fields >> place.kind >> place.depth;
        const int numbers = place.kind == "record" ? 4 : place.kind == "footer" ? 1 : 2;
        for (int k = 0; k < numbers; ++k) {
            int64_t offset = 0;
            fields >> offset;
            place.at.push_back(offset);
        }
        if (fields.get() == ' ') std::getline(fields, place.name);
        places.push_back(place);
    }
    EXPECT_FALSE(places.empty()) << path;
    return places;
}

const WrittenPlace& Find(const std::vector<WrittenPlace>& places, const std::string& kind,
                         const std::string& name) {
    for (const WrittenPlace& place : places) {
        if (place.kind == kind && place.name == name) return place;
    }
    ADD_FAILURE() << "no " << kind << " " << name;
    return places.front();
}

bool HistoryHolds(const FbxErrorState& status, const std::string& note) {
    for (int32_t i = 0; i < status.HistoryCount(); ++i) {
        if (status.HistoryAt(i) == note) return true;
    }
    return false;
}

std::string History(const FbxErrorState& status) {
    std::string all;
    for (int32_t i = 0; i < status.HistoryCount(); ++i) all += std::string(status.HistoryAt(i)) + "\n";
    return all;
}

// The first `length` bytes of the fixture, opened; its status.
struct OpenedCut {
    OpenedCut(const std::string& file, int64_t length) : name("cut_" + std::to_string(length) + "_" + file) {
        std::vector<unsigned char> bytes = testing::ReadWholeFile(FieldFixture(file));
        bytes.resize(size_t(length));
        testing::WriteWholeFile(testing::ScratchPath(name), bytes);
        opened.emplace(name);
    }
    std::string name;
    std::optional<Opened> opened;
};

// What the writer's places say of a cut after `n` bytes of a binary file: the
// top-level record it falls in (a read of that list meets it first) and which part of
// it, right after the last record, or the footer after the records.
std::string BinaryNote(const std::vector<WrittenPlace>& places, int64_t n, int64_t fieldBytes) {
    const std::string ends = "the file ends at byte " + std::to_string(n) + ", ";
    const int64_t null = Find(places, "footer", "").at[0];
    for (const WrittenPlace& place : places) {
        if (place.kind != "record" || place.depth != 0) continue;
        const int64_t start = place.at[0], nameStart = place.at[1], values = place.at[2], end = place.at[3];
        const std::string byte = " at byte " + std::to_string(start);
        if (n > start && n < nameStart) return ends + "inside the record" + byte;
        if (n >= nameStart && n < values) return ends + "inside the name of the record" + byte;
        if (n >= values && n < end) return ends + "inside the record \"" + place.name + "\"" + byte;
        if (n == end && end == null) {
            return ends + "right after the record \"" + place.name + "\"" + byte +
                   ", without the null record that ends its list";
        }
    }
    // Before its whole end offset is there, the null record's zeros might begin a record.
    return ends + (n - null >= fieldBytes
                       ? "inside the footer at byte " + std::to_string(null) + " that ends its records"
                       : "inside the record or the footer at byte " + std::to_string(null));
}

// What they say of a cut after `n` bytes of a text file: the quoted text left open,
// else the innermost block whose closing brace is not there, else a record at the top.
std::string TextNote(const std::vector<WrittenPlace>& places, int64_t n) {
    const std::string ends = "the file ends at byte " + std::to_string(n) + ", ";
    int64_t innermost = -1;
    for (const WrittenPlace& place : places) {
        const bool open = place.at.size() == 2 && place.at[0] < n && n <= place.at[1];
        if (open && place.kind == "quote") return ends + "inside a quoted text";
        if (open && place.kind == "block") innermost = std::max(innermost, place.at[0]);
    }
    return innermost >= 0 ? ends + "inside the block opened at byte " + std::to_string(innermost)
                          : ends + "inside a record whose values go on";
}

enum class At { eStart, eNameStart, eValuesStart, eEnd };

TEST(FbxFieldFileCutPlacesTest, ABinaryCutSaysTheRecordPartOrFooter) {
    const struct {
        const char* kind;
        const char* name;
        At at;
        int64_t delta;
    } cuts[] = {
        {"record", "Objects", At::eStart, 5},           // its header
        {"record", "Objects", At::eNameStart, 3},       // "Obj" of its name
        {"record", "Connections", At::eNameStart, 10},  // all but the last letter
        {"record", "Takes", At::eNameStart, 0},         // none of its name
        {"record", "Geometry", At::eValuesStart, 3},    // a child's values
        {"record", "Takes", At::eEnd, 0},               // the list's null record missing
        {"footer", "", At::eStart, 1},                  // its end offset not all there
        {"footer", "", At::eStart, 9},
        {"footer", "", At::eStart, 12},
    };
    for (const char* file : {"cut_places_7400.fbx", "cut_places_7500.fbx"}) {
        const std::vector<WrittenPlace> places = PlacesOf(file);
        const int64_t fieldBytes = WidthOf(file) == kWide ? 8 : 4;
        for (const auto& cut : cuts) {
            const WrittenPlace& place = Find(places, cut.kind, cut.name);
            const int64_t n = place.at[size_t(cut.at)] + cut.delta;
            SCOPED_TRACE(std::string(file) + " " + cut.kind + " " + cut.name + " +" +
                         std::to_string(cut.delta));
            const std::string note = BinaryNote(places, n, fieldBytes);
            OpenedCut opened(file, n);
            EXPECT_FALSE(opened.opened->ok);
            EXPECT_TRUE(HistoryHolds(opened.opened->status, note)) << note << "\n"
                                                                   << History(opened.opened->status);
        }
    }
}

TEST(FbxFieldFileCutPlacesTest, ATextCutSaysTheInnermostBlockOpen) {
    const char* file = "cut_places_ascii_7400.fbx";
    const std::vector<WrittenPlace> places = PlacesOf(file);
    const struct {
        const char* kind;
        const char* name;
        int32_t end;  // 0: the place's first offset (a brace, a quote), 1: its second
        int64_t delta;
    } cuts[] = {
        {"block", "Model", 0, 1},  // right after its brace
        {"comment", "", 1, 0},     // after "\0; note {", whose brace opens nothing
        {"block", "Properties70", 0, 3}, {"block", "Model", 1, 2},  // after its closing brace, its line ended
        {"block", "Vertices", 0, 5},                                // an array's block
        {"block", "Geometry", 1, 1},     {"block", "Objects", 1, 0},  // its closing brace not there
        {"block", "Takes", 0, 2},
    };
    for (const auto& cut : cuts) {
        const WrittenPlace& place = Find(places, cut.kind, cut.name);
        const int64_t n = place.at[size_t(cut.end)] + cut.delta;
        SCOPED_TRACE(std::string(cut.kind) + " " + cut.name + " at " + std::to_string(n));
        const std::string note = TextNote(places, n);
        OpenedCut opened(file, n);
        EXPECT_FALSE(opened.opened->ok);
        EXPECT_TRUE(HistoryHolds(opened.opened->status, note)) << note << "\n"
                                                               << History(opened.opened->status);
    }
    // Inside each quoted text of "Properties70", two bytes in.
    for (const WrittenPlace& place : places) {
        if (place.kind != "quote" || place.at[1] - place.at[0] < 3) continue;
        if (place.at[0] < Find(places, "block", "Properties70").at[0]) continue;
        const int64_t n = place.at[0] + 2;
        SCOPED_TRACE("quote at " + std::to_string(n));
        OpenedCut opened(file, n);
        EXPECT_TRUE(HistoryHolds(opened.opened->status, TextNote(places, n)))
            << History(opened.opened->status);
        break;
    }
}

// A record whose values do not take exactly its value bytes is damage said with the
// record, in both header widths. Its "Content" (one case a top-level record) leaves
// bytes over, as many as its case's name ends in, whatever its values are: a raw value
// one byte short of them, a text, a number, numbers, a raw or compressed array, no
// values at all. Or its values do not fit them, which the note says as it is for each.
TEST(FbxFieldFileCutPlacesTest, ValuesThatDoNotTakeTheirBytesAreDamage) {
    const std::map<std::string, std::string> misfits = {
        {"PastText", "its value 1 of 1, at value byte 0, runs past its 10 value bytes"},
        {"PastRaw", "its value 1 of 1, at value byte 0, runs past its 105 value bytes"},
        {"PastScalar", "its value 1 of 1, at value byte 0, runs past its 4 value bytes"},
        {"PastArray", "its value 1 of 1, at value byte 0, runs past its 24 value bytes"},
        {"PastCount", "its value 11 of 11, at value byte 50, runs past its 50 value bytes"},
        {"TooMany", "its value count 3 is more than its 4 value bytes hold"},
        {"UnknownType", "its value 1 of 1, at value byte 0, has an unknown type code 0x78"},
        {"NegativeLength", "its value 2 of 2, at value byte 5, has a negative length"},
        {"UnknownEncoding", "its value 1 of 1, at value byte 0, is an array of unknown encoding 2"},
    };
    for (const char* file : {"unfilled_7400.fbx", "unfilled_7500.fbx"}) {
        const std::vector<WrittenPlace> places = PlacesOf(file);
        Opened opened(file);
        ASSERT_TRUE(opened.ok) << History(opened.status);
        std::set<std::string> seen;
        for (size_t k = 0; k + 1 < places.size(); ++k) {
            const WrittenPlace& top = places[k];
            if (top.kind != "record" || top.depth != 0) continue;
            const WrittenPlace& content = places[k + 1];
            SCOPED_TRACE(std::string(file) + " " + top.name);
            ASSERT_TRUE(opened.file.OpenReadField(top.name.c_str()));
            const size_t underscore = top.name.rfind('_');
            const auto misfit = misfits.find(top.name);
            if (underscore == std::string::npos && misfit == misfits.end()) {
                EXPECT_TRUE(opened.file.EnterReadBlock());
                if (opened.file.OpenReadField("Content")) {
                    EXPECT_EQ(opened.file.ValueCount(), 2);
                    opened.file.CloseReadField();
                }
                opened.file.LeaveReadBlock();
                opened.file.CloseReadField();
                continue;
            }
            std::string note = "field \"Content\" at byte " + std::to_string(content.at[0]) + ": ";
            if (misfit != misfits.end()) {
                note += misfit->second;
                seen.insert(top.name);
            } else {
                const int64_t over = std::stoll(top.name.substr(underscore + 1));
                const int64_t valueBytes = content.at[3] - content.at[2];
                note += "its values take " + std::to_string(valueBytes - over) + " of its " +
                        std::to_string(valueBytes) + " value bytes";
            }
            EXPECT_FALSE(opened.file.EnterReadBlock());
            EXPECT_EQ(opened.status.Code(), 7);
            EXPECT_TRUE(HistoryHolds(opened.status, note)) << note << "\n" << History(opened.status);
            opened.file.CloseReadField();
        }
        EXPECT_EQ(seen.size(), misfits.size()) << "a case of the table is missing from " << file;
    }
}

}  // namespace
}  // namespace vuvuvu
