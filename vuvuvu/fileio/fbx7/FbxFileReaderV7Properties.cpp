// The "Properties70" blocks of objects and templates, chunked binary data, and the
// global settings.

#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Properties.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxPropertyFlags.h"
#include "vuvuvu/fileio/records/internal/FbxPropertyRecords.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxHalfFloat.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"

namespace vuvuvu {
namespace {

// The parent of the last "|" path of one object's block. While the block is read the
// object only gains properties, and a new one never precedes an older one of the same
// name, so a parent once found stays the one its path names.
struct BlockRecordParent {
    FbxDynArray<char> path;
    FbxPropertyRef property;
};

// The property the record names, made when missing: a child of an existing parent for
// a "|" path, a dynamic property of the object for a plain name. `made` tells which;
// a made one gets the reader's bit and `flags`.
FbxPropertyRef FindOrMakeProperty(FbxObject& object, const char* name, const FbxDataTypeRef& dataType,
                                  uint32_t flags, FbxDynArray<char>& parentPath, BlockRecordParent& parent,
                                  bool& made) {
    made = false;
    const char* separator = std::strrchr(name, '|');
    if (!separator) {
        const FbxPropertyRef property = object.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
        if (property.IsValid()) return property;
        made = true;
        return MakeRecordProperty(object, name, dataType, parentPath, FbxMissingParent::eSkip, flags);
    }
    const auto length = size_t(separator - name);
    if (!parent.property.IsValid() || size_t(parent.path.Count()) != length + 1 ||
        std::memcmp(parent.path.Data(), name, length) != 0) {
        FbxKeepRecordText(parent.path, name, int32_t(length));
        parent.property = object.RootProperty().FindByPath(parent.path.Data(), "|", FbxNameMatch::eExact);
        // A parent still missing may come with a later record.
        if (!parent.property.IsValid()) return {};
    }
    const FbxPropertyRef property = parent.property.FindChildByName(separator + 1, FbxNameMatch::eExact);
    if (property.IsValid()) return property;
    made = true;
    return MakeRecordChild(parent.property, separator + 1, dataType, flags);
}

// Whether the text holds exactly the view's characters.
bool SameText(const FbxCharString& text, std::string_view view) {
    const char* characters = text.Text();
    if (view.empty()) return characters[0] == '\0';
    return std::strncmp(characters, view.data(), view.size()) == 0 && characters[view.size()] == '\0';
}

void ReadPropertyRecordInBlock(FbxFileReaderV7Private& state, FbxObject& object, BlockRecordParent& parent) {
    FbxFieldFile& file = *state.fieldFile;
    FbxFileReaderV7Private::RecordTexts& texts = state.recordTexts;
    // The texts are read where the record holds them. A view may end with the next read,
    // so each is compared, or kept, before the next is read.
    const char* name = FbxKeepRecordText(texts.name, file.ReadStringView(), kFbxMaxPropertyNameLength);
    std::string_view typeName = file.ReadStringView();
    typeName = typeName.substr(0, std::min<size_t>(typeName.size(), kFbxMaxPropertyNameLength));
    // Records mostly repeat the types of the record before or the one before that.
    const bool typeIsLast = SameText(texts.lastTypeName, typeName);
    const bool typeIsEarlier = SameText(texts.earlierTypeName, typeName);
    if (!typeIsLast && !typeIsEarlier) FbxKeepRecordText(texts.typeName, typeName, kFbxMaxPropertyNameLength);
    const std::string_view dataTypeName = file.ReadStringView();
    if (!typeIsLast || !SameText(texts.lastDataTypeName, dataTypeName)) {
        const bool earlierMatches = typeIsEarlier && SameText(texts.earlierDataTypeName, dataTypeName);
        if (!earlierMatches) {
            if (typeIsLast || typeIsEarlier) {
                const FbxCharString& known = typeIsLast ? texts.lastTypeName : texts.earlierTypeName;
                FbxKeepRecordText(texts.typeName, known.Text(), kFbxMaxPropertyNameLength);
            }
            FbxKeepRecordText(texts.dataTypeName, dataTypeName, INT32_MAX);
        }
        std::swap(texts.lastTypeName, texts.earlierTypeName);
        std::swap(texts.lastDataTypeName, texts.earlierDataTypeName);
        std::swap(texts.lastDataType, texts.earlierDataType);
        if (!earlierMatches) {
            const FbxDataTypeRef found =
                FbxFindRecordDataType(texts.dataTypeName.Data(), texts.typeName.Data());
            texts.lastDataType = {found, found.GetValueType(),
                                  found.IsValid() && FbxRecordCarriesValue(found)};
            texts.lastTypeName = texts.typeName.Data();
            texts.lastDataTypeName = texts.dataTypeName.Data();
        }
    }
    const FbxPropertyFlagWord flags = ParsePropertyFlags(file.ReadStringView());
    const FbxFileReaderV7Private::RecordDataType dataType = texts.lastDataType;
    if (!dataType.ref.IsValid()) return;
    bool made = false;
    const FbxPropertyRef property =
        FindOrMakeProperty(object, name, dataType.ref, flags.bits, texts.parentPath, parent, made);
    if (!property.IsValid()) return;
    // A property just made took the record's flags with the reader's bit and has its
    // data type's value type: neither needs a walk of the object's template chain.
    if (!made) ApplyPropertyFlags(property, flags);
    assert(!made || property.GetFlags() == (kFbxPropertyCreatedByReader | flags.bits));
    const FbxValueType type = made ? dataType.valueType : property.GetValueType();
    assert(type == property.GetValueType());
    const FbxFieldReadProtocol::NamedValues values(file, "property", name);
    ReadPropertyRecordValue(file, *state.status, property, dataType.carriesValue, type,
                            {flags.userDefined, false});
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
    BlockRecordParent parent;
    root.BeginBatch();
    for (int32_t i = 0; i < count; ++i) {
        if (!file.OpenReadFieldAt("P", i)) continue;
        ReadPropertyRecordInBlock(*mPrivate, object, parent);
        file.CloseReadField();
    }
    root.EndBatch();
    file.LeaveReadBlock();
    file.CloseReadField();
    return true;
}

void FbxV7ReadPropertyRecord(const FbxV7SectionContext& context, FbxObject& object) {
    BlockRecordParent parent;
    ReadPropertyRecordInBlock(*context.state, object, parent);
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
