// The scene extras of an FBX 7 file: containers with their template files, selection
// nodes and sets, point caches, plain collections, implementations, documents,
// object metadata and scene references; and the pass that tells each vertex-cache
// deformer what its cache channel holds.

#include <cstring>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Objects.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxSceneExtraReads.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxImplementation.h"
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxCache.h"
#include "vuvuvu/rigging/FbxContainer.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"
#include "vuvuvu/rigging/FbxObjectMetaData.h"
#include "vuvuvu/rigging/FbxSceneReference.h"
#include "vuvuvu/rigging/FbxSelectionNode.h"
#include "vuvuvu/rigging/FbxSelectionSet.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {
namespace {

// Every number of the named index record appended to the list in file order. The
// record keeps one value per index; an array value is taken whole, so it never reads
// as one index 0.
void AppendSelectionIndexRecord(FbxFieldFile& file, const char* name, FbxDynArray<int32_t>& list) {
    if (!file.OpenReadField(name)) return;
    const int32_t start = list.Count();
    const int32_t arrayCount = file.ArrayValueCount();
    if (arrayCount > 0) {
        if (list.Resize(start + arrayCount)) {
            const int32_t read = file.ReadIntArrayInto(list.Data() + start, arrayCount);
            list.Resize(start + (read == arrayCount ? read : 0));
        }
    } else {
        // Each value is one index: the count is bounded by the record's own bytes.
        const int32_t count = file.ValueCount();
        if (count > 0 && list.Resize(start + count)) {
            for (int32_t i = 0; i < count; ++i) list[start + i] = ReadStoredInt32(file);
        }
    }
    file.CloseReadField();
}

// What a vertex-cache channel holds, by words of its interpretation (lower case).
struct ChannelTypeRule {
    const char* word;
    const char* unless;  // null: no exception
    int32_t channelType;
};

constexpr ChannelTypeRule kChannelTypeRules[] = {
    {"position", nullptr, FbxVertexCacheDeformer::ePositions},
    {"normal", "binormal", FbxVertexCacheDeformer::eNormals},
    {"uv", nullptr, FbxVertexCacheDeformer::eUVs},
    {"tangent", nullptr, FbxVertexCacheDeformer::eUserDefined},
    {"binormal", nullptr, FbxVertexCacheDeformer::eBinormals},
};

// The first rule that matches and changes the type decides; a rule that would leave
// the type as it is lets the later ones look.
void ApplyChannelInterpretation(FbxVertexCacheDeformer& deformer, const FbxCharString& interpretation) {
    const FbxCharString lower = interpretation.LowerCaseCopy();
    const int32_t current = FbxReadProperty<int32_t>(deformer.ChannelType, FbxValueType::Enum);
    for (const ChannelTypeRule& rule : kChannelTypeRules) {
        if (!std::strstr(lower.Text(), rule.word)) continue;
        if (rule.unless && std::strstr(lower.Text(), rule.unless)) continue;
        if (rule.channelType == current) continue;
        deformer.ChannelType.SetValueTyped(&rule.channelType, FbxValueType::Enum, true);
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------- record bodies

bool FbxFileReaderV7::ReadContainer(FbxContainer& container) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    ReadStoredIntField(file, "Version", 100);
    ReadObjectProperties(container);
    if (!mPrivate->options[eExtractEmbeddedData]) return true;
    FbxContainerTemplate* containerTemplate = container.GetTemplate();
    if (!containerTemplate) return true;
    return FbxExtractContainerTemplates(file, container, containerTemplate->ContainerTemplatePath(),
                                        mPrivate->containerTemplates);
}

bool FbxFileReaderV7::ReadSelectionNode(FbxSelectionNode& node) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    ReadStoredIntField(file, "SelectionNode", 100);
    ReadObjectProperties(node);
    file.ReadStringField("Node", "");  // the selected object comes from the connections
    node.SetIsInSet(ReadStoredIntField(file, "IsTheNodeInSet", 0) != 0);
    AppendSelectionIndexRecord(file, "VertexIndexArray", node.VertexIndices());
    AppendSelectionIndexRecord(file, "EdgeIndexArray", node.EdgeIndices());
    AppendSelectionIndexRecord(file, "PolygonIndexArray", node.PolygonIndices());
    return true;
}

bool FbxFileReaderV7::ReadSelectionSet(FbxSelectionSet& set) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    ReadStoredIntField(file, "Collection", 100);
    ReadObjectProperties(set);
    // The members come from the connections.
    ReadStoredIntField(file, "NbSelectionNodes", 0);
    return true;
}

