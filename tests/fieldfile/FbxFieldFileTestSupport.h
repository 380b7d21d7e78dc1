/*
 * A fixture's name picks the record width, Opened opens the file with it and keeps the error
 * state, summary and result alongside, and Dump walks the open file and turns what it reads into
 * one string. That string has the layout of kSameContent, so the spacing, number format and read
 * order in Dump must change together with the expected text. WriteText covers cases without a
 * stored fixture: it writes a body under a fixed first line and returns the name to give to
 * Opened. RefusalNote clears the error state before it checks the values, so a test that needs an
 * earlier code must read it first.
 */
#pragma once
// Helpers shared by the field-file tests: fixture files, opening them, and a dump of
// everything the fixture writer's same_content() holds.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FbxFixtures.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

namespace vuvuvu::fieldfiletest {

using testing::FixtureFolder;

// Files from tests/fixtures/fbxfieldfiles.py, in the fixture folder.
inline std::string FieldFixture(const std::string& name) {
    return testing::FixturePath(name);
}

// The width comes from the name alone, matched anywhere in it, and the file is not looked at. A
// name holding "7700" gives eWide, while one with none of the four numbers, such as
// "array_lifetimes.fbx", gives eNarrow.
inline FbxRecordWidth WidthOf(const std::string& name) {
    for (const char* wide : {"7500", "7600", "7700", "8000"}) {
        if (name.find(wide) != std::string::npos) return FbxRecordWidth::eWide;
    }
    return FbxRecordWidth::eNarrow;
}

inline constexpr FbxRecordWidth kNarrow = FbxRecordWidth::eNarrow;
inline constexpr FbxRecordWidth kWide = FbxRecordWidth::eWide;

struct Opened {
    // decodeThreads 0: the field file's own default. Without an account (null) the
    // file spends from its own.
    explicit Opened(const std::string& name, bool version7 = true, bool checkCrc = true,
                    int32_t decodeThreads = 0, FbxMemoryAccount* account = nullptr)
        : file(WidthOf(name), status) {
        // The mode, thread count and account are set before OpenProject, so they are in force
        // while the file is being opened.
        file.SetVersion7Mode(version7);
        if (decodeThreads != 0) file.SetDecodeThreads(decodeThreads);
        file.SetMemoryAccount(account);
        // A failed open does not stop the constructor; callers test ok before they read and find
        // the reason in status.
        ok = file.OpenProject(FieldFixture(name).c_str(), nullptr, checkCrc, true, &summary);
    }
    // Declared before file, which is constructed with it, so it is built first and destroyed last.
    // Keep this order.
    FbxErrorState status;
    // The constructor's initialiser, with the width from WidthOf, takes the place of this default.
    FbxFieldFile file{kNarrow, status};
    FbxFileHeaderSummary summary;
    bool ok = false;
};

inline std::string Hex(const void* bytes, int32_t length) {
    std::string out;
    // Two digits and the terminating zero.
    char two[3];
    for (int32_t i = 0; i < length; ++i) {
        // The unsigned cast matters for bytes from 0x80 up: as a negative char, 0x80 would widen
        // to ffffff80 and be cut to "ff".
        std::snprintf(two, sizeof two, "%02x", static_cast<const unsigned char*>(bytes)[i]);
        out += two;
    }
    return out;
}

// Gives the count, the first few elements and the last one, so a long array still shows its length
// and its end: 1500 doubles become "1500[-3,-2.75,-2.5,-2.25,..,371.75]". A count of 0 gives "0[]"
// without touching the pointer.
template <typename T>
inline std::string Join(const T* items, int32_t count, int32_t limit = 4) {
    // A stream of its own, so elements print with the default six digits and not with the
    // precision Dump sets.
    std::ostringstream out;
    out << count << "[";
    // The unary plus promotes bytes to int, so 127 prints as a number and not as a character.
    for (int32_t i = 0; i < count && i < limit; ++i) out << (i ? "," : "") << +items[i];
    if (count > limit) out << ",..," << +items[count - 1];
    out << "]";
    return out.str();
}

// Everything same_content() of the fixture writer holds, read through the read API.
inline std::string Dump(FbxFieldFile& f) {
    std::ostringstream out;
    // Seventeen significant digits tell any two doubles apart, so a value that is off in its last
    // bit shows up in the text.
    out.precision(17);
    if (f.OpenReadField("Values")) {
        // Each read takes the next value, and chained << evaluates left to right, so the order
        // here must match the record. These ten values, four strings and one binary value make up
        // the 15 counted.
        out << "Values " << f.ValueCount() << ": " << f.ReadCharValue() << " " << +f.ReadByteValue() << " "
            << f.ReadShortValue() << " " << f.ReadIntValue() << " " << f.ReadIntValue() << " "
            << f.ReadFloatValue() << " " << f.ReadFloatValue() << " " << f.ReadInt64Value() << " "
            << f.ReadDoubleValue() << " " << f.ReadDoubleValue();
        for (int i = 0; i < 4; ++i) out << " <" << f.ReadStringValue() << ">";
        int32_t length = 0;
        // Read in its own statement, so length is set before Hex uses it.
        const void* bytes = f.ReadBinaryValue(length);
        out << " " << Hex(bytes, length) << " left " << f.RemainingValueCount() << "\n";
        f.CloseReadField();
    }
    if (f.OpenReadField("Objects") && f.EnterReadBlock()) {
        // Counting must not use up the records: the expected text has "Models 3" followed by three
        // Model lines from the loop below.
        out << "Models " << f.CountFields("Model") << "\n";
        // Each open moves on to the next Model, and the loop ends when none is left.
        while (f.OpenReadField("Model")) {
            out << "Model " << f.ReadInt64Value();
            // Models 1003 and 1004 hold only their number, so the two strings are read only if
            // values remain.
            if (f.RemainingValueCount() > 0) out << " " << f.ReadStringValue() << " " << f.ReadStringValue();
            if (f.EnterReadBlock()) {
                // The fallback -1 makes a missing Version visible in the text.
                out << " Version " << f.ReadIntField("Version", -1);
                if (f.OpenReadField("Properties70") && f.EnterReadBlock()) {
                    while (f.OpenReadField("P")) {
                        // Four strings, then however many numbers remain: three for Lcl
                        // Translation, one for Visibility.
                        out << " P(" << f.ReadStringValue() << "|" << f.ReadStringValue() << "|"
                            << f.ReadStringValue() << "|" << f.ReadStringValue();
                        while (f.RemainingValueCount() > 0) out << "|" << f.ReadDoubleValue();
                        out << ")";
                        f.CloseReadField();
                    }
                    f.LeaveReadBlock();
                }
                f.CloseReadField();
                f.LeaveReadBlock();
            }
            out << "\n";
            f.CloseReadField();
        }
        if (f.OpenReadField("Geometry")) {
            out << "Geometry " << f.ReadInt64Value() << " " << f.ReadStringValue() << " "
                << f.ReadStringValue();
            if (f.EnterReadBlock()) {
                // Shared by the array reads below; each one sets it before Join uses it.
                int32_t count = 0;
                if (f.OpenReadField("Vertices")) {
                    auto* items = f.ReadDoubleArrayValue(count);
                    // Join copies the elements into text here, so the pointer is not needed once
                    // the field is closed.
                    out << " V" << Join(items, count);
                }
                f.CloseReadField();
                if (f.OpenReadField("PolygonVertexIndex")) {
                    auto* items = f.ReadIntArrayValue(count);
                    out << " I" << Join(items, count);
                }
                f.CloseReadField();
                if (f.OpenReadField("Floats")) {
                    auto* items = f.ReadFloatArrayValue(count);
                    out << " F" << Join(items, count);
                }
                f.CloseReadField();
                if (f.OpenReadField("Longs")) {
                    auto* items = f.ReadInt64ArrayValue(count);
                    out << " L" << Join(items, count);
                }
                f.CloseReadField();
                if (f.OpenReadField("Bools")) {
                    auto* items = f.ReadBoolArrayValue(count);
                    out << " B" << Join(items, count);
                }
                f.CloseReadField();
                if (f.OpenReadField("Bytes")) {
                    auto* items = f.ReadByteArrayValue(count);
                    out << " C" << Join(items, count);
                }
                f.CloseReadField();
                // Prints two flags, "11" when the field opens and its block can be entered
                // although it is empty. The open has to come first, which the left-to-right order
                // of << ensures.
                out << " Empty " << f.OpenReadField("EmptyList") << f.EnterReadBlock();
                f.LeaveReadBlock();
                f.CloseReadField();
                f.LeaveReadBlock();
            }
            out << "\n";
            f.CloseReadField();
        }
        f.LeaveReadBlock();
        f.CloseReadField();
    }
    if (f.OpenReadField("Takes") && f.EnterReadBlock()) {
        // A missing Current prints as "?".
        out << "Take " << f.ReadStringField("Current", "?") << "\n";
        f.LeaveReadBlock();
        f.CloseReadField();
    }
    // A section that could not be opened adds no text, so it shows as a difference from the
    // expected string.
    return out.str();
}

// Written from the fixture writer's values, not from the code under test.
inline constexpr char kSameContent[] =
    "Values 15: x 200 -12345 -123456789 2147483647 1.5 -0.25 -1234567890123456789 3.1415926535897931 "
    "-2.5e-300 <hello> <> <Model::Cube> <say \"hi\"\nnext\rline & more> "
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021222324252627 left 0\n"
    "Models 3\n"
    "Model 1001 Model::Cube Mesh Version 232 P(Lcl Translation|Lcl Translation||A|1|2|3) "
    "P(Visibility|double|Number||1)\n"
    "Model 1003\n"
    "Model 1004\n"
    "Geometry 2002 Geometry::Cube Mesh V1500[-3,-2.75,-2.5,-2.25,..,371.75] "
    "I2000[-50000,-42081,-34162,-26243,..,-20393] F3[0.25,-8,0.001] "
    "L3[-4611686018427387904,7,1099511627776] B3[1,0,1] C3[0,127,255] Empty 11\n"
    "Take Take 001\n";

// Text files written to order, each opened through the field file.
inline std::string WriteText(const std::string& name, const std::string& body) {
    std::string text = "; FBX 7.4.0 project file\n" + body;
    testing::WriteWholeFile(testing::ScratchPath(name), std::vector<unsigned char>(text.begin(), text.end()));
    return name;
}

// The note a read keeps of the first value it refused ("field ..."), "" for none.
inline std::string RefusalNote(FbxFieldFile& f, FbxErrorState& status) {
    status.Clear();
    FbxFieldReadProtocol::CheckValuesIntact(f);
    for (int32_t i = 0; i < status.HistoryCount(); ++i) {
        const std::string said = status.HistoryAt(i);
        if (said.starts_with("field ")) return said;
    }
    return "";
}

}  // namespace vuvuvu::fieldfiletest
