#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/records/internal/FbxPropertyFlags.h"
#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxHalfFloat.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"

namespace vuvuvu::fbx7_properties_test {

using testing::kSceneForms;

class FbxProperties70Test : public testing::FbxReaderV7Test {
protected:
    // The generic node "Props" of the scene fixture, read in one form.
    FbxObject* ReadProps(const std::string& form) {
        if (!OpenSection("scene7" + form)) return nullptr;
        ReadObjects();
        return mReader->FindObjectById(100);
    }

    static FbxPropertyRef Find(const FbxObject& object, const char* path) {
        return object.RootProperty().FindByPath(path, "|", FbxNameMatch::eExact);
    }

    template <typename T>
    static T Value(const FbxPropertyRef& property) {
        T value{};
        EXPECT_TRUE(property.GetValueTyped(&value, property.GetValueType()));
        return value;
    }

    // Writes one "Props" block holding a "Properties70" block of the "P" records
    // `writeRecords` writes into a fresh file, reads them back into a new generic
    // node and returns it; null when the file could not be written or opened.
    template <typename WriteRecords>
    FbxGenericNode* WriteAndReadProps(const char* fileName, WriteRecords writeRecords) {
        FbxErrorState status;
        FbxFieldFile file(FbxRecordWidth::eWide, status);
        file.SetVersion7Mode(true);
        const std::string path = testing::ScratchPath(fileName);
        if (!file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7500, true, false,
                                     nullptr))
            return nullptr;
        file.BeginWriteField("Props");
        file.BeginWriteBlock();
        file.BeginWriteField("Properties70");
        file.BeginWriteBlock();
        writeRecords(file);
        file.EndWriteBlock();
        file.EndWriteField();
        file.EndWriteBlock();
        file.EndWriteField();
        if (!file.Close()) return nullptr;
        bool readWell = false;
        FbxGenericNode* props = ReadPropsAt(path, readWell);
        EXPECT_TRUE(!props || readWell);
        return props;
    }

    // The "Props" block of the file at `path` read into a new generic node, `readWell`
    // what its "Properties70" read answered; null when the file could not be opened.
    FbxGenericNode* ReadPropsAt(const std::string& path, bool& readWell) {
        if (!mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain)) return nullptr;
        mReader->LoadReadOptions();
        FbxFieldFile& read = *mReader->GetFieldFile();
        if (!read.OpenFirstSection() || !read.OpenReadField("Props") || !read.EnterReadBlock())
            return nullptr;
        FbxGenericNode* props = FbxGenericNode::Create(mManager, "Props");
        readWell = mReader->ReadProperties70(*props);
        read.LeaveReadBlock();
        read.CloseReadField();
        return props;
    }

    // A text file, written here, whose "Props" block holds a "Properties70" block of the
    // one record `record`, read into a new generic node; null when it could not be opened.
    FbxGenericNode* ReadTextProps(const char* fileName, const std::string& record) {
        const std::string path = testing::ScratchPath(fileName);
        const std::string text =
            "; FBX 7.4.0 project file\nProps:  {\n\tProperties70:  {\n\t\t" + record + "\n\t}\n}\n";
        testing::WriteWholeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
        bool readWell = false;
        return ReadPropsAt(path, readWell);
    }
};

// One row per value type: the property's value, and its limits when it has them.
struct ScalarCase {
    const char* name;
    FbxValueType type;
    double value;
    double low;
    double high;
};

constexpr ScalarCase kScalars[] = {
    {"ByteP", FbxValueType::Byte, -5, -10, 10},
    {"UByteP", FbxValueType::UByte, 200, 0, 255},
    {"ShortP", FbxValueType::Short, -300, -1000, 1000},
    {"UShortP", FbxValueType::UShort, 60000, 0, 65535},
    {"UIntP", FbxValueType::UInteger, 4000000000.0, 0, 4294967295.0},
    {"ULongP", FbxValueType::ULongLong, 9000000000000000000.0, 0, 9100000000000000000.0},
    {"HalfP", FbxValueType::HalfFloat, 1.5, 0, 2},
    // Stored in one byte: its value reads, not four bytes of the record.
    {"BoolP", FbxValueType::Bool, 1, 0, 1},
    {"IntP", FbxValueType::Integer, 42, -100, 100},
    {"FloatP", FbxValueType::Float, 0.25, -1, 1},
    {"NumberP", FbxValueType::Number, 0.5, 0, 1},
    {"CompoundP|Child", FbxValueType::Number, 7, 0, 10},
};

