// Reads for walkers and for readers with their own storage: the records of a block in
// file order, and arrays decoded straight into the caller's arrays.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FbxFieldFileTestSupport.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

namespace vuvuvu::fieldfiletest {
namespace {

// Every record of the current block and below, by the listing alone, as a dump would.
std::string ListRecursively(FbxFieldFile& f) {
    std::string out;
    for (int32_t i = 0; i < f.FieldCount(); ++i) {
        int32_t occurrence = -1;
        const char* name = f.FieldNameAt(i, &occurrence);
        out += std::string(name) + "#" + std::to_string(occurrence);
        if (!f.OpenReadFieldAt(name, occurrence)) return out + "!";
        out.append("(").append(std::to_string(f.ValueCount())).append(")");
        // A text array keeps its elements in a block of its own, which is no record's.
        if (f.CurrentValueType() != 'a' && f.EnterReadBlock()) {
            out.append("{").append(ListRecursively(f)).append("}");
            f.LeaveReadBlock();
        }
        f.CloseReadField();
        out += " ";
    }
    return out;
}

TEST(FbxFieldFileWalkTest, ListsRecordsInFileOrderInBothForms) {
    const std::string objects =
        "Model#0(3){Version#0(1) Properties70#0(0){P#0(7) P#1(5) } } "
        "Geometry#0(3){Vertices#0(1) PolygonVertexIndex#0(1) Floats#0(1) Longs#0(1) Bools#0(1) Bytes#0(1) "
        "EmptyList#0(0){} } Model#1(1) Model#2(1) ";
    for (const char* name :
         {"same_7400.fbx", "same_7500.fbx", "same_ascii_7400.fbx", "same_ascii_crlf_7400.fbx"}) {
        SCOPED_TRACE(name);
        Opened opened(name);
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        std::vector<std::string> top;
        for (int32_t i = 0; i < f.FieldCount(); ++i) top.push_back(f.FieldNameAt(i));
        // The section's identity records of the binary form come first.
        while (!top.empty() && top.front() != "Values") top.erase(top.begin());
        EXPECT_EQ(top, (std::vector<std::string>{"Values", "Objects", "Times", "Takes"}));
        EXPECT_EQ(f.FieldNameAt(-1), nullptr);
        EXPECT_EQ(f.FieldNameAt(f.FieldCount()), nullptr);

        ASSERT_TRUE(f.OpenReadField("Objects"));
        ASSERT_TRUE(f.EnterReadBlock());
        // "model" shares the group of "Model" and reads by its spelling.
        EXPECT_EQ(ListRecursively(f), objects);
        // Listing reads nothing: a named walk afterwards starts where it always does.
        f.RewindReadBlock();
        ASSERT_TRUE(f.OpenReadField("Model"));
        EXPECT_EQ(f.ReadInt64Value(), 1001);
    }
}

TEST(FbxFieldFileWalkTest, NoBlockListsNothing) {
    Opened opened("same_7400.fbx");
    ASSERT_TRUE(opened.ok);
    opened.file.CloseSection();
    EXPECT_EQ(opened.file.FieldCount(), 0);
    EXPECT_EQ(opened.file.FieldNameAt(0), nullptr);
}

// One array read both ways: the count asked first, then the elements decoded into the
// caller's storage, the same bytes as the pointer read's.
template <typename T>
void ExpectSameBothWays(FbxFieldFile& f, const char* field, const T* (FbxFieldFile::*pointerRead)(int32_t&),
                        int32_t (FbxFieldFile::*intoRead)(T*, int32_t)) {
    SCOPED_TRACE(field);
    ASSERT_TRUE(f.OpenReadFieldAt(field, 0));
    int32_t count = -1;
    const T* decoded = (f.*pointerRead)(count);
    ASSERT_GT(count, 0);
    // Arrays rather than vectors, which pack bools.
    std::unique_ptr<T[]> expected(new T[size_t(count)]);
    std::memcpy(expected.get(), decoded, sizeof(T) * size_t(count));

    ASSERT_TRUE(f.OpenReadFieldAt(field, 0));
    ASSERT_EQ(f.ArrayValueCount(), count);
    EXPECT_EQ(f.RemainingValueCount(), 1);
    std::unique_ptr<T[]> out(new T[size_t(count) + 1]);
    for (int32_t k = 0; k <= count; ++k) out[size_t(k)] = T(7);
    // Storage one element short reads nothing and leaves the value to read again.
    EXPECT_EQ((f.*intoRead)(out.get(), count - 1), 0);
    EXPECT_EQ(f.RemainingValueCount(), 1);
    ASSERT_EQ((f.*intoRead)(out.get(), count + 1), count);
    EXPECT_EQ(f.RemainingValueCount(), 0);
    EXPECT_EQ(std::memcmp(out.get(), expected.get(), sizeof(T) * size_t(count)), 0);
    EXPECT_EQ(out[size_t(count)], T(7));                // nothing written past the array
    EXPECT_EQ((f.*intoRead)(out.get(), count + 1), 0);  // no value left
    f.CloseReadField();
}

TEST(FbxFieldFileWalkTest, ArraysDecodeIntoCallerStorageAsThePointerReadsDo) {
    for (const char* name : {"same_7400.fbx", "same_7700.fbx", "same_6100.fbx", "enciphered_7500.fbx",
                             "same_ascii_7400.fbx", "same_ascii_crlf_7400.fbx", "same_ascii_6100.fbx"}) {
        SCOPED_TRACE(name);
        Opened opened(name);
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        ASSERT_TRUE(f.OpenReadField("Objects") && f.EnterReadBlock());
        ASSERT_TRUE(f.OpenReadField("Geometry") && f.EnterReadBlock());
        ExpectSameBothWays(f, "Vertices", &FbxFieldFile::ReadDoubleArrayValue,
                           &FbxFieldFile::ReadDoubleArrayInto);
        ExpectSameBothWays(f, "PolygonVertexIndex", &FbxFieldFile::ReadIntArrayValue,
                           &FbxFieldFile::ReadIntArrayInto);
        ExpectSameBothWays(f, "PolygonVertexIndex", &FbxFieldFile::ReadUIntArrayValue,
                           &FbxFieldFile::ReadUIntArrayInto);
        ExpectSameBothWays(f, "Floats", &FbxFieldFile::ReadFloatArrayValue,
                           &FbxFieldFile::ReadFloatArrayInto);
        ExpectSameBothWays(f, "Longs", &FbxFieldFile::ReadInt64ArrayValue, &FbxFieldFile::ReadInt64ArrayInto);
        ExpectSameBothWays(f, "Bools", &FbxFieldFile::ReadBoolArrayValue, &FbxFieldFile::ReadBoolArrayInto);
        ExpectSameBothWays(f, "Bytes", &FbxFieldFile::ReadByteArrayValue, &FbxFieldFile::ReadByteArrayInto);
        if (f.IsBinary()) {
            // A binary array read as another type is no array of that type: nothing read.
            ASSERT_TRUE(f.OpenReadFieldAt("Vertices", 0));
            int32_t ints[1];
            EXPECT_EQ(f.ReadIntArrayInto(ints, 1), 0);
            EXPECT_EQ(f.RemainingValueCount(), 1);
        }
        // Not an array.
        f.LeaveReadBlock();
        ASSERT_TRUE(f.OpenReadField("Geometry"));
        EXPECT_EQ(f.ArrayValueCount(), 0);
        double doubles[4];
        EXPECT_EQ(f.ReadDoubleArrayInto(doubles, 4), 0);
        EXPECT_EQ(f.RemainingValueCount(), 3);
        EXPECT_EQ(opened.status.Code(), 0);
    }
}

TEST(FbxFieldFileWalkTest, ByteSwappedArraysDecodeIntoCallerStorage) {
    Opened opened("arrays_swapped_7500.fbx");
    ASSERT_TRUE(opened.ok);
    ExpectSameBothWays(opened.file, "ZipDoubles", &FbxFieldFile::ReadDoubleArrayValue,
                       &FbxFieldFile::ReadDoubleArrayInto);
    ExpectSameBothWays(opened.file, "RawInts", &FbxFieldFile::ReadIntArrayValue,
                       &FbxFieldFile::ReadIntArrayInto);
    ExpectSameBothWays(opened.file, "Longs", &FbxFieldFile::ReadInt64ArrayValue,
                       &FbxFieldFile::ReadInt64ArrayInto);
}

// Counts that the stored bytes cannot back are answered 0 before a caller sizes storage
// by them; arrays whose count holds but whose data does not read as 0 all the same. Each
// says the file is damaged, by the count question where the count is the lie, and by
// either read: code 7 with the file's name, kept for CheckValuesIntact. Arrays of no
// elements, as written, and values that are no arrays read as nothing without it.
TEST(FbxFieldFileWalkTest, LyingArraysDecodeIntoNothing) {
    struct Case {
        const char* field;
        bool countHolds;
    };
    const Case cases[] = {{"RawShort", false},   {"RawLong", false},    {"RawHuge", false},
                          {"ZipFewer", true},    {"ZipMore", true},     {"ZipHuge", false},
                          {"ZipBomb", false},    {"ZipGarbage", true},  {"ZipCut", true},
                          {"ZipTrailing", true}, {"ZipChecksum", true}, {"RawCountZero", false}};
    for (const char* name : {"lying_arrays_7400.fbx", "lying_arrays_7500.fbx"}) {
        Opened opened(name);
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        const std::string corrupted = "File is corrupted: '" + std::string(name) + "'";
        std::vector<double> out(64);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.field);
            ASSERT_TRUE(f.OpenReadField(c.field));
            EXPECT_EQ(f.ArrayValueCount() > 0, c.countHolds);
            EXPECT_EQ(opened.status.Code(), c.countHolds ? 0 : 7);
            opened.status.Clear();
            const bool doubles = f.CurrentValueType() == 'd';
            const int32_t read = doubles ? f.ReadDoubleArrayInto(out.data(), 64)
                                         : f.ReadIntArrayInto(reinterpret_cast<int32_t*>(out.data()), 128);
            EXPECT_EQ(read, 0);
            EXPECT_EQ(opened.status.Code(), 7);
            EXPECT_EQ(opened.status.MessageText(), corrupted);
            opened.status.Clear();
            ASSERT_TRUE(f.OpenReadField(c.field));
            int32_t count = -1;
            const void* data = doubles ? static_cast<const void*>(f.ReadDoubleArrayValue(count))
                                       : static_cast<const void*>(f.ReadIntArrayValue(count));
            EXPECT_NE(data, nullptr);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(opened.status.Code(), 7);
            opened.status.Clear();
        }
        ASSERT_TRUE(f.OpenReadField("Good"));
        int32_t good[4];
        EXPECT_EQ(f.ReadIntArrayInto(good, 4), 4);
        EXPECT_EQ(good[3], 4);
        EXPECT_EQ(opened.status.Code(), 0);
        EXPECT_FALSE(FbxFieldReadProtocol::CheckValuesIntact(f));
        EXPECT_EQ(opened.status.MessageText(), corrupted);
    }
    for (const char* name : {"arrays_7400.fbx", "arrays_swapped_7500.fbx"}) {
        SCOPED_TRACE(name);
        Opened opened(name);
        ASSERT_TRUE(opened.ok);
        FbxFieldFile& f = opened.file;
        int32_t count = -1;
        ASSERT_TRUE(f.OpenReadField("ZipEmpty"));
        EXPECT_EQ(f.ArrayValueCount(), 0);
        f.ReadInt64ArrayValue(count);
        EXPECT_EQ(count, 0);
        ASSERT_TRUE(f.OpenReadField("RawEmpty"));
        int32_t none[1];
        EXPECT_EQ(f.ReadIntArrayInto(none, 1), 0);
        ASSERT_TRUE(f.OpenReadField("RawDoubles"));
        f.ReadIntArrayValue(count);  // a type that is not there
        EXPECT_EQ(count, 0);
        EXPECT_EQ(f.ReadIntField("Absent", 3), 3);
        EXPECT_EQ(opened.status.Code(), 0);
        EXPECT_TRUE(FbxFieldReadProtocol::CheckValuesIntact(f));
    }
}

