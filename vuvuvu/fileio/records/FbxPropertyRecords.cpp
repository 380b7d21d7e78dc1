/*
 * Creates properties for file records and fills them with the stored values. A property is looked
 * up or made under the parent its path names, then its value type decides how many fields are read
 * and in which form they are stored. Reads consume the open record from front to back, so the
 * value comes first and the limits or enum items of a user property follow it. The text helpers
 * write into a buffer that the caller owns.
 */
#include "vuvuvu/fileio/records/internal/FbxPropertyRecords.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/records/internal/FbxBinaryDataSink.h"
#include "vuvuvu/fileio/records/internal/FbxPropertyFlags.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxHalfFloat.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {
namespace {

// The value travels as an untyped address plus a type tag, so T must be exactly the in-memory form
// the tag stands for. The compiler cannot check that pairing.
template <typename T>
void SetValue(const FbxPropertyRef& property, const T& value, FbxValueType type) {
    property.SetValueTyped(&value, type, true);
}

void ReadDoubles(FbxFieldFile& file, double* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) out[i] = ReadStoredNumber(file);
}

// The two limits of a user property, read as the value's own kind of number.
void ReadLimits(FbxFieldFile& file, const FbxPropertyRef& property, FbxValueType type) {
    double low, high;
    switch (type) {
        case FbxValueType::Byte:
        case FbxValueType::Short:
        case FbxValueType::Integer:
            low = double(ReadStoredInteger(file));
            high = double(ReadStoredInteger(file));
            break;
        case FbxValueType::UByte:
        case FbxValueType::UShort:
        case FbxValueType::UInteger:
        case FbxValueType::ULongLong:
            low = double(ReadStoredUnsigned(file));
            high = double(ReadStoredUnsigned(file));
            break;
        case FbxValueType::HalfFloat:
        case FbxValueType::Bool:
        case FbxValueType::Float:
        case FbxValueType::Number:
            low = ReadStoredNumber(file);
            high = ReadStoredNumber(file);
            break;
        default:
            // Types without numeric limits, such as strings, vectors and LongLong, leave here
            // before anything is read. Going on would pass the two unset doubles to the property.
            return;
    }
    property.SetLimitLow(low);
    property.SetLimitHigh(high);
}

// "~"-separated items after the enum value; the value is set again once they exist.
void ReadEnumItems(FbxFieldFile& file, const FbxPropertyRef& property, int32_t value) {
    const FbxCharString items(file.ReadStringValue());
    const char* item = items.Text();
    while (*item) {
        const char* end = std::strchr(item, '~');
        // For "Red~~Blue" the lengths are 3, 0 and 4. The empty middle item is skipped, so Blue is
        // the second item added, and the missing "~" after it ends the loop.
        const int32_t length = end ? int32_t(end - item) : int32_t(std::strlen(item));
        if (length > 0) property.AddEnumItem(FbxCharString::FromBuffer(item, length).Text());
        if (!end) break;
        item = end + 1;
    }
    SetValue(property, value, FbxValueType::Integer);
}

}  // namespace

// The three names are matched exactly, with case, and a type with any other name counts as
// carrying a value.
bool FbxRecordCarriesValue(const FbxDataTypeRef& dataType) {
    const char* name = dataType.GetNameText();
    return std::strcmp(name, "Compound") != 0 && std::strcmp(name, "Action") != 0 &&
           std::strcmp(name, "event") != 0;
}

const char* FbxKeepRecordText(FbxDynArray<char>& buffer, const char* text, int32_t limit) {
    // strnlen stops at the limit, so the text needs no terminator within its first limit bytes.
    return FbxKeepRecordText(buffer, std::string_view(text, strnlen(text, size_t(limit))), limit);
}

