/*
 * Describes a file's content as trees of records and values, and walks one tree twice: once to
 * write it and once to check it. WriteRecords and CheckRecords recurse in the same order and hand
 * single values to WriteValue and CheckValue, which choose the call on FbxFieldFile by kind. A
 * value keeps its expected bytes beside the input, so the check needs nothing but the tree and the
 * opened file. Both walks move the file's current position, so begin and end calls, or enter and
 * leave calls, have to stay paired.
 */
#pragma once
// Record trees for write tests: written through the write API, read back through the
// read API and compared bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu::testing {

// The round-trip tests pass version >= 7500 here, so 7400 gives narrow records and 7500 wide ones.
inline FbxRecordWidth WidthOf(bool wide) {
    return wide ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow;
}

// One way of writing a file: its form, version and switches.
struct WriteForm {
    // Becomes part of the scratch file's name, so two forms must not share one.
    const char* name;
    bool binary;
    int32_t version;
    bool encrypt;
    bool compress;
    // Handed to SetVersion7Mode when writing; the round-trip test also adds its arrays only when
    // this is set.
    bool version7;
};

// Picks both the write call and the read call. The switches in WriteValue and CheckValue have no
// default, so a new kind needs a case in each or its values are silently neither written nor
// checked.
enum class Kind {
    Bool,
    SignedByte,
    Byte,
    Short,
    UShort,
    Int,
    UInt,
    Int64,
    UInt64,
    Float,
    Double,
    Char,
    String,
    Raw,
    Time,
    ByteArray,
    BoolArray,
    IntArray,
    UIntArray,
    FloatArray,
    DoubleArray,
    Int64Array
};

// The kind decides which members count: scalars and times use bits, strings and raw data use text,
// and arrays use laid, packed, count, components and stride.
struct Value {
    explicit Value(Kind k) : kind(k) {}
    Kind kind;
    // Holds the object bytes of the scalar, starting at the lowest address; bytes beyond the size
    // of its type stay 0.
    uint64_t bits = 0;
    std::string text;                   // strings; raw bytes
    std::vector<unsigned char> laid;    // array items as handed to the writer, stride apart
    std::vector<unsigned char> packed;  // the elements as they read back
    // Counts items and not elements: 600 doubles in items of 3 give a count of 200.
    int32_t count = 0;
    int32_t components = 1;
    int32_t stride = 0;
};

// T has to be the type WriteValue reads back for this kind, and at most 8 bytes. Passing a plain 1
// for Kind::Double would store the bytes of an int and write some other number. Copying bytes
// keeps details such as the sign of -0.0.
template <typename T>
Value Scalar(Kind kind, T value) {
    Value v(kind);
    std::memcpy(&v.bits, &value, sizeof(T));
    return v;
}

inline Value Text(const std::string& text) {
    Value v(Kind::String);
    v.text = text;
    return v;
}

inline Value Raw(const std::string& bytes) {
    Value v(Kind::Raw);
    v.text = bytes;
    return v;
}

// count items of components elements; stride in bytes (0: back to back), the gap
// filled with bytes that must never be written.
template <typename T>
Value ArrayOf(Kind kind, const std::vector<T>& elements, int32_t components = 1, int32_t stride = 0) {
    Value v(kind);
    v.components = components;
    v.stride = stride;
    // Whole items only: 1001 floats in items of 4 give 250 items, and the last float is left out
    // of both the input and the expected bytes.
    v.count = int32_t(elements.size()) / components;
    const size_t item = sizeof(T) * size_t(components);
    const size_t step = stride == 0 ? item : size_t(stride);
    // The extra byte keeps data() usable for an empty array and puts a filler byte right behind
    // the last item. 200 items with a stride of 32 take 6401 bytes.
    v.laid.assign(step * size_t(v.count) + 1, 0xAB);
    // With 3 doubles per item and a stride of 32, item 1 copies elements 3 to 5 to byte 32 and
    // leaves bytes 56 to 63 as filler.
    for (int32_t i = 0; i < v.count; ++i)
        std::memcpy(v.laid.data() + step * i, &elements[size_t(i) * components], item);
    v.packed.resize(size_t(v.count) * size_t(components) * sizeof(T));
    // The guard is needed because an empty vector may give a null pointer, which memcpy does not
    // allow even for zero bytes.
    if (!elements.empty()) std::memcpy(v.packed.data(), elements.data(), v.packed.size());
    return v;
}

struct Record {
    std::string name;
    std::vector<Value> values;
    // Kept apart from children so that a block without children is still written and entered as a
    // block.
    bool block = false;
    std::vector<Record> children;
};

inline Record Leaf(const std::string& name, std::vector<Value> values) {
    return Record{name, std::move(values), false, {}};
}

inline Record Block(const std::string& name, std::vector<Value> values, std::vector<Record> children) {
    return Record{name, std::move(values), true, std::move(children)};
}

