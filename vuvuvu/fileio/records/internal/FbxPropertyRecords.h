#pragma once
// What a property record carries after its name, types and flags: the value, read by
// the type the file stored it with and stored as the property's own value type, then,
// for a user property, its two limits or its enum items. Every reader of property
// records (the FBX 7 "P" records, the FBX 6 "Property" records) shares it, so a name
// or a number reads alike whichever generation wrote it.

#include <cstdint>
#include <string_view>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

class FbxErrorState;
class FbxFieldFile;
class FbxObject;

// Names and type names of a property record are cut to this many characters.
constexpr int32_t kFbxMaxPropertyNameLength = 1022;

// Keeps a text of the record past the next read of the record, cut to at most `limit`
// characters, in a buffer that grows as needed and serves record after record.
const char* FbxKeepRecordText(FbxDynArray<char>& buffer, const char* text, int32_t limit);
// The same for a text as the record holds it, which has no terminator of its own.
const char* FbxKeepRecordText(FbxDynArray<char>& buffer, std::string_view text, int32_t limit);

// Whether a record of the data type holds a value at all: "event", "Action" and
// "Compound" records hold none.
bool FbxRecordCarriesValue(const FbxDataTypeRef& dataType);

// The data-type name first, when there is one, then the type name; older names
// ("int", "KTime", "ColorRGB" ...) are the registry's aliases.
FbxDataTypeRef FbxFindRecordDataType(const char* dataTypeName, const char* typeName);

// What a "|" path whose parent property is missing makes: nothing (FBX 7), or one
// dynamic property named by the whole path (older files).
enum class FbxMissingParent { eSkip, eWholeName };

// Makes the property a record names, which the caller found missing: a child of an
// existing parent for a "|" path, a dynamic property of the object otherwise. It
// gets the bit of properties the reader made, and `moreFlags`, in one setting.
FbxPropertyRef MakeRecordProperty(FbxObject& object, const char* name, const FbxDataTypeRef& dataType,
                                  FbxDynArray<char>& parentPath, FbxMissingParent missingParent,
                                  uint32_t moreFlags = 0);

// Makes the child of a parent the record's path names, which the caller found
// missing, with the bit of properties the reader made and `moreFlags`.
FbxPropertyRef MakeRecordChild(const FbxPropertyRef& parent, const char* name, const FbxDataTypeRef& dataType,
                               uint32_t moreFlags = 0);

struct FbxPropertyRecordRules {
    bool userDefined = false;
    // Older files store nothing for a blob whose declared size is not positive.
    bool emptyBlobStoresNothing = false;
};

// The record's data type decides whether a value is there at all ("event", "Action"
// and "Compound" carry none); the property's value type decides how it is read.
void ReadPropertyRecordValue(FbxFieldFile& file, FbxErrorState& status, const FbxPropertyRef& property,
                             const FbxDataTypeRef& recordType, const FbxPropertyRecordRules& rules);
// The same with the record's answer and the property's value type known to the caller.
void ReadPropertyRecordValue(FbxFieldFile& file, FbxErrorState& status, const FbxPropertyRef& property,
                             bool carriesValue, FbxValueType type, const FbxPropertyRecordRules& rules);

}  // namespace vuvuvu