// Every record below the current block in file order, each array read and its count
// and bytes kept (as a hash): by a read into caller storage or, every other record, by
// a pointer read.
std::string ReadArraysRecursively(FbxFieldFile& f) {
    std::string out;
    for (int32_t i = 0; i < f.FieldCount(); ++i) {
        int32_t occurrence = -1;
        const char* name = f.FieldNameAt(i, &occurrence);
        if (!f.OpenReadFieldAt(name, occurrence)) return out + "!";
        out += name;
        const char type = f.CurrentValueType();
        const int32_t size = type == 'd' || type == 'l' ? 8 : type == 'i' || type == 'f' ? 4 : 1;
        const void* data = nullptr;
        int32_t count = 0;
        std::vector<double> storage;
        if (i % 2 == 0 && (type == 'd' || type == 'i')) {
            storage.resize(size_t(std::max(f.ArrayValueCount(), 1)));
            const int32_t capacity = f.ArrayValueCount();
            count = type == 'd' ? f.ReadDoubleArrayInto(storage.data(), capacity)
                                : f.ReadIntArrayInto(reinterpret_cast<int32_t*>(storage.data()), capacity);
            data = storage.data();
        } else if (type == 'd') {
            data = f.ReadDoubleArrayValue(count);
        } else if (type == 'i') {
            data = f.ReadIntArrayValue(count);
        }
        uint64_t hash = 1469598103934665603u;
        for (int64_t k = 0; k < int64_t(count) * size; ++k)
            hash = (hash ^ static_cast<const unsigned char*>(data)[k]) * 1099511628211u;
        out += ":" + std::to_string(count) + "#" + std::to_string(hash);
        if (f.EnterReadBlock()) {
            out += "{" + ReadArraysRecursively(f) + "}";
            f.LeaveReadBlock();
        }
        f.CloseReadField();
        out += " ";
    }
    return out;
}