TEST_F(FbxProperties70Test, EveryValueTypeReadsAlikeInEveryForm) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        FbxObject* props = ReadProps(form);
        ASSERT_NE(props, nullptr);
        for (const ScalarCase& row : kScalars) {
            SCOPED_TRACE(row.name);
            const FbxPropertyRef property = Find(*props, row.name);
            ASSERT_TRUE(property.IsValid());
            EXPECT_EQ(property.GetValueType(), row.type);
            double value = 0;
            ASSERT_TRUE(property.GetValueTyped(&value, FbxValueType::Number));
            EXPECT_DOUBLE_EQ(value, row.value);
            EXPECT_DOUBLE_EQ(property.GetLimitLow(), row.low);
            EXPECT_DOUBLE_EQ(property.GetLimitHigh(), row.high);
            EXPECT_TRUE(property.TestFlag(0x10));  // "U"
            EXPECT_TRUE(property.TestFlag(kFbxPropertyCreatedByReader));
        }
        EXPECT_EQ(Value<int64_t>(Find(*props, "LongP")), -1234567890123);
        const FbxPropertyRef vector2 = Find(*props, "Vec2P");
        double pair[2] = {};
        ASSERT_TRUE(vector2.GetValueTyped(pair, FbxValueType::Vector2));
        EXPECT_EQ(pair[1], 2.0);
        // The data-type name is looked up before the type name.
        const FbxPropertyRef color = Find(*props, "ColorP");
        EXPECT_STREQ(color.GetDataType().GetNameText(), "Color");
        double rgb[3] = {};
        ASSERT_TRUE(color.GetValueTyped(rgb, FbxValueType::Vector));
        EXPECT_EQ(rgb[2], 0.375);
        double four[4] = {};
        ASSERT_TRUE(Find(*props, "Vec4P").GetValueTyped(four, FbxValueType::Vector4));
        EXPECT_EQ(four[3], 4.0);
        const FbxAffineMatrix matrix = Find(*props, "MatrixP").GetMatrix();
        EXPECT_EQ(matrix.ElementAt(0, 0), 0.5);
        EXPECT_EQ(matrix.ElementAt(3, 2), 14.5);
        EXPECT_STREQ(Find(*props, "TextP").GetStringValue().Text(), "hello");
        EXPECT_DOUBLE_EQ(Value<FbxTimeValue>(Find(*props, "TimeP")).Seconds(), 2.0);
        const FbxLength distance = Find(*props, "DistP").GetDistance();
        EXPECT_EQ(distance.GetValue(), 2.5f);
        EXPECT_EQ(Value<FbxCalendarTime>(Find(*props, "DateP")).Year(), 2024);
        EXPECT_EQ(Value<FbxCalendarTime>(Find(*props, "BadDateP")).Year(), 0);
        EXPECT_TRUE(Find(*props, "RefP").IsValid());
        EXPECT_TRUE(Find(*props, "CompoundP").IsValid());
        // A child whose parent does not exist makes nothing; nor does an unknown type.
        EXPECT_FALSE(Find(*props, "Missing|Child").IsValid());
        EXPECT_FALSE(Find(*props, "Missing").IsValid());
        EXPECT_FALSE(Find(*props, "UnknownP").IsValid());
        // Names are cut at 1022 characters.
        EXPECT_TRUE(Find(*props, std::string(1022, 'N').c_str()).IsValid());
        EXPECT_FALSE(Find(*props, std::string(1100, 'N').c_str()).IsValid());
        Renew();
    }
}

// Stored in eight bytes: the enum reads its value, then its items ("~" separated, the
// empty one skipped) are added and the value set again.
TEST_F(FbxProperties70Test, EnumItemsFollowTheValue) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        FbxObject* props = ReadProps(form);
        ASSERT_NE(props, nullptr);
        const FbxPropertyRef property = Find(*props, "EnumP");
        ASSERT_EQ(property.GetEnumCount(), 3);
        EXPECT_STREQ(property.GetEnumItem(0), "a");
        EXPECT_STREQ(property.GetEnumItem(2), "c");
        EXPECT_EQ(Value<int32_t>(property), 1);
        Renew();
    }
}

