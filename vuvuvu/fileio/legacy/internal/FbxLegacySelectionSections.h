#pragma once
// FBX 6 selection nodes, selection sets, containers and object metadata. A container
// may carry its template file and the templates that one extends as "Content" fields:
// they are extracted into the media folder's "templates" folder, each below the
// folder its dotted name gives, and only through the field file's extraction, so no
// name read from the file can place bytes anywhere else. FBX 5 files hold none of these.

namespace vuvuvu {

class FbxContainer;
class FbxFileReaderV6;
class FbxSelectionNode;
class FbxSelectionSet;
struct FbxLegacyObjectRecord;
struct FbxLegacySectionContext;

// "SelectionNode" (not used), the property block, "Node" (not used), "IsTheNodeInSet"
// and the three index arrays appended in file order. Always true.
bool ReadLegacySelectionNodeV6(const FbxLegacySectionContext& context, FbxSelectionNode& node);
// "Collection" and "NbSelectionNodes" (not used) around the property block; the
// members come from the connections. Always true.
bool ReadLegacySelectionSetV6(const FbxLegacySectionContext& context, FbxSelectionSet& set);
// "Version" (not used) and the property block; then, with embedded data extracted,
// the templates: the result of the last extraction, true when none ran. A template
// name the field file refuses as a folder extracts and parses nothing, and
// "templatePath" keeps what the property block gave.
bool ReadLegacyContainerV6(const FbxLegacySectionContext& context, FbxContainer& container);

// The dispatch rows.
void FbxV6ReadSelectionNode(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadSelectionSet(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadContainer(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadObjectMetaData(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);

}  // namespace vuvuvu