// Arrays decoded ahead on several threads read as they do on one: the same elements,
// the damaged ones as empty, and the same status and account spent after the read,
// also when the account runs out part-way and refuses the later arrays.
TEST(FbxFieldFileWalkTest, ArraysReadTheSameOnAnyNumberOfThreads) {
    struct Case {
        const char* file;
        int64_t limit;  // 0: the file's own account
    };
    const Case cases[] = {{"decode_ahead_7400.fbx", 0},
                          {"decode_ahead_7500.fbx", 0},
                          {"decode_ahead_swapped_7500.fbx", 0},
                          {"decode_ahead_7500.fbx", 100000}};
    for (const Case& c : cases) {
        std::string serial;
        for (int32_t threads : {1, 2, 8}) {
            SCOPED_TRACE(std::string(c.file) + " limit " + std::to_string(c.limit) + ", threads " +
                         std::to_string(threads));
            FbxMemoryAccount account(c.limit);
            Opened opened(c.file, true, true, threads, c.limit > 0 ? &account : nullptr);
            ASSERT_TRUE(opened.ok);
            FbxFieldFile& f = opened.file;
            ASSERT_TRUE(f.OpenReadField("Objects"));
            ASSERT_TRUE(f.EnterReadBlock());
            std::string read = ReadArraysRecursively(f);
            f.LeaveReadBlock();
            f.CloseReadField();
            const bool withinAccount = FbxFieldReadProtocol::CheckAccountKept(f);
            const bool intact = FbxFieldReadProtocol::CheckValuesIntact(f);
            read += "| code " + std::to_string(opened.status.Code()) + " " + opened.status.MessageText() +
                    " | spent " + std::to_string(f.MemoryAccount().Spent()) +
                    (withinAccount ? "" : " refused") + (intact ? "" : " damaged");
            if (threads == 1) {
                serial = read;
                // The fixture's good arrays read whole (but past the account), the lying ones
                // empty, and the file says it is damaged.
                EXPECT_EQ(read.find("Normals:6000#") != std::string::npos, c.limit == 0) << read;
                EXPECT_NE(read.find("ZipCut:0#"), std::string::npos) << read;
                EXPECT_EQ(withinAccount, c.limit == 0) << read;
                EXPECT_FALSE(intact) << read;
                EXPECT_EQ(opened.status.Code(), 7) << read;
            } else {
                EXPECT_EQ(read, serial);
            }
        }
    }
}

