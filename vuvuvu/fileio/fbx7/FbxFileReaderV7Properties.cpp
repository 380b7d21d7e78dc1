// The "Properties70" blocks of objects and templates, chunked binary data, and the
// global settings.

#include <climits>
#include <cstring>

#include "vuvuvu/base/FbxAffineMatrix.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxTimeValue.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/fbx7/FbxBinaryDataSink.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/fbx7/FbxPropertyFlags.h"
#include "vuvuvu/fileio/fbx7/FbxStoredValues.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxHalfFloat.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"

namespace vuvuvu {
namespace {

// Names and type names of a property record are cut to this many characters.
constexpr int32_t kMaxPropertyNameLength = 1022;

// Keeps a text of the record past the next read of the record, cut to at most `limit`
// characters, in a buffer that grows as needed and serves record after record.
const char* KeepText(FbxDynArray<char>& buffer, const char* text, int32_t limit) {
    int32_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    buffer.Resize(length + 1, true);
    std::memcpy(buffer.Data(), text, size_t(length));
    buffer[length] = '\0';
    return buffer.Data();
}

// The data-type name first, when there is one, then the type name.
FbxDataTypeRef FindRecordDataType(const char* dataTypeName, const char* typeName) {
    if (*dataTypeName) {
        const FbxDataTypeRef byDataTypeName = FbxDataTypeRegistry::FindDataTypeByName(dataTypeName);
        if (byDataTypeName.IsValid()) return byDataTypeName;
    }
    return FbxDataTypeRegistry::FindDataTypeByName(typeName);
}

// The property the record names, made when missing: a child of an existing parent for
// a "|" path, a dynamic property of the object for a plain name. The path was just
// looked up in full, so a missing property is made without looking again.
FbxPropertyRef FindOrMakeProperty(FbxObject& object, const char* name, const FbxDataTypeRef& dataType,
                                  FbxDynArray<char>& parentPath) {
    const FbxPropertyRef root = object.RootProperty();
    FbxPropertyRef property = root.FindByPath(name, "|", FbxNameMatch::eExact);
    if (property.IsValid()) return property;
    const char* separator = std::strrchr(name, '|');
    if (separator) {
        const FbxPropertyRef parent =
            root.FindByPath(KeepText(parentPath, name, int32_t(separator - name)), "|", FbxNameMatch::eExact);
        if (!parent.IsValid()) return {};
        property = FbxPropertyRef::FindOrCreate(parent, dataType, separator + 1, "", false, nullptr);
    } else {
        property = FbxPropertyRef::CreateDynamic(&object, dataType, name, "", false, nullptr);
    }
    if (property.IsValid()) property.SetFlag(kFbxPropertyCreatedByReader, true);
    return property;
}

// Data types whose properties never take a value from a record.
bool CarriesNoValue(const FbxDataTypeRef& dataType) {
    const char* name = dataType.GetNameText();
    return std::strcmp(name, "Compound") == 0 || std::strcmp(name, "Action") == 0 ||
           std::strcmp(name, "event") == 0;
}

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
        const int32_t length = end ? int32_t(end - item) : int32_t(std::strlen(item));
        if (length > 0) property.AddEnumItem(FbxCharString::FromBuffer(item, length).Text());
        if (!end) break;
        item = end + 1;
    }
    SetValue(property, value, FbxValueType::Integer);
}

}  // namespace

// ---------------------------------------------------------------- Properties70

bool FbxFileReaderV7::ReadObjectProperties(FbxObject& object) {
    FbxFileReaderV7Private& state = *mPrivate;
    if (state.progress && !state.progressSuppressed) state.progress->Advance(1.0f, object.GetName());
    return ReadProperties70(object);
}

bool FbxFileReaderV7::ReadProperties70(FbxObject& object) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    if (!file.OpenReadField("Properties70")) return true;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return true;
    }
    const int32_t count = file.CountFields("P");
    const FbxPropertyRef root = object.RootProperty();
    root.BeginBatch();
    for (int32_t i = 0; i < count; ++i) {
        if (!file.OpenReadFieldAt("P", i)) continue;
        ReadPropertyRecord(object);
        file.CloseReadField();
    }
    root.EndBatch();
    file.LeaveReadBlock();
    file.CloseReadField();
    return true;
}