const char* FbxKeepRecordText(FbxDynArray<char>& buffer, std::string_view text, int32_t limit) {
    // Text beyond the limit is cut, and one more byte is reserved for the terminator. With a limit
    // of 3, "Model" becomes "Mod" in a buffer of 4. The returned pointer leads into the buffer, so
    // the next call with the same buffer replaces the text.
    const auto length = int32_t(std::min<size_t>(text.size(), size_t(limit)));
    buffer.Resize(length + 1, true);
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (length > 0) std::memcpy(buffer.Data(), text.data(), size_t(length));
    buffer[length] = '\0';
    return buffer.Data();
}

FbxDataTypeRef FbxFindRecordDataType(const char* dataTypeName, const char* typeName) {
    // The data type name takes precedence when the registry knows it. An empty or unknown one
    // falls back to the type name, and the result can still be invalid if that is unknown too.
    if (*dataTypeName) {
        const FbxDataTypeRef byDataTypeName = FbxDataTypeRegistry::FindDataTypeByName(dataTypeName);
        if (byDataTypeName.IsValid()) return byDataTypeName;
    }
    return FbxDataTypeRegistry::FindDataTypeByName(typeName);
}

FbxPropertyRef MakeRecordProperty(FbxObject& object, const char* name, const FbxDataTypeRef& dataType,
                                  FbxDynArray<char>& parentPath, FbxMissingParent missingParent,
                                  uint32_t moreFlags) {
    FbxPropertyRef property;
    // The split is at the last separator: "A|B|C" looks for the parent "A|B" and makes the child
    // "C" below it.
    const char* separator = std::strrchr(name, '|');
    const FbxPropertyRef parent =
        separator
            ? object.RootProperty().FindByPath(FbxKeepRecordText(parentPath, name, int32_t(separator - name)),
                                               "|", FbxNameMatch::eExact)
            : FbxPropertyRef();
    if (parent.IsValid()) return MakeRecordChild(parent, separator + 1, dataType, moreFlags);
    // Reached when the name has no separator or its parent was not found. In the second case
    // eWholeName creates the property on the object under the full name, separators included, and
    // any other choice returns an invalid reference that callers must test for.
    if (!separator || missingParent == FbxMissingParent::eWholeName) {
        property = FbxPropertyRef::CreateDynamic(&object, dataType, name, "", false, nullptr);
    }
    if (property.IsValid()) property.SetFlag(kFbxPropertyCreatedByReader | moreFlags, true);
    return property;
}

FbxPropertyRef MakeRecordChild(const FbxPropertyRef& parent, const char* name, const FbxDataTypeRef& dataType,
                               uint32_t moreFlags) {
    // A child that already exists is reused, and it receives the reader flag and the extra flags
    // just like a new one.
    const FbxPropertyRef property = FbxPropertyRef::FindOrCreate(parent, dataType, name, "", false, nullptr);
    if (property.IsValid()) property.SetFlag(kFbxPropertyCreatedByReader | moreFlags, true);
    return property;
}

void ReadPropertyRecordValue(FbxFieldFile& file, FbxErrorState& status, const FbxPropertyRef& property,
                             const FbxDataTypeRef& recordType, const FbxPropertyRecordRules& rules) {
    // The property's own value type decides, which for an existing property may
    // differ from the record's.
    ReadPropertyRecordValue(file, status, property, FbxRecordCarriesValue(recordType),
                            property.GetValueType(), rules);
}