TEST(FbxFieldFileWalkTest, LyingTextArraysDecodeIntoNothing) {
    FixtureFolder::Get();
    // Every element takes at least a character and a separator: 100,000 of them cannot
    // follow in this file, 5 can but are not there, 99999999999 is no count at all. The
    // count a reader asks before reading is what the block holds, so none of them is
    // answered. Two values where one is no number are counted, but read as damage.
    Opened opened(WriteText("into_lies.fbx",
                            "V: *5 {\n\ta: 1,2,3\n}\nW: *99999999999 {\n\ta: 1\n}\n"
                            "Y: *100000 {\n\ta: 1\n}\nZ: *2 {\n\ta: 1,x\n}\nG: *3 {\n\ta: 4,5,6\n}\n"));
    ASSERT_TRUE(opened.ok);
    FbxFieldFile& f = opened.file;
    struct Case {
        const char* field;
        int32_t count;
        int32_t read;
    };
    for (const Case& c :
         {Case{"V", 0, 0}, Case{"W", 0, 0}, Case{"Y", 0, 0}, Case{"Z", 2, 0}, Case{"G", 3, 3}}) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(f.OpenReadField(c.field));
        EXPECT_EQ(f.ArrayValueCount(), c.count);
        int32_t out[8] = {};
        EXPECT_EQ(f.ReadIntArrayInto(out, 8), c.read);
        if (c.read == 3) {
            EXPECT_EQ(out[2], 6);
        }
    }
}