// A blob is sized by the bytes that arrive, never by its declared total alone: two
// chunks making the total, a chunk short of it, and chunks past it (cut at the total).
TEST_F(FbxProperties70Test, BlobsTakeTheBytesThereUpToTheTotal) {
    struct BlobCase {
        const char* name;
        int32_t size;
    };
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        FbxObject* props = ReadProps(form);
        ASSERT_NE(props, nullptr);
        for (const BlobCase& row :
             {BlobCase{"BlobP", 100}, BlobCase{"ShortBlobP", 40}, BlobCase{"LongBlobP", 10}}) {
            SCOPED_TRACE(row.name);
            const FbxBlobValue blob = Find(*props, row.name).GetBlob();
            ASSERT_EQ(blob.GetSize(), row.size);
            const auto* bytes = static_cast<const unsigned char*>(blob.GetData());
            for (int32_t k = 0; k < row.size; ++k) ASSERT_EQ(bytes[k], (k * 13) % 256);
        }
        EXPECT_EQ(Status().Code(), eFbxSuccess);
        Renew();
    }
}

struct FlagCase {
    const char* text;
    uint32_t bits;
};

// "L" and "M" take the next character's digit value, which is then read again.
TEST(FbxPropertyFlagsTest, FlagTextsGiveTheirBits) {
    const FlagCase cases[] = {
        {"A", 0x2},
        {"A+UH", 0x2 | 0x4 | 0x10 | 0x20},
        {"L1", 0x80},
        {"L0", 0x780},
        {"Le", 0x700},
        {"L", 0x780},
        {"M9", 9u << 11},
        {"Mf", 0x7800},
        {"AL1M0H", 0x2 | 0x80 | 0x7800 | 0x20},
        {"xyz", 0},
    };
    for (const FlagCase& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParsePropertyFlags(row.text).bits, row.bits);
    }
    EXPECT_EQ(PropertyFlagDigitValue('a'), 10);
    EXPECT_EQ(PropertyFlagDigitValue('\0'), 15);
}

TEST_F(FbxProperties70Test, FlagsOfTheRecordReplaceThePropertysOwn) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        FbxObject* props = ReadProps(form);
        ASSERT_NE(props, nullptr);
        const uint32_t flags = Find(*props, "FlagsP").GetFlags();
        EXPECT_EQ(flags & 0x7FFE, 0x2u | 0x80u | 0x7800u | 0x20u | kFbxPropertyCreatedByReader);
        Renew();
    }
}

// A property a record makes and one a record meets again end alike: the made one
// holds the reader's bit and the record's flags, the met one has the record's flags
// replace its own and keeps its own value type (a real read into an int, as a whole
// number).
TEST_F(FbxProperties70Test, PropertiesMadeAndMetAgainTakeTheRecordsFlagsAlike) {
    struct Record {
        const char* name;
        const char* type;
        const char* flags;
        double value;  // written as the type's own kind of number; none for "Compound"
    };
    const Record records[] = {
        {"Made", "int", "AH", 5},           {"Made", "Number", "L1", 2},    {"Tree", "Compound", "", 0},
        {"Tree|Leaf", "Number", "M9", 1.5}, {"Tree|Leaf", "int", "A", 3},   {"Once", "int", "AH", 7},
        {"Flagless", "Number", "", 4},      {"Tree|Bare", "Number", "", 6},
    };
    FbxGenericNode* props = WriteAndReadProps("fbx7_made_and_met.fbx", [&](FbxFieldFile& file) {
        for (const Record& record : records) {
            file.BeginWriteField("P");
            for (const char* text : {record.name, record.type, "", record.flags}) file.WriteStringValue(text);
            if (std::strcmp(record.type, "int") == 0) file.WriteIntValue(int32_t(record.value));
            if (std::strcmp(record.type, "Number") == 0) file.WriteDoubleValue(record.value);
            file.EndWriteField();
        }
    });
    ASSERT_NE(props, nullptr);
    struct Expected {
        const char* path;
        FbxValueType type;
        double value;
        uint32_t flags;  // within 0x7FFE
    };
    const Expected expected[] = {
        {"Made", FbxValueType::Integer, 2, 0x80 | kFbxPropertyCreatedByReader},
        {"Tree|Leaf", FbxValueType::Number, 3, 0x2 | kFbxPropertyCreatedByReader},
        {"Once", FbxValueType::Integer, 7, 0x2 | 0x20 | kFbxPropertyCreatedByReader},
        {"Flagless", FbxValueType::Number, 4, kFbxPropertyCreatedByReader},
        {"Tree|Bare", FbxValueType::Number, 6, kFbxPropertyCreatedByReader},
    };
    for (const Expected& row : expected) {
        SCOPED_TRACE(row.path);
        const FbxPropertyRef property = Find(*props, row.path);
        ASSERT_TRUE(property.IsValid());
        EXPECT_EQ(property.GetValueType(), row.type);
        EXPECT_EQ(property.GetDouble(), row.value);
        EXPECT_EQ(property.GetFlags() & 0x7FFE, row.flags);
    }
}

