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
#include "vuvuvu/fileio/fbx7/FbxPropertyRecords.h"
#include "vuvuvu/fileio/fbx7/FbxStoredValues.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxHalfFloat.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"

namespace vuvuvu {
namespace {

// The property the record names, made when missing: a child of an existing parent for
// a "|" path, a dynamic property of the object for a plain name. The path was just
// looked up in full, so a missing property is made without looking again.
FbxPropertyRef FindOrMakeProperty(FbxObject& object, const char* name, const FbxDataTypeRef& dataType,
                                  FbxDynArray<char>& parentPath) {
    const FbxPropertyRef property = object.RootProperty().FindByPath(name, "|", FbxNameMatch::eExact);
    if (property.IsValid()) return property;
    return MakeRecordProperty(object, name, dataType, parentPath, FbxMissingParent::eSkip);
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
    const char* name = FbxKeepRecordText(texts.name, file.ReadStringValue(), kFbxMaxPropertyNameLength);
    const char* typeName =
        FbxKeepRecordText(texts.typeName, file.ReadStringValue(), kFbxMaxPropertyNameLength);
    const char* dataTypeName = FbxKeepRecordText(texts.dataTypeName, file.ReadStringValue(), INT32_MAX);
    const FbxPropertyFlagWord flags = ParsePropertyFlags(file.ReadStringValue());
    // Records of one block mostly repeat their types: the last answer is kept.
    if (std::strcmp(typeName, texts.lastTypeName.Text()) != 0 ||
        std::strcmp(dataTypeName, texts.lastDataTypeName.Text()) != 0) {
        texts.lastDataType = FbxFindRecordDataType(dataTypeName, typeName);
        texts.lastTypeName = typeName;
        texts.lastDataTypeName = dataTypeName;
    }
    const FbxDataTypeRef dataType = texts.lastDataType;
    if (!dataType.IsValid()) return;
    const FbxPropertyRef property = FindOrMakeProperty(object, name, dataType, texts.parentPath);
    if (!property.IsValid()) return;
    ApplyPropertyFlags(property, flags);

    ReadPropertyRecordValue(file, *mPrivate->status, property, dataType, {flags.userDefined, false});
}

// ---------------------------------------------------------------- binary data

bool FbxFileReaderV7::ReadBinaryData(FbxBinaryDataSink& sink) {
    return ReadBinaryDataChunks(*mPrivate->fieldFile, *mPrivate->status, sink);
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