void FbxFileReaderV7::ReadPropertyRecord(FbxObject& object) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    FbxFileReaderV7Private::RecordTexts& texts = mPrivate->recordTexts;
    const char* name = KeepText(texts.name, file.ReadStringValue(), kMaxPropertyNameLength);
    const char* typeName = KeepText(texts.typeName, file.ReadStringValue(), kMaxPropertyNameLength);
    const char* dataTypeName = KeepText(texts.dataTypeName, file.ReadStringValue(), INT32_MAX);
    const FbxPropertyFlagWord flags = ParsePropertyFlags(file.ReadStringValue());
    // Records of one block mostly repeat their types: the last answer is kept.
    if (std::strcmp(typeName, texts.lastTypeName.Text()) != 0 ||
        std::strcmp(dataTypeName, texts.lastDataTypeName.Text()) != 0) {
        texts.lastDataType = FindRecordDataType(dataTypeName, typeName);
        texts.lastTypeName = typeName;
        texts.lastDataTypeName = dataTypeName;
    }
    const FbxDataTypeRef dataType = texts.lastDataType;
    if (!dataType.IsValid()) return;
    const FbxPropertyRef property = FindOrMakeProperty(object, name, dataType, texts.parentPath);
    if (!property.IsValid()) return;
    ApplyPropertyFlags(property, flags);

    // The property's own value type decides, which for an existing property may
    // differ from the record's.
    const FbxValueType type = property.GetValueType();
    int32_t enumValue = 0;
    if (!CarriesNoValue(dataType)) {
        switch (type) {
            case FbxValueType::Byte:
                SetValue(property, int8_t(ReadStoredInteger(file)), type);
                break;
            case FbxValueType::UByte:
                SetValue(property, uint8_t(ReadStoredUnsigned(file)), type);
                break;
            case FbxValueType::Short:
                SetValue(property, int16_t(ReadStoredInteger(file)), type);
                break;
            case FbxValueType::UShort:
                SetValue(property, uint16_t(ReadStoredUnsigned(file)), type);
                break;
            case FbxValueType::UInteger:
                SetValue(property, uint32_t(ReadStoredUnsigned(file)), type);
                break;
            case FbxValueType::LongLong:
                SetValue(property, ReadStoredInteger(file), type);
                break;
            case FbxValueType::ULongLong:
                SetValue(property, ReadStoredUnsigned(file), type);
                break;
            case FbxValueType::HalfFloat:
                SetValue(property, FbxHalfFloat::FromFloat(float(ReadStoredNumber(file))), type);
                break;
            case FbxValueType::Bool:
                SetValue(property, ReadStoredNumber(file) != 0.0, type);
                break;
            case FbxValueType::Integer:
                SetValue(property, int32_t(ReadStoredInteger(file)), type);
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
                enumValue = int32_t(ReadStoredInteger(file));
                SetValue(property, enumValue, FbxValueType::Integer);
                break;
            case FbxValueType::String:
                SetValue(property, FbxCharString(file.ReadStringValue()), type);
                break;
            case FbxValueType::Time:
                SetValue(property, file.ReadTimeValue(), type);
                break;
            case FbxValueType::Blob: {
                FbxBlobDataSink sink;
                if (ReadBinaryData(sink)) SetValue(property, sink.TakeBlob(), type);
                break;
            }
            case FbxValueType::Distance: {
                const float value = float(ReadStoredNumber(file));
                SetValue(property, FbxLength(value, file.ReadStringValue()), type);
                break;
            }
            case FbxValueType::DateTime: {
                FbxCalendarTime time;
                if (time.Parse(file.ReadStringValue())) SetValue(property, time, type);
                break;
            }
            default:
                break;
        }
    }
    if (!flags.userDefined) return;
    if (type == FbxValueType::Enum || type == FbxValueType::StringListEnum) {
        ReadEnumItems(file, property, enumValue);
    } else {
        ReadLimits(file, property, type);
    }
}

// ---------------------------------------------------------------- binary data

bool FbxFileReaderV7::ReadBinaryData(FbxBinaryDataSink& sink) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    FbxErrorState& status = *mPrivate->status;
    const int64_t declared = ReadStoredInteger(file);
    if (declared < INT32_MIN || declared > INT32_MAX || !sink.Begin(int32_t(declared))) {
        status.SetCodeAndMessage(eFbxUnknownError, "Error decoding binary data chunk. Cannot write data.");
        return false;
    }
    if (!file.EnterReadBlock()) return false;
    int64_t remaining = declared;
    bool failed = false;
    const int32_t records = file.CountFields("BinaryData");
    for (int32_t record = 0; record < records && remaining > 0 && !failed; ++record) {
        if (!file.OpenReadFieldAt("BinaryData", record)) continue;
        while (remaining > 0 && !failed && file.RemainingValueCount() > 0) {
            int32_t length = 0;
            const void* bytes = file.ReadBinaryValue(length);
            const int32_t taken = int32_t(length < remaining ? length : remaining);
            if (!bytes || length <= 0 || !sink.Write(bytes, taken)) {
                status.SetCodeAndMessage(eFbxUnknownError,
                                         "Error decoding binary data chunk. The file may be corrupted.");
                failed = true;
                break;
            }
            remaining -= taken;
        }
        file.CloseReadField();
    }
    file.LeaveReadBlock();
    return !failed;
}

// ---------------------------------------------------------------- global settings

void FbxFileReaderV7::ReadGlobalSettingsSection(FbxGlobalSettings& settings, bool atOpenTime) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    const auto readRecord = [&] {
        if (!file.OpenReadField("GlobalSettings")) return;
        if (file.EnterReadBlock()) {
            ReadGlobalSettings(settings);
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    };
    if (!atOpenTime) {
        readRecord();
        return;
    }
    if (!file.OpenFirstSection()) return;
    int32_t major = 0, minor = 0, revision = 0;
    FbxFieldFile::SplitVersion(file.SectionVersion(0), major, minor, revision);
    if (minor != 0) {
        readRecord();
    } else if (file.OpenReadField("Objects")) {
        // A 7.0 file keeps its "GlobalSettings" inside "Objects".
        if (file.EnterReadBlock()) {
            readRecord();
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    file.RewindReadBlock();
    file.CloseSection();
}

void FbxFileReaderV7::ParseGlobalSettings() {
    if (!mPrivate->temporaryGlobalSettings) return;
    ReadGlobalSettingsSection(*mPrivate->temporaryGlobalSettings, true);
    mPrivate->globalSettingsParsed = true;
}

bool FbxFileReaderV7::ReadGlobalSettings(FbxGlobalSettings& settings) {
    mPrivate->fieldFile->ReadIntField("Version", 1000);
    ReadObjectProperties(settings);
    return true;
}

}  // namespace vuvuvu