// 20,000 records in one block, as one batch.
// A text property whose value is no number of its field says so with the property and
// the value, and reads as 0, its limits in their own places after it: a whole number
// beyond both the signed and the unsigned range of the field's width, a bool that is
// no whole number, an empty value (the next one is not read in its place), blanks
// inside a value.
TEST_F(FbxProperties70Test, ATextValueThatIsNoNumberOfItsFieldIsSaidWithTheProperty) {
    const struct {
        const char* type;
        const char* flags;
        const char* values;  // after the flags' comma
        const char* said;    // after `property "X": `
        double low, high;    // the limits of a user property
    } cases[] = {
        {"Byte", "", "300", "\"300\" is out of range", 0, 0},
        {"Byte", "", "-129", "\"-129\" is out of range", 0, 0},
        {"UByte", "", "256", "\"256\" is out of range", 0, 0},
        {"Short", "", "70000", "\"70000\" is out of range", 0, 0},
        {"UShort", "", "-40000", "\"-40000\" is out of range", 0, 0},
        {"int", "", "5000000000", "\"5000000000\" is out of range", 0, 0},
        {"UInteger", "", "4294967296", "\"4294967296\" is out of range", 0, 0},
        {"enum", "", "-5000000000", "\"-5000000000\" is out of range", 0, 0},
        {"bool", "", "2.5", "\"2.5\" is no whole number", 0, 0},
        {"bool", "", "nan", "\"nan\" is no whole number", 0, 0},
        {"bool", "", "inf", "\"inf\" is no whole number", 0, 0},
        {"bool", "", "1e400", "\"1e400\" is no whole number", 0, 0},
        {"Byte", "U", ",-10,10", "\"\" is no number", -10, 10},
        {"int", "U", "2 3,-10,10", "\"2 3\" is no number", -10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.values);
        FbxGenericNode* props =
            ReadTextProps("fbx7_refused_property.fbx",
                          std::string("P: \"X\", \"") + c.type + "\", \"\", \"" + c.flags + "\"," + c.values);
        ASSERT_NE(props, nullptr);
        EXPECT_EQ(Status().Code(), eFbxInvalidFile);
        Status().Clear();
        EXPECT_FALSE(FbxFieldReadProtocol::CheckValuesIntact(*mReader->GetFieldFile()));
        bool said = false;
        for (int32_t i = 0; i < Status().HistoryCount(); ++i)
            said |= Status().HistoryAt(i) == std::string("property \"X\": ") + c.said;
        EXPECT_TRUE(said) << Status().HistoryAt(Status().HistoryCount() - 1);
        const FbxPropertyRef property = Find(*props, "X");
        ASSERT_TRUE(property.IsValid());
        double value = -1;
        ASSERT_TRUE(property.GetValueTyped(&value, FbxValueType::Number));
        EXPECT_EQ(value, 0);
        if (c.flags[0] == 'U') {
            EXPECT_EQ(property.GetLimitLow(), c.low);
            EXPECT_EQ(property.GetLimitHigh(), c.high);
        }
        Renew();
    }
}

