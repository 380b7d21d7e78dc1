// FBX 6 property blocks ("Properties70", else "Properties60"), thumbnails and the
// property block of the scene information.

#include <climits>

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/records/internal/FbxPropertyRecords.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {
namespace {

// The flags text of an entry; other characters than these are ignored.
struct EntryFlags {
    uint32_t bits = 0;  // 0x2 "A", 0x4 "+", 0x10 "U", 0x20 "H"
    bool userDefined = false;
    bool forAttribute = false;  // "N": the entry belongs to a node's attribute
};

EntryFlags ParseEntryFlags(const char* text) {
    EntryFlags flags;
    for (const char* at = text; *at; ++at) {
        switch (*at) {
            case 'A':
                flags.bits |= 0x2;
                break;
            case '+':
                flags.bits |= 0x4;
                break;
            case 'U':
                flags.bits |= 0x10;
                flags.userDefined = true;
                break;
            case 'H':
                flags.bits |= 0x20;
                break;
            case 'N':
                flags.forAttribute = true;
                break;
            default:
                break;
        }
    }
    return flags;
}

// Each of the four bits set or cleared where the property differs; others stay.
void ApplyEntryFlags(const FbxPropertyRef& property, const EntryFlags& flags) {
    const uint32_t current = property.GetFlags();
    for (const uint32_t bit : {0x2u, 0x10u, 0x4u, 0x20u}) {
        if ((current & bit) != (flags.bits & bit)) property.SetFlag(bit, (flags.bits & bit) != 0);
    }
}

FbxNodeAttribute* AttributeOf(FbxObject& object) {
    return object.IsA(FbxNode::ClassId) ? static_cast<FbxNode&>(object).GetNodeAttribute() : nullptr;
}

FbxPropertyRef FindEntryProperty(FbxObject& object, const char* name) {
    return object.RootProperty().FindByPath(name, "|", FbxNameMatch::eExact);
}

}  // namespace

// ---------------------------------------------------------------- property blocks

bool FbxFileReaderV6::ReadObjectProperties(FbxObject& object, FbxAttributeEntries attributeEntries) {
    if (mProgress && !mObjectPhase) mProgress->Advance(1.0f, object.GetName());
    return ReadPropertyBlock(object, attributeEntries);
}

bool FbxFileReaderV6::ReadPropertyBlock(FbxObject& object, FbxAttributeEntries attributeEntries) {
    FbxFieldFile& file = *GetFieldFile();
    // Both may stand in one block: the newer form wins.
    bool sixtyForm = false;
    if (!file.OpenReadField("Properties70")) {
        if (!file.OpenReadField("Properties60")) return false;
        sixtyForm = true;
    }
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return true;
    }
    const int32_t count = file.CountFields("Property");
    const FbxPropertyRef root = object.RootProperty();
    root.BeginBatch();
    for (int32_t i = 0; i < count; ++i) {
        if (!file.OpenReadFieldAt("Property", i)) continue;
        ReadPropertyEntry(object, sixtyForm, attributeEntries);
        file.CloseReadField();
    }
    root.EndBatch();
    file.LeaveReadBlock();
    file.CloseReadField();
    return true;
}

void FbxFileReaderV6::ReadPropertyEntry(FbxObject& object, bool sixtyForm,
                                        FbxAttributeEntries attributeEntries) {
    FbxFieldFile& file = *GetFieldFile();
    EntryTexts& texts = mEntryTexts;
    const char* name = FbxKeepRecordText(texts.name, file.ReadStringValue(), kFbxMaxPropertyNameLength);
    const char* typeName = FbxKeepRecordText(texts.typeName, file.ReadStringValue(),
                                             sixtyForm ? INT32_MAX : kFbxMaxPropertyNameLength);
    // "Properties60" has no data-type name: its third value is the flags.
    const char* dataTypeName =
        sixtyForm ? "" : FbxKeepRecordText(texts.dataTypeName, file.ReadStringValue(), INT32_MAX);
    const EntryFlags flags = ParseEntryFlags(file.ReadStringValue());
    if (flags.forAttribute && attributeEntries == FbxAttributeEntries::eSkip) return;
    // Entries of one block mostly repeat their types: the last answer is kept.
    if (!texts.lastTypeName.EqualsText(typeName) || !texts.lastDataTypeName.EqualsText(dataTypeName)) {
        texts.lastDataType = FbxFindRecordDataType(dataTypeName, typeName);
        texts.lastTypeName = typeName;
        texts.lastDataTypeName = dataTypeName;
    }
    const FbxDataTypeRef dataType = texts.lastDataType;
    if (!dataType.IsValid()) return;

    FbxObject* target = &object;
    FbxNodeAttribute* attribute = AttributeOf(object);
    if (flags.forAttribute && attribute) target = attribute;
    FbxPropertyRef property = FindEntryProperty(*target, name);
    // A node's entry that only its attribute knows (a camera's "FieldOfView" written
    // on the model) goes to the attribute.
    if (!property.IsValid() && !flags.forAttribute && attribute) {
        property = FindEntryProperty(*attribute, name);
        if (property.IsValid()) target = attribute;
    }
    if (!property.IsValid()) {
        property =
            MakeRecordProperty(*target, name, dataType, texts.parentPath, FbxMissingParent::eWholeName);
    }
    if (!property.IsValid()) return;
    ApplyEntryFlags(property, flags);
    FbxPropertyRecordRules rules;
    rules.userDefined = flags.userDefined;
    rules.emptyBlobStoresNothing = true;
    const FbxFieldReadProtocol::NamedValues values(file, "property", name);
    ReadPropertyRecordValue(file, Status(), property, dataType, rules);
}

// ---------------------------------------------------------------- thumbnails and scene info

void FbxFileReaderV6::ReadThumbnailProperties(FbxThumbnail& thumbnail) {
    ReadObjectProperties(thumbnail, FbxAttributeEntries::eAccept);
}

void FbxFileReaderV6::ReadSceneInfoProperties(FbxDocumentInfo& info) {
    ReadObjectProperties(info, FbxAttributeEntries::eAccept);
}

bool FbxFileReaderV6::ReadThumbnail(FbxThumbnail& thumbnail) {
    FbxFieldFile& file = *GetFieldFile();
    if (file.CountFields("Version") > 0) file.ReadIntField("Version", 0);
    // Before the size: a custom size takes its width and height from the properties.
    const bool properties = ReadObjectProperties(thumbnail, FbxAttributeEntries::eAccept);
    if (file.CountFields("Format") > 0) thumbnail.SetDataFormat(file.ReadIntField("Format", 0));
    if (file.CountFields("Size") > 0) thumbnail.SetSize(file.ReadIntField("Size", 0));
    // The object form reads raw bytes whatever the encoding says.
    if (file.CountFields("ImageEncoding") > 0) file.ReadIntField("ImageEncoding", 0);
    bool filled = false;
    if (thumbnail.GetSize() != FbxThumbnail::eNotSet && file.OpenReadField("ImageData")) {
        ReadImageData(file, thumbnail);
        file.CloseReadField();
        filled = true;
    }
    return properties && filled;
}

}  // namespace vuvuvu
