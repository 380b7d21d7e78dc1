#pragma once
// FBX 6 "BindingTable" and "BindingOperator" objects: their entries, each tying a
// source to a destination, and the shader description files a binding table may
// embed, which go only through the field file's extraction into the media folder.

namespace vuvuvu {

class FbxBindingOperator;
class FbxBindingTable;
class FbxBindingTableBase;
class FbxFileReaderV6;
struct FbxLegacyObjectRecord;
struct FbxLegacySectionContext;

// "Version", the property block (whose result is answered) and every "Entry": source,
// source kind, destination, destination kind; texts missing from an entry are empty.
bool ReadLegacyBindingOperatorV6(const FbxLegacySectionContext& context, FbxBindingTableBase& table);
// As an operator, then, when embedded data are extracted, every "File" block whose
// "Content" was written: the files' names joined by "|" become "DescAbsoluteURL",
// their relative names "DescRelativeURL". `extractFolder` is the "ExtractFolder"
// option (empty: none).
bool ReadLegacyBindingTableV6(const FbxLegacySectionContext& context, FbxBindingTable& table,
                              const char* extractFolder);

// Dispatch rows (FbxLegacyObjectRows.cpp).
void FbxV6ReadBindingTable(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadBindingOperator(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);

}  // namespace vuvuvu