// Writes one value into the field that is open; the caller must have called BeginWriteField.
inline void WriteValue(FbxFieldFile& f, const Value& v) {
    // Only the type of sample matters: it fixes how many bytes of bits are copied and which type
    // the write call receives.
    auto as = [&](auto sample) {
        decltype(sample) value;
        std::memcpy(&value, &v.bits, sizeof value);
        return value;
    };
    const void* laid = v.laid.data();
    switch (v.kind) {
        case Kind::Bool:
            return f.WriteBoolValue(as(false));
        case Kind::SignedByte:
            return f.WriteSignedByteValue(as(int8_t()));
        case Kind::Byte:
            return f.WriteByteValue(as(uint8_t()));
        case Kind::Short:
            return f.WriteShortValue(as(int16_t()));
        case Kind::UShort:
            return f.WriteUShortValue(as(uint16_t()));
        case Kind::Int:
            return f.WriteIntValue(as(int32_t()));
        case Kind::UInt:
            return f.WriteUIntValue(as(uint32_t()));
        case Kind::Int64:
            return f.WriteInt64Value(as(int64_t()));
        case Kind::UInt64:
            return f.WriteUInt64Value(as(uint64_t()));
        case Kind::Float:
            return f.WriteFloatValue(as(float()));
        case Kind::Double:
            return f.WriteDoubleValue(as(double()));
        case Kind::Char:
            return f.WriteCharValue(as(char()));
        case Kind::String:
            // Passed as a C string, so a String value must not hold a zero byte; anything after it
            // would be lost and the check would fail. Raw data goes with its length and may hold
            // one.
            return f.WriteStringValue(v.text.c_str());
        case Kind::Raw:
            return f.WriteRawValue(v.text.data(), int64_t(v.text.size()));
        case Kind::Time:
            return f.WriteTimeValue(FbxTimeValue(as(int64_t())));
        case Kind::ByteArray:
            return f.WriteByteArrayValue(v.count, static_cast<const uint8_t*>(laid), v.components, v.stride);
        case Kind::BoolArray:
            return f.WriteBoolArrayValue(v.count, static_cast<const bool*>(laid), v.components, v.stride);
        case Kind::IntArray:
            return f.WriteIntArrayValue(v.count, static_cast<const int32_t*>(laid), v.components, v.stride);
        case Kind::UIntArray:
            return f.WriteUIntArrayValue(v.count, static_cast<const uint32_t*>(laid), v.components, v.stride);
        case Kind::FloatArray:
            return f.WriteFloatArrayValue(v.count, static_cast<const float*>(laid), v.components, v.stride);
        case Kind::DoubleArray:
            return f.WriteDoubleArrayValue(v.count, static_cast<const double*>(laid), v.components, v.stride);
        case Kind::Int64Array:
            return f.WriteInt64ArrayValue(v.count, static_cast<const int64_t*>(laid), v.components, v.stride);
    }
}

// Values come before the block, and the block closes before its field does. BeginWriteBlock
// depends on the flag and not on the number of children, so an empty block is written too.
inline void WriteRecords(FbxFieldFile& f, const std::vector<Record>& records) {
    for (const Record& r : records) {
        f.BeginWriteField(r.name.c_str());
        for (const Value& v : r.values) WriteValue(f, v);
        if (r.block) {
            f.BeginWriteBlock();
            WriteRecords(f, r.children);
            f.EndWriteBlock();
        }
        f.EndWriteField();
    }
}

// Compares bytes, so -0.0f read as 0.0f fails although == would call them equal. T comes from the
// reader's return type and has to be as wide as the type written. The unary plus turns byte-sized
// types into int, so a message shows numbers and not characters.
template <typename T>
void ExpectBits(T read, uint64_t bits, const std::string& where) {
    T wanted;
    std::memcpy(&wanted, &bits, sizeof wanted);
    EXPECT_EQ(0, std::memcmp(&read, &wanted, sizeof read))
        << where << ": read " << +read << " wrote " << +wanted;
}

// The readers report elements and not items: 200 items of 3 doubles must come back as 600, which
// is 4800 bytes. The size check is fatal because the memcmp after it relies on that length.
template <typename T>
void ExpectArray(const T* data, int32_t count, const Value& v, const std::string& where) {
    ASSERT_EQ(size_t(count) * sizeof(T), v.packed.size()) << where;
    // For an empty array the pointer is never looked at, so the reader may return null.
    if (count > 0) {
        EXPECT_EQ(0, std::memcmp(data, v.packed.data(), v.packed.size())) << where;
    }
}