// A binary record's value `stored` as the type code names it (an array of `value`
// alone for a lower-case one); a text holds `text`, raw bytes "foo".
void WriteStored(FbxFieldFile& file, char stored, double value, const char* text) {
    const int32_t whole = int32_t(value);
    const int64_t wide = int64_t(value);
    const float single = float(value);
    const bool flag = value != 0;
    switch (stored) {
        case 'I':
            return file.WriteIntValue(whole);
        case 'L':
            return file.WriteInt64Value(wide);
        case 'C':
            return file.WriteBoolValue(flag);
        case 'F':
            return file.WriteFloatValue(single);
        case 'D':
            return file.WriteDoubleValue(value);
        case 'S':
            return file.WriteStringValue(text);
        case 'R':
            return file.WriteRawValue("foo", 3);
        case 'i':
            return file.WriteIntArrayValue(1, &whole);
        case 'l':
            return file.WriteInt64ArrayValue(1, &wide);
        case 'f':
            return file.WriteFloatArrayValue(1, &single);
        case 'd':
            return file.WriteDoubleArrayValue(1, &value);
        case 'b':
            return file.WriteBoolArrayValue(1, &flag);
    }
    FAIL() << "no such stored type " << stored;
}

// The same value as a text file spells it: a number as `text`, a text or raw bytes
// quoted, an array as its count and block.
std::string TextOfStored(char stored, double value, const char* text) {
    if (stored == 'S' || stored == 'R') return std::string("\"") + text + "\"";
    if (std::islower(static_cast<unsigned char>(stored)))
        return "*1 {\n\t\t\ta: " + std::to_string(int64_t(value)) + "\n\t\t}";
    return text;
}

// Where a stored value sits in its record: the property's value, or, the property a
// user's (flags "U") whose value is 1, its low limit between that and a high one of 10.
enum class StoredAt { eValue, eLowLimit };

// A row of AStoredValueReadsByOneRuleInBinaryAndText.
struct StoredCase {
    const char* type;
    // 'I', 'L', 'C' (the whole value), 'F', 'D' (the real), 'S' (`text` as a
    // binary text), or an array of the value alone: 'i', 'l', 'f', 'd', 'b'
    char stored;
    double value;
    const char* text;  // the same value as a text file spells it, and as a refusal shows it
    double read;       // the property's value as a double, when `why` is null
    const char* why = nullptr;
    const char* binaryWhy = nullptr;  // what a binary file says in its place
    StoredAt at = StoredAt::eValue;
};