bool FbxFileReaderV7::ReadCache(FbxCache& cache) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    ReadStoredIntField(file, "Version", 100);
    ReadObjectProperties(cache);
    // The names are only looked up here; the cache's file is opened after the read.
    FbxFindCacheBesideFile(file, cache);
    return true;
}

bool FbxFileReaderV7::ReadCollection(FbxObject& object) {
    ReadStoredIntField(*mPrivate->fieldFile, "Version", 100);
    return ReadObjectProperties(object);
}

// ---------------------------------------------------------------- dispatch rows

namespace {

// The scene extra of the record's kind made or reused, read and kept, whatever the read
// answers.
template <typename T, typename Base>
void ReadExtraOfKind(const FbxV7SectionContext& context, const FbxObjectRecord& record,
                     bool (FbxFileReaderV7::*read)(Base&)) {
    T* object = CreateOrReuseReadObject<T>(context.reader.GetManager(), record.name.Text(), record.referenced,
                                           context.reader.GetTemplateMap());
    if (!object) return;
    // The readers' results never drop the object.
    (void)(context.reader.*read)(*object);
    FbxV7Keep(context, record.document, record.id, object);
}

}  // namespace

void FbxV7ReadContainerRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadExtraOfKind<FbxContainer>(context, record, &FbxFileReaderV7::ReadContainer);
}

void FbxV7ReadCacheRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadExtraOfKind<FbxCache>(context, record, &FbxFileReaderV7::ReadCache);
}

void FbxV7ReadImplementationRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadExtraOfKind<FbxImplementation>(context, record, &FbxFileReaderV7::ReadCollection);
}

void FbxV7ReadSelectionNodeRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadExtraOfKind<FbxSelectionNode>(context, record, &FbxFileReaderV7::ReadSelectionNode);
}

void FbxV7ReadSelectionSetRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadExtraOfKind<FbxSelectionSet>(context, record, &FbxFileReaderV7::ReadSelectionSet);
}

void FbxV7ReadCollectionRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadExtraOfKind<FbxCollection>(context, record, &FbxFileReaderV7::ReadCollection);
}

void FbxV7ReadDocumentRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadExtraOfKind<FbxDocument>(context, record, &FbxFileReaderV7::ReadCollection);
}

void FbxV7ReadObjectMetaDataRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxV7ReadPropertiesObject(context, record,
                              FbxV7CreateRecordObject(context, record, FbxObjectMetaData::ClassId));
}

// Scene references stay out of the id map and the document: the manager lists them.
void FbxV7ReadSceneReferenceRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxObject* reference = FbxV7CreateRecordObject(context, record, FbxSceneReference::ClassId);
    if (!reference) return;
    context.reader.ReadObjectProperties(*reference);
    context.reader.GetManager().AddSceneReference(reference);
}

// ---------------------------------------------------------------- after the read

// Each deformer's cache is opened for reading, asked what the deformer's channel
// holds, and closed. A cache that does not open leaves its deformer as read.
void FbxFileReaderV7::SetVertexCacheChannelTypes(FbxScene& scene) {
    const FbxSourcesOfClass deformers(FbxVertexCacheDeformer::ClassId);
    const int32_t deformerCount = deformers.Count(scene);
    for (int32_t i = 0; i < deformerCount; ++i) {
        auto* deformer = dynamic_cast<FbxVertexCacheDeformer*>(deformers.At(scene, i));
        auto* cache = deformer ? dynamic_cast<FbxCache*>(deformer->ConnectedCache()) : nullptr;
        if (!cache || !cache->OpenCacheForRead(nullptr)) continue;
        const FbxCharString channelName = deformer->ChannelName.GetStringValue();
        const int32_t index = cache->FindChannelIndex(channelName.Text(), nullptr);
        FbxCharString interpretation;
        if (cache->ChannelInterpretation(index, interpretation, nullptr))
            ApplyChannelInterpretation(*deformer, interpretation);
        cache->CloseCache(nullptr);
    }
}

}  // namespace vuvuvu