// Reads into caller storage spend from the account as pointer reads do, though the file
// keeps nothing: the caller's copy stays. Of two arrays each within the account's limit
// but past it together, the second is refused with code 7, by the count question
// (binary arrays; text arrays, bounded by the file's own bytes, spend when read) and by
// the read, and leaving the block gives nothing back.
TEST(FbxFieldFileWalkTest, ReadsIntoCallerStorageSpendFromTheAccount) {
    for (const char* name : {"same_7400.fbx", "same_ascii_7400.fbx"}) {
        SCOPED_TRACE(name);
        FixtureFolder::Get();
        FbxErrorState status;
        FbxFieldFile f(kNarrow, status);
        f.SetVersion7Mode(true);
        FbxMemoryAccount account(15000);
        f.SetMemoryAccount(&account);
        ASSERT_TRUE(f.OpenProject(FieldFixture(name).c_str(), nullptr, true, true, nullptr));
        ASSERT_TRUE(f.OpenReadField("Objects") && f.EnterReadBlock());
        ASSERT_TRUE(f.OpenReadField("Geometry") && f.EnterReadBlock());
        std::vector<double> vertices(1500);
        std::vector<int32_t> indices(2000);
        ASSERT_TRUE(f.OpenReadField("Vertices"));
        EXPECT_EQ(f.ArrayValueCount(), 1500);
        EXPECT_EQ(f.ReadDoubleArrayInto(vertices.data(), 1500), 1500);
        EXPECT_EQ(vertices[1499], 371.75);
        EXPECT_EQ(status.Code(), 0);
        // 12,000 bytes spent leave no room for 8,000 more.
        ASSERT_TRUE(f.OpenReadField("PolygonVertexIndex"));
        if (f.IsBinary()) {
            EXPECT_EQ(f.ArrayValueCount(), 0);
            EXPECT_EQ(status.Code(), 7);
            status.Clear();
        } else {
            EXPECT_EQ(f.ArrayValueCount(), 2000);
        }
        EXPECT_EQ(f.ReadIntArrayInto(indices.data(), 2000), 0);
        EXPECT_EQ(status.Code(), 7);
        EXPECT_EQ(f.RemainingValueCount(), 0);
        status.Clear();
        f.LeaveReadBlock();
        ASSERT_TRUE(f.OpenReadField("Geometry") && f.EnterReadBlock());
        ASSERT_TRUE(f.OpenReadField("Vertices"));
        EXPECT_EQ(f.ReadDoubleArrayInto(vertices.data(), 1500), 0);
        EXPECT_EQ(status.Code(), 7);
        status.Clear();
        float floats[3] = {};
        ASSERT_TRUE(f.OpenReadField("Floats"));
        EXPECT_EQ(f.ReadFloatArrayInto(floats, 3), 3);
        EXPECT_EQ(floats[0], 0.25f);
        EXPECT_EQ(status.Code(), 0);
        EXPECT_EQ(account.Spent(), 12000 + 12);
    }
}

}  // namespace
}  // namespace vuvuvu::fieldfiletest