const StoredCase kStoredCases[] = {
    {"Byte", 'I', 300, "300", 0, "is out of range"},
    {"Byte", 'I', -129, "-129", 0, "is out of range"},
    {"Byte", 'D', 2.5, "2.5", 0, "is no whole number"},
    {"Byte", 'D', 1000, "1000", 0, "is out of range"},
    {"Byte", 'I', 255, "255", -1},
    {"Byte", 'D', -128, "-128", -128},
    {"UByte", 'I', 256, "256", 0, "is out of range"},
    {"UByte", 'I', -1, "-1", 255},
    {"Short", 'I', 70000, "70000", 0, "is out of range"},
    {"Short", 'I', 40000, "40000", -25536},
    {"int", 'L', 5e9, "5000000000", 0, "is out of range"},
    {"int", 'D', 3e9, "3000000000", -1294967296.0},
    {"UInteger", 'L', 5e9, "5000000000", 0, "is out of range"},
    {"UInteger", 'L', 4294967296.0, "4294967296", 0, "is out of range"},
    {"UInteger", 'L', -1, "-1", 4294967295.0},
    {"enum", 'L', 5e9, "5000000000", 0, "is out of range"},
    {"bool", 'D', NAN, "nan", 0, "is no whole number"},
    {"bool", 'D', 0.5, "0.5", 0, "is no whole number"},
    {"bool", 'D', INFINITY, "inf", 0, "is no whole number"},
    {"bool", 'L', 4294967296.0, "4294967296", 0, "is out of range"},
    {"bool", 'C', 1, "1", 1},
    {"bool", 'D', 0, "0", 0},
    // Past 2^63: in the unsigned range of 64 bits, read as the bits.
    {"LongLong", 'D', 1e19, "1e19", double(int64_t(10000000000000000000ull))},
    {"LongLong", 'D', 9.3e18, "9.3e18", double(int64_t(9300000000000000000ull))},
    {"LongLong", 'D', -0x1p63, "-9223372036854775808.0", double(INT64_MIN)},
    {"LongLong", 'D', 0x1p64, "18446744073709551616", 0, "is out of range"},
    {"ULongLong", 'D', 1e19, "1e19", 1e19},
    {"ULongLong", 'D', 9.3e18, "9.3e18", 9.3e18},
    {"ULongLong", 'D', -9.2e18, "-9.2e18", double(uint64_t(0) - 9200000000000000000ull)},
    {"ULongLong", 'D', 2e19, "2e+19", 0, "is out of range"},
    // A text reads as the text file's quoted value does.
    {"int", 'S', 0, "7", 7},
    {"bool", 'S', 0, "7", 1},
    {"UByte", 'S', 0, "-1.0", 255},
    {"ULongLong", 'S', 0, "1e19", 1e19},
    {"int", 'S', 0, "abc", 0, "is no number"},
    {"enum", 'S', 0, "", 0, "is no number"},
    {"bool", 'S', 0, "2 3", 0, "is no number"},
    {"int", 'S', 0, "2.5", 0, "is no whole number"},
    {"Byte", 'S', 0, "300", 0, "is out of range"},
    // A real too tiny to be read as one (it reads as 0) is still no whole number.
    {"int", 'D', 0x1p-1030, "8.691694759794e-311", 0, "is no whole number"},
    {"bool", 'D', -5e-324, "-5e-324", 0, "is no whole number"},
    {"enum", 'F', 0x1p-126, "1.1754944e-38", 0, "is no whole number"},
    {"int", 'F', 1e-45, "1e-45", 0, "is no whole number"},
    // An array, whatever its value, is no number: a text file spells it "*1".
    {"int", 'i', 7, "*1", 0, "is no number"},
    {"LongLong", 'l', 7, "*1", 0, "is no number"},
    {"bool", 'f', 1, "*1", 0, "is no number"},
    {"enum", 'd', 7, "*1", 0, "is no number"},
    {"bool", 'b', 1, "*1", 0, "is no number"},
    // Raw bytes: a text file has only their base64, which is no number either.
    {"int", 'R', 0, "Zm9v", 0, "is no number", "its 3 raw bytes are no number"},
    // A real reads any number, a tiny one as 0, and a text as its text file's.
    {"double", 'D', 2.5, "2.5", 2.5},
    {"Number", 'I', -7, "-7", -7},
    {"double", 'L', 5e9, "5000000000", 5e9},
    {"float", 'F', 0.25, "0.25", 0.25},
    {"double", 'D', 0x1p-1030, "8.691694759794e-311", 0},
    {"double", 'S', 0, "7", 7},
    {"Number", 'S', 0, "-2.5e1", -25},
    {"float", 'S', 0, "0.5", 0.5},
    {"double", 'S', 0, "abc", 0, "is no number"},
    {"Number", 'S', 0, "", 0, "is no number"},
    {"float", 'S', 0, "2 3", 0, "is no number"},
    {"double", 'd', 7, "*1", 0, "is no number"},
    {"double", 'f', 7, "*1", 0, "is no number"},
    {"Number", 'i', 7, "*1", 0, "is no number"},
    {"float", 'l', 7, "*1", 0, "is no number"},
    {"double", 'b', 1, "*1", 0, "is no number"},
    {"double", 'R', 0, "Zm9v", 0, "is no number", "its 3 raw bytes are no number"},
    // A limit by the rule of its property's kind of number.
    {"int", 'S', 0, "-7", -7, nullptr, nullptr, StoredAt::eLowLimit},
    {"int", 'D', -3, "-3", -3, nullptr, nullptr, StoredAt::eLowLimit},
    {"int", 'S', 0, "abc", 0, "is no number", nullptr, StoredAt::eLowLimit},
    {"int", 'D', 2.5, "2.5", 0, "is no whole number", nullptr, StoredAt::eLowLimit},
    {"int", 'D', NAN, "nan", 0, "is no whole number", nullptr, StoredAt::eLowLimit},
    {"int", 'i', 7, "*1", 0, "is no number", nullptr, StoredAt::eLowLimit},
    {"int", 'R', 0, "Zm9v", 0, "is no number", "its 3 raw bytes are no number", StoredAt::eLowLimit},
    {"UByte", 'S', 0, "200", 200, nullptr, nullptr, StoredAt::eLowLimit},
    {"UByte", 'D', 1.5, "1.5", 0, "is no whole number", nullptr, StoredAt::eLowLimit},
    {"UByte", 'S', 0, "", 0, "is no number", nullptr, StoredAt::eLowLimit},
    {"UByte", 'd', 7, "*1", 0, "is no number", nullptr, StoredAt::eLowLimit},
    {"double", 'S', 0, "-2.5", -2.5, nullptr, nullptr, StoredAt::eLowLimit},
    {"double", 'S', 0, "abc", 0, "is no number", nullptr, StoredAt::eLowLimit},
    {"Number", 'f', 1, "*1", 0, "is no number", nullptr, StoredAt::eLowLimit},
};