// Reads the next value of the open field, so calls have to follow the order of writing.
inline void CheckValue(FbxFieldFile& f, const Value& v, const std::string& where) {
    int32_t count = 0;
    switch (v.kind) {
        case Kind::Bool:
            return ExpectBits(f.ReadBoolValue(), v.bits, where);
        case Kind::SignedByte:
            // Signed bytes come back through the same call as unsigned ones: -100 is read as 156
            // and becomes -100 again by the cast.
            return ExpectBits(int8_t(f.ReadByteValue()), v.bits, where);
        case Kind::Byte:
            return ExpectBits(f.ReadByteValue(), v.bits, where);
        case Kind::Short:
            return ExpectBits(f.ReadShortValue(), v.bits, where);
        case Kind::UShort:
            return ExpectBits(f.ReadUShortValue(), v.bits, where);
        case Kind::Int:
            return ExpectBits(f.ReadIntValue(), v.bits, where);
        case Kind::UInt:
            return ExpectBits(f.ReadUIntValue(), v.bits, where);
        case Kind::Int64:
            return ExpectBits(f.ReadInt64Value(), v.bits, where);
        case Kind::UInt64:
            return ExpectBits(f.ReadUInt64Value(), v.bits, where);
        case Kind::Float:
            return ExpectBits(f.ReadFloatValue(), v.bits, where);
        case Kind::Double:
            return ExpectBits(f.ReadDoubleValue(), v.bits, where);
        case Kind::Char:
            return ExpectBits(f.ReadCharValue(), v.bits, where);
        case Kind::String:
            EXPECT_EQ(v.text, f.ReadStringValue()) << where;
            return;
        case Kind::Raw: {
            int32_t length = 0;
            const void* bytes = f.ReadBinaryValue(length);
            // A null pointer counts as no bytes, so an empty raw value passes whether the reader
            // returns null or a zero length.
            EXPECT_EQ(v.text, std::string(static_cast<const char*>(bytes), bytes ? size_t(length) : 0))
                << where;
            return;
        }
        case Kind::Time:
            return ExpectBits(f.ReadTimeValue().Ticks(), v.bits, where);
        case Kind::ByteArray: {
            const uint8_t* data = f.ReadByteArrayValue(count);
            return ExpectArray(data, count, v, where);
        }
        case Kind::BoolArray: {
            const bool* data = f.ReadBoolArrayValue(count);
            return ExpectArray(data, count, v, where);
        }
        case Kind::IntArray: {
            const int32_t* data = f.ReadIntArrayValue(count);
            return ExpectArray(data, count, v, where);
        }
        case Kind::UIntArray: {
            const uint32_t* data = f.ReadUIntArrayValue(count);
            return ExpectArray(data, count, v, where);
        }
        case Kind::FloatArray: {
            const float* data = f.ReadFloatArrayValue(count);
            return ExpectArray(data, count, v, where);
        }
        case Kind::DoubleArray: {
            const double* data = f.ReadDoubleArrayValue(count);
            return ExpectArray(data, count, v, where);
        }
        case Kind::Int64Array: {
            const int64_t* data = f.ReadInt64ArrayValue(count);
            return ExpectArray(data, count, v, where);
        }
    }
}

// Looks each record up by name and occurrence, not by position, so the index passed has to count
// earlier siblings of the same name.
inline void CheckRecords(FbxFieldFile& f, const std::vector<Record>& records, const std::string& path) {
    std::map<std::string, int32_t> seen;
    for (const Record& r : records) {
        // The quotes of a quoted name are not part of it: the leading one, and a closing
        // one after it.
        std::string name = r.name;
        if (!name.empty() && name.front() == '"') {
            name.erase(0, 1);
            if (!name.empty() && name.back() == '"') name.pop_back();
        }
        // Occurrences are counted without regard to case: after "Model", the sibling "model" is
        // opened with index 1. The parameter is unsigned char because tolower is undefined for
        // negative values.
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Built before the index goes up in the next statement. A nested failure reads like
        // "section1/Objects#0/Model#0/Properties70#0/P#1[0]".
        const std::string where = path + "/" + r.name + "#" + std::to_string(seen[key]);
        // The lambda runs only when the check fails; it spells the name in hex so that bytes which
        // do not print can be seen.
        ASSERT_TRUE(f.OpenReadFieldAt(name.c_str(), seen[key]++)) << where << [&] {
            std::string hex;
            for (unsigned char c : r.name)
                hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
            return " name " + hex;
        }();
        EXPECT_EQ(int32_t(r.values.size()), f.ValueCount()) << where;
        for (size_t i = 0; i < r.values.size(); ++i)
            CheckValue(f, r.values[i], where + "[" + std::to_string(i) + "]");
        if (r.block) {
            ASSERT_TRUE(f.EnterReadBlock()) << where;
            // No record more or less than written.
            EXPECT_EQ(int32_t(r.children.size()), f.FieldCount()) << where;
            // A fatal failure in the nested call ends just that call, so LeaveReadBlock still runs
            // and the next sibling is looked up at the right level.
            CheckRecords(f, r.children, where);
            f.LeaveReadBlock();
        }
    }
}

}  // namespace vuvuvu::testing
