/*
 * Opens FBX 5 input from a name, a disk file or a user stream and reads the parts whose form is
 * special to that format: content counts, type definitions, property blocks and user properties.
 * The three opens share OpenWith, which hands this reader to the field file. Hooks of the base
 * class then decide the layout and, where the header has no summary, count the content into the
 * import options. The layout flag set there lives in the field file and steers the later reads:
 * definitions exist only in the later layout, user property blocks only in the early one. Each
 * field or block opened has to be left and closed in reverse order, since the reads work on the
 * current block.
 */
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

#include <cstring>
#include <limits>
#include <utility>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/internal/FbxPropertyFlags.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

FbxFileReaderV5::FbxFileReaderV5(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                                 FbxErrorState& status)
    : FbxLegacyReader(manager, importer, formatId, status) {
    // Names from the file are compared exactly.
    mLookAtTable.SetCaseSensitive(true);
    mUpVectorTable.SetCaseSensitive(true);
    mCameraBackgroundTable.SetCaseSensitive(true);
}

FbxFileReaderV5::~FbxFileReaderV5() = default;

FbxOwned<FbxFileReader> FbxFileReaderV5::Make(FbxObjectManager& manager, FbxImporter& importer,
                                              int32_t formatId, FbxErrorState& status) {
    return FbxMakeOwned<FbxFileReaderV5>(manager, importer, formatId, status);
}

// ---------------------------------------------------------------- opening

// Every form reads into a summary of its own and keeps its camera resolution.
template <typename OpenInput>
bool FbxFileReaderV5::OpenWith(OpenInput openInput) {
    // The old resolution goes before the open is tried, so a failed open can't leave the values of
    // an earlier file behind. The summary's resolution is taken over only on success.
    ResetCameraResolution();
    FbxFieldFile& file = AttachFieldFile();
    FbxFileHeaderSummary summary;
    if (!openInput(file, &summary)) return false;
    TakeCameraResolution(summary);
    return true;
}

bool FbxFileReaderV5::FileOpen(const char* fileName) {
    const FbxCharString path = FbxFilePath::ResolvedOf(fileName);
    // Capturing the path by reference works because OpenWith runs the lambda before it returns,
    // while the local string is still alive.
    return OpenWith([this, &path](FbxFieldFile& file, FbxFileHeaderSummary* summary) {
        return file.OpenProject(path.Text(), this, false, false, summary);
    });
}

bool FbxFileReaderV5::FileOpenOnFile(FbxOwned<FbxDiskFile> file) {
    // A null file is refused before OpenWith runs, so the camera resolution and the field file
    // stay as they were.
    if (!file) return false;
    // The reader takes ownership here and the field file works on the plain pointer, so the disk
    // file has to be kept for as long as the field file uses it.
    FbxDiskFile* fileObject = KeepFileObject(std::move(file));
    return OpenWith([this, fileObject](FbxFieldFile& fieldFile, FbxFileHeaderSummary* summary) {
        return fieldFile.OpenFile(fileObject, this, false, false, summary);
    });
}

bool FbxFileReaderV5::FileOpenOnStream(FbxUserStream* stream, void* streamData) {
    return OpenWith([this, stream, streamData](FbxFieldFile& fieldFile, FbxFileHeaderSummary* summary) {
        return fieldFile.OpenStream(stream, streamData, this, false, false, summary);
    });
}

bool FbxFileReaderV5::FileClose() {
    FbxFieldFile* file = GetFieldFile();
    if (!file) {
        Status().SetCodeDefault(eFbxUnknownError);
        return false;
    }
    // A failed close keeps the file attached, so the caller may try again.
    if (!CloseAttached()) return false;
    return CloseAndDetach();
}

// ---------------------------------------------------------------- header phase