// One stored value reads the same whether a binary record stores it as an integer, a
// bool, a real, a text or an array, or a text file spells it. Where a whole number is
// read (a whole property, a whole property's limit): a whole value in the field's
// signed or unsigned range as its bits, a real only when it is whole and in that range
// (past 2^63 too; a tiny one is no whole number, though read as a real it is 0). Where
// a real is read, any number. Either way a text as its text would be, anything else
// damage said with the property and the value as its text spells it, and 0.
TEST_F(FbxProperties70Test, AStoredValueReadsByOneRuleInBinaryAndText) {
    for (const StoredCase& c : kStoredCases) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(std::string(c.type) + " " + c.text +
                         (binary ? ", binary " + std::string(1, c.stored) : ", text"));
            const bool limit = c.at == StoredAt::eLowLimit;
            const char* flags = limit ? "U" : "";
            const std::string head = std::string("P: \"X\", \"") + c.type + "\", \"\", \"" + flags + "\",";
            const std::string stored = TextOfStored(c.stored, c.value, c.text);
            FbxGenericNode* props =
                binary
                    ? WriteAndReadProps("fbx7_stored_value.fbx",
                                        [&](FbxFieldFile& file) {
                                            file.BeginWriteField("P");
                                            for (const char* text : {"X", c.type, "", flags})
                                                file.WriteStringValue(text);
                                            if (limit) file.WriteIntValue(1);
                                            WriteStored(file, c.stored, c.value, c.text);
                                            if (limit) file.WriteIntValue(10);
                                            file.EndWriteField();
                                        })
                    : ReadTextProps("fbx7_stored_value.fbx", head + (limit ? "1," + stored + ",10" : stored));
            ASSERT_NE(props, nullptr);
            EXPECT_EQ(Status().Code(), c.why ? eFbxInvalidFile : eFbxSuccess);
            Status().Clear();
            EXPECT_EQ(FbxFieldReadProtocol::CheckValuesIntact(*mReader->GetFieldFile()), c.why == nullptr);
            std::string said;
            for (int32_t i = 0; i < Status().HistoryCount(); ++i) {
                if (std::string(Status().HistoryAt(i)).starts_with("property ")) said = Status().HistoryAt(i);
            }
            const std::string why = binary && c.binaryWhy ? std::string(c.binaryWhy)
                                    : c.why               ? "\"" + std::string(c.text) + "\" " + c.why
                                                          : "";
            EXPECT_EQ(said, why.empty() ? "" : "property \"X\": " + why);
            const FbxPropertyRef property = Find(*props, "X");
            double value = -1;
            ASSERT_TRUE(property.GetValueTyped(&value, FbxValueType::Number));
            const double read = c.why ? 0 : c.read;
            EXPECT_EQ(value, limit ? 1 : read);
            if (limit) {
                EXPECT_EQ(property.GetLimitLow(), read);
                EXPECT_EQ(property.GetLimitHigh(), 10);
            }
            Renew();
        }
    }
}

// A colour whose first value is empty reads it as 0, not as its second one.
TEST_F(FbxProperties70Test, AnEmptyValueKeepsItsPlaceInAColour) {
    FbxGenericNode* props =
        ReadTextProps("fbx7_empty_colour.fbx", "P: \"C\", \"ColorRGB\", \"Color\", \"A\",,0.25,0.375");
    ASSERT_NE(props, nullptr);
    double rgb[3] = {-1, -1, -1};
    ASSERT_TRUE(Find(*props, "C").GetValueTyped(rgb, FbxValueType::Vector));
    EXPECT_EQ(std::vector<double>(rgb, rgb + 3), (std::vector<double>{0, 0.25, 0.375}));
    EXPECT_EQ(Status().Code(), eFbxInvalidFile);
}

