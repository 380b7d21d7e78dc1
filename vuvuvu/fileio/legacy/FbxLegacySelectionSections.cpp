/*
 * Reads FBX 6 records for selection nodes, selection sets, containers and object metadata into
 * document objects. The record functions get the object and a section context, and the body
 * functions pull fields and properties from the context's field file. Selections go through a
 * shared template, while containers and metadata are created and handed to KeepObject here. Body
 * results do not decide whether an object survives: once created, containers and metadata are
 * kept, and selections always report success.
 */
#include "vuvuvu/fileio/legacy/internal/FbxLegacySelectionSections.h"

#include <cstring>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyRecordObject.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionRows.h"
#include "vuvuvu/fileio/records/internal/FbxSceneExtraReads.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/rigging/FbxContainer.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"
#include "vuvuvu/rigging/FbxObjectMetaData.h"
#include "vuvuvu/rigging/FbxSelectionNode.h"
#include "vuvuvu/rigging/FbxSelectionSet.h"
#include "vuvuvu/scenegraph/FbxDocument.h"

namespace vuvuvu {
namespace {

// Every number of the named field, when present, appended to the list.
void AppendSelectionIndices(FbxFieldFile& file, const char* name, FbxDynArray<int32_t>& list) {
    if (!file.OpenReadField(name)) return;
    const int32_t count = LegacyNumberCount(file);
    // Existing entries stay in front: with 3 in the list and 5 in the field, the list grows to 8
    // and reading starts at index 3. If the resize fails, nothing is read, but the field is still
    // closed.
    const int32_t start = list.Count();
    if (count > 0 && list.Resize(start + count)) LegacyReadInts(file, list.Data() + start, count);
    file.CloseReadField();
}

// A selection is kept whatever its body answers.
template <typename T, bool (*Read)(const FbxLegacySectionContext&, T&)>
void ReadSelectionRecordV6(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    // The answer of Read is dropped and true returned in its place, because a false here would
    // tell the record reader to discard the object.
    FbxV6ReadRecordObject<T>(reader, record, [](const FbxLegacySectionContext& context, T& object) {
        Read(context, object);
        return true;
    });
}

}  // namespace

bool ReadLegacySelectionNodeV6(const FbxLegacySectionContext& context, FbxSelectionNode& node) {
    FbxFieldFile& file = context.file;
    ReadStoredIntField(file, "SelectionNode", 100);
    context.ReadProperties(node);
    // The name is read and discarded, so this function does not tie the selection to a node.
    file.ReadStringField("Node", "");
    node.SetIsInSet(file.ReadBoolField("IsTheNodeInSet", false));
    AppendSelectionIndices(file, "VertexIndexArray", node.VertexIndices());
    AppendSelectionIndices(file, "EdgeIndexArray", node.EdgeIndices());
    AppendSelectionIndices(file, "PolygonIndexArray", node.PolygonIndices());
    return true;
}

bool ReadLegacySelectionSetV6(const FbxLegacySectionContext& context, FbxSelectionSet& set) {
    ReadStoredIntField(context.file, "Collection", 100);
    context.ReadProperties(set);
    // The stored count is not used to size or check the set.
    ReadStoredIntField(context.file, "NbSelectionNodes", 0);
    return true;
}

// With extraction switched on, context.containerTemplates must be set, since it is dereferenced
// below; with it off, the pointer is never touched. Properties are read first, so TemplatePath()
// is asked for only after they have been applied.
bool ReadLegacyContainerV6(const FbxLegacySectionContext& context, FbxContainer& container) {
    FbxFieldFile& file = context.file;
    ReadStoredIntField(file, "Version", 100);
    context.ReadProperties(container);
    if (!context.options[FbxReadSwitches::eExtractEmbeddedData]) return true;

    return FbxExtractContainerTemplates(file, container, container.TemplatePath(),
                                        *context.containerTemplates);
}

void FbxV6ReadSelectionNode(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    ReadSelectionRecordV6<FbxSelectionNode, ReadLegacySelectionNodeV6>(reader, record);
}

void FbxV6ReadSelectionSet(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    ReadSelectionRecordV6<FbxSelectionSet, ReadLegacySelectionSetV6>(reader, record);
}

void FbxV6ReadContainer(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxContainer* container = FbxContainer::Create(&reader.GetManager(), record.name.Text());
    if (!container) return;
    // Both the switch and the template list must be in the context before the body is read, as the
    // body consults them.
    FbxLegacySectionContext context = FbxV6SectionContext(reader, record);
    // The switch as it was when the document read began.
    context.options[FbxReadSwitches::eExtractEmbeddedData] =
        reader.ReadOption(FbxFileReaderV6::eExtractEmbeddedData);
    context.containerTemplates = &reader.ContainerTemplateFiles();
    // A failed extraction keeps the container all the same.
    ReadLegacyContainerV6(context, *container);
    reader.KeepObject(record, container);
}

// Metadata has no fields of its own read here, only properties; if creation fails, nothing is
// kept.
void FbxV6ReadObjectMetaData(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxObject* metaData = reader.CreateRecordObject(record, FbxObjectMetaData::ClassId);
    if (!metaData) return;
    FbxV6SectionContext(reader, record).ReadProperties(*metaData);
    reader.KeepObject(record, metaData);
}

}  // namespace vuvuvu