void FbxFileReaderV5::DetectEarlyLayout(bool openFirstSection) {
    FbxFieldFile& file = *GetFieldFile();
    int32_t major = 0, minor = 0, revision = 0;
    GetVersion(major, minor, revision);
    // The version alone settles most files: 5.7 and 4.9 are early, 5.8.1 and 5.9 are later. Only
    // 5.8.0 can be either, and there a first section without a "Definitions" field means early.
    bool early = major < 5 || (major == 5 && minor < 8);
    if (major == 5 && minor == 8 && revision == 0) {
        const bool opened = openFirstSection && file.OpenFirstSection();
        early = file.CountFields("Definitions") == 0;
        // Only a section opened by this call is closed again. CountContent's walk runs inside a
        // section that is already open and passes false, so its position is kept.
        if (opened) file.CloseSection();
    }
    FbxFieldReadProtocol::SetEarlyLayout(file, early);
}

void FbxFileReaderV5::CountContent() {
    FbxFieldFile& file = *GetFieldFile();
    CountCommonContent();
    SetIntOption(kFbxImportCharacterCount, file.CountFields("CHARACTER"));
    SetIntOption(kFbxImportActorCount, file.CountFields("ACTOR"));

    int32_t constraints = 0;
    if (file.OpenReadField("Constraints")) {
        if (file.EnterReadBlock()) {
            // Each successful open moves on to the next "Group", so the loop ends when no more are
            // found. The field is closed even when it has no block to enter; otherwise the search
            // for the next group would start from inside this one.
            while (file.OpenReadField("Group")) {
                if (file.EnterReadBlock()) {
                    // The count is summed over the groups: two groups with 2 and 3 constraints
                    // give 5. Constraints outside a group are not counted.
                    constraints += file.CountFields("Constraint");
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    SetIntOption(kFbxImportConstraintCount, constraints);

    int32_t clips = 0;
    if (file.OpenReadField("Media")) {
        if (file.EnterReadBlock()) {
            if (file.OpenReadField("Video")) {
                if (file.EnterReadBlock()) {
                    // The same name is used on two levels: the outer "Video" is the container,
                    // entered once, and the inner ones are its items. Only items whose "Type" is
                    // exactly "Clip" count, so three items of which two are clips give 2.
                    while (file.OpenReadField("Video")) {
                        if (file.EnterReadBlock()) {
                            if (std::strcmp(file.ReadStringField("Type", ""), "Clip") == 0) ++clips;
                            file.LeaveReadBlock();
                        }
                        file.CloseReadField();
                    }
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    SetIntOption(kFbxImportMediaCount, clips);
    ReadHeaderSceneInfo();
    // The walk has moved through the open section, so it goes back to the start for whatever reads
    // the section next.
    file.RewindReadBlock();
}

void FbxFileReaderV5::ReadHeaderSceneInfo() {
    FbxFieldFile& file = *GetFieldFile();
    if (!file.OpenReadField("SceneGenericPersistence")) return;
    if (file.EnterReadBlock()) {
        ReplaceSceneInfo(ReadSceneInfo());
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

bool FbxFileReaderV5::ReadDefinitions(FbxDocument*, FbxObjectTypeList& types) {
    FbxFieldFile& file = *GetFieldFile();
    if (file.IsEarlyLayout() || !file.OpenReadField("Definitions")) return true;
    if (file.EnterReadBlock()) {
        while (file.OpenReadField("ObjectType")) {
            const char* type = file.ReadStringValue();
            // The list keeps the order of first appearance, and ReadObjectsSection goes through it
            // type by type. A type listed twice must therefore enter once, or its records would be
            // visited twice.
            if (FindDefinition(type, types) < 0) types.AppendUnique(type);
            file.CloseReadField();
        }
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    return true;
}

int32_t FbxFileReaderV5::FindDefinition(const char* type, const FbxObjectTypeList& types) {
    return types.IndexOf(type);
}

// ---------------------------------------------------------------- property blocks

namespace {

// One property's value from the field of its name, by the property's value type; each
// number is read by the type it was stored with (a bool in one byte, an enum as a
// double), never reinterpreted.
void ReadPlainField(FbxFieldFile& file, const FbxPropertyRef& property) {
    const FbxValueType type = property.GetValueType();
    // The property gets a bare address, so the type passed along has to describe the memory behind
    // it and not only the property. That is why the enum case below stores its 32-bit integer as
    // Integer.
    const auto store = [&](const auto& value, FbxValueType as) { property.SetValueTyped(&value, as, true); };
    switch (type) {
        case FbxValueType::Bool:
            store(ReadStoredInteger(file) != 0, type);
            break;
        case FbxValueType::Integer:
        case FbxValueType::Enum:
            store(ReadStoredInt32(file), FbxValueType::Integer);
            break;
        case FbxValueType::Float:
            store(float(ReadStoredNumber(file)), type);
            break;
        case FbxValueType::Number:
            store(ReadStoredNumber(file), type);
            break;
        case FbxValueType::Vector: {
            double values[3];
            file.ReadVector3Value(values);
            store(values, type);
            break;
        }
        case FbxValueType::Vector4: {
            double values[4];
            file.ReadVector4Value(values);
            store(values, type);
            break;
        }
        case FbxValueType::Matrix: {
            // The field holds sixteen numbers in a row, four for each matrix row. They are read in
            // sequence, so the fifth number lands in row 1, column 0.
            FbxAffineMatrix matrix = FbxAffineMatrix::ConstructZero();
            for (int row = 0; row < 4; ++row) {
                double values[4];
                file.ReadVector4Value(values);
                for (int column = 0; column < 4; ++column) matrix.ElementAt(row, column) = values[column];
            }
            store(matrix, type);
            break;
        }
        case FbxValueType::String:
            store(FbxCharString(file.ReadStringValue()), type);
            break;
        case FbxValueType::Time:
            store(file.ReadTimeValue(), type);
            break;
        case FbxValueType::Distance: {
            // The number comes before its unit text in the field. It is read in a statement of its
            // own because C++ leaves the order of argument evaluation open, and two reads inside
            // one call could swap.
            const float value = file.ReadFloatValue();
            store(FbxLength(value, file.ReadStringValue()), type);
            break;
        }
        default:
            break;
    }
}

// The attribute a node's properties go on with: its first node-attribute source.
FbxObject* AttributeSource(FbxObject& object) {
    // The first match wins, and the object itself is skipped so that its fields aren't read into
    // it a second time.
    for (int32_t i = 0; i < object.GetSourceObjectCount(); ++i) {
        FbxObject* source = object.GetSourceObject(i);
        if (source && source != &object && source->IsA(FbxNodeAttribute::ClassId)) return source;
    }
    return nullptr;
}

void ReadPlainFields(FbxFieldFile& file, FbxObject& object) {
    const FbxPropertyRef root = object.RootProperty();
    for (FbxPropertyRef property = root.GetFirstDescendant(); property.IsValid();
         property = root.GetNextDescendant(property)) {
        if (property.TestFlag(0x2)) continue;  // animatable values live in the takes
        // A property without a field in the block keeps the value it already has. Fields in the
        // file that match no property are passed over, since the walk goes by the object's
        // properties.
        if (!file.OpenReadField(property.GetNameText())) continue;
        ReadPlainField(file, property);
        file.CloseReadField();
    }
}

}  // namespace

bool FbxFileReaderV5::ReadObjectProperties(FbxObject& object) {
    FbxFieldFile& file = *GetFieldFile();
    if (!file.OpenReadField("Properties")) return true;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return true;
    }
    if (file.ReadIntField("Version", 0) >= 100) {
        ReadPlainFields(file, object);
        // The attribute's fields sit in the same block as the object's own, so this has to run
        // before the block is left. It finds nothing unless the attribute is already connected to
        // the object as a source.
        if (FbxObject* attribute = AttributeSource(object)) ReadPlainFields(file, *attribute);
    }
    file.LeaveReadBlock();
    file.CloseReadField();
    return true;
}

bool FbxFileReaderV5::ReadUserProperties(FbxObject& object) {
    FbxFieldFile& file = *GetFieldFile();
    if (!file.IsEarlyLayout()) return true;
    while (file.OpenReadField("UserProperty")) {
        if (file.EnterReadBlock()) {
            FbxCharString name(file.ReadStringField("Name", "UserProp"));
            const FbxCharString type(file.ReadStringField("Type", ""));
            const FbxCharString label(file.ReadStringField("Label", ""));
            // Types other than "Vector" (in whatever case) become part of the property's name:
            // "Speed" of type "Number" is created as "Speed (Number)", while a vector "Offset"
            // stays "Offset".
            if (type.CompareIgnoringCase("Vector") != 0) {
                name.AppendText(" (");
                name.AppendText(type.Text());
                name.AppendText(")");
            }
            const FbxDataTypeRef dataType = FbxDataTypeRegistry::FindDataTypeByName(type.Text());
            const FbxPropertyRef property =
                FbxPropertyRef::CreateDynamic(&object, dataType, name.Text(), label.Text(), true, nullptr);
            // When no property could be made, the value and limits are skipped but the block is
            // still left and the field closed, so the loop goes on with the next user property.
            if (property.IsValid()) {
                property.SetFlag(0x10, true);
                // This is the flag ReadPlainFields tests to leave animatable properties out, so a
                // "Properties" block doesn't overwrite the value set below.
                property.SetFlag(0x2, true);
                property.SetFlag(kFbxPropertyCreatedByReader, true);
                const FbxValueType valueType = property.GetValueType();
                const char* typeName = property.GetDataType().GetNameText();
                // Colours are told apart by type name before the value type is looked at, because
                // they need an alpha that the plain vector branch doesn't supply.
                const bool colour =
                    std::strcmp(typeName, "Color") == 0 || std::strcmp(typeName, "ColorAndAlpha") == 0;
                if (colour) {
                    if (file.OpenReadField("Value")) {
                        // Only three numbers are read and the fourth keeps its preset, so 0.2,
                        // 0.4, 0.6 becomes 0.2, 0.4, 0.6, 1.0 for both colour types.
                        double rgba[4] = {0.0, 0.0, 0.0, 1.0};
                        file.ReadVector3Value(rgba);
                        property.SetValueTyped(rgba, FbxValueType::Vector4, true);
                        file.CloseReadField();
                    }
                } else if (valueType == FbxValueType::Bool) {
                    const bool value = ReadStoredIntField(file, "Value", 0) != 0;
                    property.SetValueTyped(&value, valueType, true);
                } else if (valueType == FbxValueType::Integer) {
                    const int32_t value = ReadStoredIntField(file, "Value", 0);
                    property.SetValueTyped(&value, valueType, true);
                } else if (valueType == FbxValueType::Float || valueType == FbxValueType::Number) {
                    // Single and double precision properties both go through a double, so the
                    // value is handed over as Number, which matches the variable and not
                    // necessarily the property.
                    const double value = ReadStoredNumberField(file, "Value", 0.0);
                    property.SetValueTyped(&value, FbxValueType::Number, true);
                } else if (valueType == FbxValueType::Vector || valueType == FbxValueType::Vector4) {
                    if (file.OpenReadField("Value")) {
                        // Three numbers are read even for a four-component property, so the value
                        // is passed as Vector. Passing it as Vector4 would read past the end of
                        // the array.
                        double values[3];
                        file.ReadVector3Value(values);
                        property.SetValueTyped(values, FbxValueType::Vector, true);
                        file.CloseReadField();
                    }
                }
                // A missing "Min" or "Max" gives an infinite limit on that side, which leaves the
                // value unbounded there.
                property.SetLimitLow(
                    ReadStoredNumberField(file, "Min", -std::numeric_limits<double>::infinity()));
                property.SetLimitHigh(
                    ReadStoredNumberField(file, "Max", std::numeric_limits<double>::infinity()));
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    return true;
}

}  // namespace vuvuvu