TEST_F(FbxProperties70Test, ABlockOfManyRecordsReadsWhole) {
    ASSERT_TRUE(OpenSection("many_properties7_7400.fbx"));
    ReadObjects();
    FbxObject* many = mReader->FindObjectById(1);
    ASSERT_NE(many, nullptr);
    for (int32_t k : {0, 9999, 19999}) {
        const FbxPropertyRef property = Find(*many, ("P" + std::to_string(k)).c_str());
        ASSERT_TRUE(property.IsValid());
        EXPECT_EQ(property.GetDouble(), double(k));
    }
}

// Records of one block whose paths switch parents, name a parent still to come, or
// name the same parent again once it exists.
TEST_F(FbxProperties70Test, ChildPathsFindTheirParentWhateverTheOrder) {
    struct Record {
        const char* name;
        const char* type;
        double value;
    };
    const Record records[] = {
        {"A", "Compound", 0},   {"A|X", "Number", 1}, {"Late|X", "Number", 2}, {"B", "Compound", 0},
        {"B|X", "Number", 3},   {"A|Y", "Number", 4}, {"Late", "Compound", 0}, {"Late|Y", "Number", 5},
        {"A|X|Z", "Number", 6}, {"A|X", "Number", 7},
    };
    FbxGenericNode* props = WriteAndReadProps("fbx7_record_parents.fbx", [&](FbxFieldFile& file) {
        for (const Record& record : records) {
            file.BeginWriteField("P");
            for (const char* text : {record.name, record.type, "", ""}) file.WriteStringValue(text);
            if (std::strcmp(record.type, "Number") == 0) file.WriteDoubleValue(record.value);
            file.EndWriteField();
        }
    });
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(Find(*props, "A|X").GetDouble(), 7.0);  // the same property, read twice
    EXPECT_EQ(Find(*props, "A|Y").GetDouble(), 4.0);
    EXPECT_EQ(Find(*props, "A|X|Z").GetDouble(), 6.0);
    EXPECT_EQ(Find(*props, "B|X").GetDouble(), 3.0);
    EXPECT_EQ(Find(*props, "Late|Y").GetDouble(), 5.0);
    // Its parent came after it: nothing was made, under the parent or at the root.
    EXPECT_FALSE(Find(*props, "Late|X").IsValid());
    EXPECT_EQ(props->RootProperty().FindChildByName("Late|X", FbxNameMatch::eExact).IsValid(), false);
    EXPECT_EQ(Find(*props, "A").GetFirstChild().GetNextSibling().GetNextSibling().IsValid(), false);
}

// Records switching between types, and between data-type names under one type name,
// find the data type each names, as a lookup of its own would.
TEST_F(FbxProperties70Test, RecordTypesFollowEachRecordWhateverTheOrder) {
    struct Record {
        const char* name;
        const char* type;
        const char* dataType;
        const char* expected;  // the data type the property gets
    };
    const Record records[] = {
        {"N1", "Number", "", "Number"},         {"C1", "ColorRGB", "Color", "Color"},
        {"N2", "Number", "", "Number"},         {"C2", "Number", "Color", "Color"},
        {"N3", "Number", "", "Number"},         {"I1", "int", "", "Integer"},
        {"C3", "ColorRGB", "Color", "Color"},   {"I2", "int", "", "Integer"},
        {"V1", "Vector3D", "Vector", "Vector"}, {"N4", "Number", "", "Number"},
    };
    FbxGenericNode* props = WriteAndReadProps("fbx7_record_types.fbx", [&](FbxFieldFile& file) {
        for (const Record& record : records) {
            file.BeginWriteField("P");
            for (const char* text : {record.name, record.type, record.dataType, "A"})
                file.WriteStringValue(text);
            file.EndWriteField();
        }
    });
    ASSERT_NE(props, nullptr);

    for (const Record& record : records) {
        SCOPED_TRACE(record.name);
        const FbxPropertyRef property = Find(*props, record.name);
        ASSERT_TRUE(property.IsValid());
        EXPECT_STREQ(property.GetDataType().GetNameText(), record.expected);
        EXPECT_EQ(property.GetFlags() & 0x2u, 0x2u);
    }
}

}  // namespace vuvuvu::fbx7_properties_test