void ReadPropertyRecordValue(FbxFieldFile& file, FbxErrorState& status, const FbxPropertyRef& property,
                             bool carriesValue, FbxValueType type, const FbxPropertyRecordRules& rules) {
    // Stays 0 when no value is read, and is what ReadEnumItems stores after adding the items.
    int32_t enumValue = 0;
    if (carriesValue) {
        switch (type) {
            case FbxValueType::Byte:
                SetValue(property, ReadStoredWhole<int8_t>(file), type);
                break;
            case FbxValueType::UByte:
                SetValue(property, ReadStoredWhole<uint8_t>(file), type);
                break;
            case FbxValueType::Short:
                SetValue(property, ReadStoredWhole<int16_t>(file), type);
                break;
            case FbxValueType::UShort:
                SetValue(property, ReadStoredWhole<uint16_t>(file), type);
                break;
            case FbxValueType::UInteger:
                SetValue(property, ReadStoredWhole<uint32_t>(file), type);
                break;
            case FbxValueType::LongLong:
                SetValue(property, ReadStoredWhole<int64_t>(file), type);
                break;
            case FbxValueType::ULongLong:
                SetValue(property, ReadStoredWhole<uint64_t>(file), type);
                break;
            case FbxValueType::HalfFloat:
                // The number passes through float on its way to half precision, so it is narrowed
                // twice.
                SetValue(property, FbxHalfFloat::FromFloat(float(ReadStoredNumber(file))), type);
                break;
            case FbxValueType::Bool:
                SetValue(property, ReadStoredBool(file), type);
                break;
            case FbxValueType::Integer:
                SetValue(property, ReadStoredWhole<int32_t>(file), type);
                break;
            case FbxValueType::Float:
                SetValue(property, float(ReadStoredNumber(file)), type);
                break;
            case FbxValueType::Number:
                SetValue(property, ReadStoredNumber(file), type);
                break;
            case FbxValueType::Vector2: {
                double values[2];
                ReadDoubles(file, values, 2);
                SetValue(property, values, type);
                break;
            }
            case FbxValueType::Vector: {
                double values[3];
                ReadDoubles(file, values, 3);
                SetValue(property, values, type);
                break;
            }
            case FbxValueType::Vector4: {
                double values[4];
                ReadDoubles(file, values, 4);
                SetValue(property, values, type);
                break;
            }
            case FbxValueType::Matrix: {
                // Sixteen numbers follow in the record, one row after another, with the column
                // running fastest.
                FbxAffineMatrix matrix = FbxAffineMatrix::ConstructZero();
                for (int row = 0; row < 4; ++row) {
                    for (int column = 0; column < 4; ++column)
                        matrix.ElementAt(row, column) = ReadStoredNumber(file);
                }
                SetValue(property, matrix, type);
                break;
            }
            case FbxValueType::Enum:
            case FbxValueType::StringListEnum:
                enumValue = ReadStoredWhole<int32_t>(file);
                // Enums are stored under the Integer tag because enumValue is an int32_t, not
                // under the property's own type.
                SetValue(property, enumValue, FbxValueType::Integer);
                break;
            case FbxValueType::String:
                SetValue(property, FbxCharString(file.ReadStringValue()), type);
                break;
            case FbxValueType::Time:
                SetValue(property, file.ReadTimeValue(), type);
                break;
            case FbxValueType::Blob: {
                const int64_t declared = ReadStoredInteger(file);
                // Under this rule a declared size of zero or less leaves the property's present
                // value alone. Without the rule such a size still goes through the sink.
                if (rules.emptyBlobStoresNothing && declared <= 0) break;
                FbxBlobDataSink sink;
                // The blob reaches the property only if the whole read reports success, so a
                // failed read does not replace the old value with partial data.
                if (FbxReadBinaryData(file, status, sink, declared, FbxDeclaredBytes::eAtMost))
                    SetValue(property, sink.Blob(), type);
                break;
            }
            case FbxValueType::Distance: {
                // The number must be read in a statement of its own. C++ does not fix the order in
                // which arguments are evaluated, so two reads inside one call could take the unit
                // before the number.
                const float value = float(ReadStoredNumber(file));
                SetValue(property, FbxLength(value, file.ReadStringValue()), type);
                break;
            }
            case FbxValueType::DateTime: {
                FbxCalendarTime time;
                // Text that does not parse as a date leaves the property's value as it was.
                if (time.Parse(file.ReadStringValue())) SetValue(property, time, type);
                break;
            }
            default:
                break;
        }
    }
    // This part also runs when carriesValue is false. The limits or items are then the next fields
    // read from the record.
    if (!rules.userDefined) return;
    if (type == FbxValueType::Enum || type == FbxValueType::StringListEnum) {
        ReadEnumItems(file, property, enumValue);
    } else {
        ReadLimits(file, property, type);
    }
}

}  // namespace vuvuvu
