// The Definitions and Objects sections: the object types and their templates, and
// every object record created through the object factory, read by its kind's
// reader, registered under its id and made a member of the document.

#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Objects.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <string_view>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7KindReaders.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxDefinitionsRecord.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxProceduralTexture.h"
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {
namespace {

// OrderObjectTypes moves these to the front one after another, so the last one written here ends
// up first: NodeAttribute is read before Model, then Material, ProceduralTexture, Texture and
// Video. To have a new type read earlier than another, write it further down.
constexpr const char* kTypesToFront[] = {"Video",    "Texture", "ProceduralTexture",
                                         "Material", "Model",   "NodeAttribute"};
// These are moved to the end one after another, so they keep the order written here and Folder
// comes last of all.
constexpr const char* kTypesToEnd[] = {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"};

// The code and message of a status, never its history.
struct StatusCopy {
    // Taken before a kind reader runs, so the caller can compare the status afterwards with what
    // it was.
    explicit StatusCopy(const FbxErrorState& status) : code(status.Code()), message(status.Message()) {}

    // Acts only when the status now reads success and the saved code was an error. An error set in
    // the meantime stays, since it is the newer one. The message goes in as an argument of "%s",
    // so a percent sign inside it is not taken for a format.
    void RestoreInto(FbxErrorState& status) const {
        if (status.Code() == eFbxSuccess && code != eFbxSuccess)
            status.SetCodeAndMessage(code, "%s", message.Text());
    }

    int32_t code;
    FbxCharString message;
};

// A text of a record as the reader keeps it; the view lasts only until the next read.
FbxCharString KeptText(std::string_view text) {
    // The length is handed over because a view need not end in a null character.
    return FbxCharString::FromBuffer(text.data(), int32_t(text.size()));
}

// Everything up to and including the first "::" goes, as RemoveNameSpacePrefix drops it.
std::string_view WithoutNameSpacePrefix(std::string_view text) {
    // "Model::Cube" gives "Cube" and "Model::A::B" gives "A::B", as only the first "::" counts.
    // Text without one comes back whole, and text ending in its first "::" comes back empty.
    const size_t found = text.find("::");
    return found == std::string_view::npos ? text : text.substr(found + 2);
}

// The name a record gives its object. A name stored with its class reads as
// "class::name", whose part up to the first "::" goes: the name itself, unless the
// class holds a colon that could start that "::".
FbxCharString ObjectName(const FbxStoredText& stored) {
    // A name stored as one text may still carry its class in front, so the prefix is cut from the
    // text itself.
    if (!stored.twoParts) return KeptText(WithoutNameSpacePrefix(stored.text));
    // Without a colon in the class, the first "::" of "class::name" is the one that joins the two,
    // so the stored name is already the answer, even when it holds a "::" of its own.
    if (stored.className.find(':') == std::string_view::npos) return KeptText(stored.text);
    const auto classLength = int32_t(stored.className.size());
    // A colon in the class can move the first "::" forward, so the full text is built and then
    // cut. Class "A::B" with name "C" joins to "A::B::C" and gives "B::C"; class "A:" with name
    // "B" joins to "A:::B" and gives ":B".
    const FbxCharString classPart =
        FbxCharString::FromTwoBuffers(classLength, stored.className.data(), 2, "::");
    // The 2 added to the class length covers the "::" already joined to it. The result must stay a
    // named local, because the view cut from it below points into its text.
    const FbxCharString joined = FbxCharString::FromTwoBuffers(
        classLength + 2, classPart.Text(), int32_t(stored.text.size()), stored.text.data());
    return KeptText(WithoutNameSpacePrefix(joined.Text()));
}

}  // namespace

// ---------------------------------------------------------------- Definitions

bool FbxFileReaderV7::ReadDefinitions(FbxDocument*, FbxObjectTypeList& types) {
    const FbxV7SectionContext context = SectionContext();
    // The callback holds the context by reference, so it may be used only while this call runs.
    // The types gathered here matter later: ReadObjectsSection opens records only of types that
    // stand in its list.
    FbxReadDefinitionsRecord(*mPrivate->fieldFile, types,
                             [&context](const char* className) { FbxV7ReadTemplate(context, className); });
    return true;
}

void FbxV7ReadTemplate(const FbxV7SectionContext& context, const char* className) {
    // Filled by the call below and used as the key under which the template is stored.
    FbxClassHandle templateClass;
    FbxObject* templateObject = FbxMakeTemplateObject(context.reader.GetManager(), className, templateClass);
    if (!templateObject) return;
    // The properties are read before the template enters the map, so whoever takes it from there
    // finds the values of the file in it.
    context.reader.ReadProperties70(*templateObject);
    context.reader.GetTemplateMap().Add(templateClass, templateObject);
}

// Gathers how many objects of each type the Definitions section announces, without making
// templates or objects. The counts go into the reader's statistics, and the section is rewound and
// closed again at the end.
void FbxFileReaderV7::ReadDefinitionCounts() {
    FbxFileReaderV7Private& state = *mPrivate;
    // Made once and kept: a further call adds to the same counts. It is made before the file is
    // touched, so a file without a section leaves empty statistics and not a null pointer.
    if (!state.statistics) state.statistics = FbxMakeOwned<FbxDefinitionCounts>();
    FbxFieldFile& file = *state.fieldFile;
    if (!file.OpenFirstSection()) return;
    if (file.OpenReadField("Definitions")) {
        if (file.EnterReadBlock()) {
            while (file.OpenReadField("ObjectType")) {
                // The type is a value of the field itself and is read before its block is entered.
                // It is held in a string of its own because it is needed again after the count has
                // been read.
                const FbxCharString type(file.ReadStringValue());
                // A type without a block is still added, with a count of 0.
                int32_t count = 0;
                if (file.EnterReadBlock()) {
                    count = file.ReadIntField("Count", 0);
                    file.LeaveReadBlock();
                }
                state.statistics->Add(type.Text(), count);
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    // Goes back to the start of the section before closing it, since the loop above has moved past
    // the fields it opened.
    file.RewindReadBlock();
    file.CloseSection();
}

// Settles the order in which ReadObjectsSection reads the types, whatever order the Definitions
// section had. The order matters because a record can name another object by id, and that object
// is found only if its own record was read before.
void FbxFileReaderV7::OrderObjectTypes(FbxObjectTypeList& types) {
    for (const char* type : kTypesToFront) types.MoveToFront(type);
    for (const char* type : kTypesToEnd) types.MoveToEnd(type);
}

// ---------------------------------------------------------------- Objects

bool FbxFileReaderV7::ReadObjectsSection(FbxDocument* document, FbxObjectTypeList& types,
                                         const FbxReferenceTable* references) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    const FbxV7SectionContext context = SectionContext();
    // A file without an Objects section is no failure: nothing is read and the result is still
    // true unless a stop was already asked for.
    if (file.OpenReadField("Objects")) {
        if (file.EnterReadBlock()) {
            // Must come before the reading loop below, which follows the list from front to back.
            OrderObjectTypes(types);
            // The id maps take every record of the block at once instead of growing
            // record by record.
            size_t records = 0;
            // With 300 Model and 200 Geometry fields this gives 500, the room then asked for in
            // both id containers and in the document.
            for (int32_t t = 0; t < types.Count(); ++t)
                records += size_t(file.CountFields(types.At(t).Text()));
            state.idToObject.reserve(state.idToObject.size() + records);
            // The count is held to half of INT32_MAX, 1073741823, and the reserve below is skipped
            // when the registrations already exceed that. Their sum is then at most 2147483646,
            // which still fits an int32_t.
            const int32_t more = int32_t(std::min<size_t>(records, INT32_MAX / 2));
            if (state.registrations.Count() <= INT32_MAX / 2)
                state.registrations.Reserve(state.registrations.Count() + more);
            // Each record's object joins the document: its list of members grows once.
            if (FbxPropertyTable* members = document ? document->GetPropertyTable() : nullptr)
                members->ReserveSources(0, more);
            // Records are read type by type and not in file order. The stop flag is tested in both
            // loops, so a cancelled or corrupted read opens no further record.
            // FbxV7ReadObjectRecord closes the field that the inner loop opens.
            for (int32_t t = 0; t < types.Count() && !state.stop; ++t) {
                const FbxCharString& type = types.At(t);
                while (!state.stop && file.OpenReadField(type.Text()))
                    FbxV7ReadObjectRecord(context, document, type, references);
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    // False once the stop flag is set, which FbxV7ReadObjectRecord does on cancellation and on
    // eFbxInvalidFile. Another error code alone does not make this false, so callers have to look
    // at the status as well.
    return !state.stop;
}

FbxObject* FbxV7ObjectOfId(const FbxV7SectionContext& context, FbxDocument* document, int64_t id) {
    // Id 0 has this meaning only in a scene. With no document, or one that is not a scene, it is
    // looked up like other ids.
    if (id == 0 && document && document->IsA(FbxScene::ClassId))
        return static_cast<FbxScene*>(document)->GetRootNode();
    return context.reader.FindObjectById(id);
}

FbxObject* FbxV7ReferencedObject(const FbxV7SectionContext& context, FbxDocument* document,
                                 const FbxReferenceTable* references, const char* name) {
    // The table may be null, which counts as having no entry for the name.
    const FbxReferenceEntry* entry = references ? references->Find(name) : nullptr;
    if (!entry) return nullptr;
    // An external entry is answered by its resolved object alone, even when that is null; its id
    // is not tried.
    if (entry->external) return entry->resolved;
    return FbxV7ObjectOfId(context, document, entry->objectId);
}

// The record's field is open; it is closed here.
void FbxV7ReadObjectRecord(const FbxV7SectionContext& context, FbxDocument* document,
                           const FbxCharString& type, const FbxReferenceTable* references) {
    FbxFileReaderV7Private& state = *context.state;
    FbxFieldFile& file = context.file;
    // The values are read in the order they are stored, so none of these reads can change places.
    // A record with 5, "Model::Cube", "Mesh" gives id 5, name "Cube" and subtype "Mesh"; optional
    // link values follow.
    const int64_t id = ReadStoredInteger(file);
    // Read where the record holds them: a record of a large block keeps no copy of its
    // own until the block ends.
    const FbxCharString name = ObjectName(file.ReadStoredText());
    const FbxCharString subtype = KeptText(file.ReadStringView());
    // Two links can follow, a reference first and then a document. For "ReferenceTo", "X", "Doc",
    // 7 the entry "X" gives the referenced object, the next value replaces the link with "Doc",
    // and 7 is the id of the target document. For "Doc", 7 the middle read is skipped, as it would
    // swallow the 7.
    FbxCharString link = KeptText(file.ReadStringView());
    FbxObject* referenced = nullptr;
    FbxDocument* target = document;
    if (link.EqualsText("ReferenceTo"))
        referenced = FbxV7ReferencedObject(context, document, references, file.ReadStringValue());
    if (!link.IsEmpty() && !link.EqualsText("Doc")) link = file.ReadStringValue();
    if (link.EqualsText("Doc")) {
        FbxObject* nested = FbxV7ObjectOfId(context, document, ReadStoredInteger(file));
        // The nested document must have been read and registered before this record. If the id
        // finds nothing, or an object that is no document, the object goes to the document passed
        // in.
        if (nested && nested->IsA(FbxDocument::ClassId)) target = static_cast<FbxDocument*>(nested);
    }
    // A record without a block creates no object and registers no id; its field is still closed
    // below.
    if (file.EnterReadBlock()) {
        context.reader.ReadObject(target, type, subtype, name, id, referenced, references);
        // Tested after the object is read, so cancelling leaves the current record complete and
        // stops before the next one.
        if (state.progress && state.progress->IsCancelled()) state.stop = true;
        file.LeaveReadBlock();
    }
    // Replaces the message with one that names the file and ends the read. The test looks at the
    // status itself, because ReadObject returns true whatever happened. The field is closed in
    // this case too.
    if (context.status.Code() == eFbxInvalidFile) {
        context.status.SetCodeAndMessage(eFbxInvalidFile, "File is corrupted: '%s'", file.FileName().Text());
        state.stop = true;
    }
    file.CloseReadField();
}

bool FbxFileReaderV7::ReadObject(FbxDocument* document, const FbxCharString& type,
                                 const FbxCharString& subtype, const FbxCharString& name, int64_t id,
                                 FbxObject* referenced, const FbxReferenceTable* references) {
    const StatusCopy before(*mPrivate->status);
    // The result is true even if no object was made; errors travel through the status, and
    // requests to end through the stop flag.
    FbxV7DispatchObject(SectionContext(), document, type, subtype, name, id, referenced, references);
    // A kind reader that reset the status must not hide an error from before it.
    before.RestoreInto(*mPrivate->status);
    return true;
}

// The last step for an object that was read. The id makes it reachable for FbxV7ObjectOfId and so
// for later records; with a null document it gets only the id. The object is not tested here, so
// callers must have ruled out null.
void FbxV7Keep(const FbxV7SectionContext& context, FbxDocument* document, int64_t id, FbxObject* object) {
    context.reader.RegisterObjectId(id, object);
    if (document) document->AttachSourceObject(object);
}

void FbxV7ReadGeneric(const FbxV7SectionContext& context, FbxDocument* document, FbxClassHandle objectClass,
                      const FbxCharString& name, int64_t id, FbxObject* referenced) {
    FbxObjectManager& manager = context.reader.GetManager();
    FbxObjectTemplateMap& templates = context.reader.GetTemplateMap();
    FbxObject* object = nullptr;
    // With a referenced object the create call receives the template map itself. Without one, the
    // template is applied here, before the properties are read, so that values in the record
    // replace those of the template.
    if (referenced) {
        object = CreateOrReuseReadObjectByClass(manager, name.Text(), referenced, objectClass, templates);
    } else {
        object = manager.CreateObjectOfClass(objectClass, name.Text());
        templates.ApplyTemplate(object);
    }
    // Without an object nothing is registered, so the id of this record finds nothing later.
    if (!object) return;
    context.reader.ReadObjectProperties(*object);
    FbxV7Keep(context, document, id, object);
}

// ---------------------------------------------------------------- the dispatch

// The kind of every object record: first row of its type whose subtype matches (a row
// without a subtype matches any). A type no row names, and an eOrGeneric row outside a
// scene, get a generic object: of the class registered for the type and subtype, made
// at run time when there is none. The FbxV7SkipRecord rows ("SceneInfo", poses and
// control-set plugs of other subtypes) and the eRequired rows outside a scene read
// nothing of their records.
const FbxObjectKindRow* FbxV7ObjectKindRows(int32_t& rowCount) {
    using Scene = FbxObjectKindRow::Scene;
    // Order carries meaning. A row with a null subtype must be the last of its type, as rows after
    // it would never be reached: Geometry "Mesh" meets its own row, while Geometry with an
    // unlisted subtype falls through to the generic geometry row. Rows of one type must also stand
    // together, because KindIndex keeps one run of rows for each type. Being static, the table can
    // be pointed into for as long as the program runs.
    static constexpr FbxObjectKindRow kRows[] = {
        {"PluginParameters", nullptr, Scene::eAny, &FbxV7ReadPluginParametersRecord},
        {"SceneInfo", nullptr, Scene::eAny, &FbxV7SkipRecord},
        {"Model", nullptr, Scene::eAny, &FbxV7ReadModelRecord},
        {"NodeAttribute", nullptr, Scene::eAny, &FbxV7ReadNodeAttributeRecord},
        {"Geometry", "Mesh", Scene::eAny, &FbxV7ReadMeshRecord},
        {"Geometry", "Nurb", Scene::eAny, &FbxV7ReadNurbsRecord},
        {"Geometry", "NurbsSurface", Scene::eAny, &FbxV7ReadNurbsSurfaceRecord},
        {"Geometry", "Patch", Scene::eAny, &FbxV7ReadPatchRecord},
        {"Geometry", "NurbsCurve", Scene::eAny, &FbxV7ReadNurbsCurveRecord},
        {"Geometry", "TrimNurbsSurface", Scene::eAny, &FbxV7ReadTrimNurbsSurfaceRecord},
        {"Geometry", "Boundary", Scene::eAny, &FbxV7ReadBoundaryRecord},
        {"Geometry", "Line", Scene::eAny, &FbxV7ReadLineRecord},
        {"Geometry", "Shape", Scene::eAny, &FbxV7ReadShapeObjectRecord},
        {"Geometry", nullptr, Scene::eAny, &FbxV7ReadGenericGeometryRecord},
        {"Material", nullptr, Scene::eAny, &FbxV7ReadMaterialRecord},
        {"Texture", nullptr, Scene::eAny, &FbxV7ReadTextureRecord},
        {"Thumbnail", nullptr, Scene::eAny, &FbxV7ReadThumbnailRecord},
        {"Video", nullptr, Scene::eAny, &FbxV7ReadVideoRecord},
        {"Container", nullptr, Scene::eOrGeneric, &FbxV7ReadContainerRecord},
        {"Deformer", "Skin", Scene::eRequired, &FbxV7ReadSkinRecord},
        {"Deformer", "Cluster", Scene::eRequired, &FbxV7ReadClusterRecord},
        {"Deformer", "VertexCacheDeformer", Scene::eRequired, &FbxV7ReadVertexCacheDeformerRecord},
        {"Deformer", "BlendShape", Scene::eRequired, &FbxV7ReadBlendShapeRecord},
        {"Deformer", "BlendShapeChannel", Scene::eRequired, &FbxV7ReadBlendShapeChannelRecord},
        {"Deformer", nullptr, Scene::eRequired, &FbxV7ReadGenericDeformerRecord},
        {"Pose", "CharacterPose", Scene::eRequired, &FbxV7ReadCharacterPoseRecord},
        {"Pose", "BindPose", Scene::eRequired, &FbxV7ReadBindPoseRecord},
        {"Pose", "RestPose", Scene::eRequired, &FbxV7ReadRestPoseRecord},
        {"Pose", nullptr, Scene::eRequired, &FbxV7SkipRecord},
        {"GenericNode", nullptr, Scene::eAny, &FbxV7ReadGenericNodeRecord},
        {"Constraint", "Character", Scene::eAny, &FbxV7ReadCharacterRecord},
        {"Constraint", nullptr, Scene::eAny, &FbxV7ReadConstraintRecord},
        {"ControlSetPlug", "ControlSetPlug", Scene::eOrGeneric, &FbxV7ReadControlSetPlugRecord},
        {"ControlSetPlug", nullptr, Scene::eOrGeneric, &FbxV7SkipRecord},
        {"Cache", nullptr, Scene::eOrGeneric, &FbxV7ReadCacheRecord},
        {"GlobalSettings", nullptr, Scene::eOrGeneric, &FbxV7ReadGlobalSettingsRecord},
        {"Implementation", nullptr, Scene::eAny, &FbxV7ReadImplementationRecord},
        {"BindingTable", nullptr, Scene::eAny, &FbxV7ReadBindingTableRecord},
        {"BindingOperator", nullptr, Scene::eAny, &FbxV7ReadBindingOperatorRecord},
        {"SelectionNode", nullptr, Scene::eAny, &FbxV7ReadSelectionNodeRecord},
        {"Collection", "SelectionSet", Scene::eAny, &FbxV7ReadSelectionSetRecord},
        {"Collection", nullptr, Scene::eAny, &FbxV7ReadCollectionRecord},
        {"Document", nullptr, Scene::eAny, &FbxV7ReadDocumentRecord},
        {"LayeredTexture", nullptr, Scene::eAny, &FbxV7ReadLayeredTextureRecord},
        {"ProceduralTexture", nullptr, Scene::eAny, &FbxV7ReadProceduralTextureRecord},
        {"ObjectMetaData", nullptr, Scene::eAny, &FbxV7ReadObjectMetaDataRecord},
        {"AnimationStack", nullptr, Scene::eAny, &FbxV7ReadAnimStackRecord},
        {"AnimationLayer", nullptr, Scene::eAny, &FbxV7ReadAnimLayerRecord},
        {"AnimationCurveNode", nullptr, Scene::eAny, &FbxV7ReadAnimCurveNodeRecord},
        {"AnimationCurve", nullptr, Scene::eAny, &FbxV7ReadAnimCurveRecord},
        {"AudioLayer", nullptr, Scene::eAny, &FbxV7ReadAudioLayerRecord},
        {"Audio", nullptr, Scene::eAny, &FbxV7ReadAudioRecord},
        {"SceneReference", nullptr, Scene::eAny, &FbxV7ReadSceneReferenceRecord},
    };
    rowCount = int32_t(sizeof(kRows) / sizeof(kRows[0]));
    return kRows;
}

namespace {

// The rows of one type, found by binary search over the types sorted once.
struct KindsOfType {
    // Points into the static table, as rows does, so copying or sorting these entries leaves the
    // table alone.
    const char* type;
    // The first row of the run; the others follow it directly in the table.
    const FbxObjectKindRow* rows;
    int32_t rowCount;
};

class KindIndex {
public:
    // Walks the table once and folds neighbouring rows of the same type into one entry. The ten
    // Geometry rows become a single entry: the first creates it with a count of 1 and the next
    // nine raise it to 10.
    KindIndex() {
        int32_t rowCount = 0;
        const FbxObjectKindRow* rows = FbxV7ObjectKindRows(rowCount);
        // There can be no more types than rows, so a table that passes this test cannot overrun
        // the array.
        assert(rowCount <= kCapacity);
        for (int32_t r = 0; r < rowCount; ++r) {
            const FbxObjectKindRow& row = rows[r];
            KindsOfType* last = mCount ? &mTypes[mCount - 1] : nullptr;
            if (last && std::strcmp(last->type, row.type) == 0) {
                ++last->rowCount;
                continue;
            }
            mTypes[mCount++] = KindsOfType{row.type, &row, 1};
        }
        // Only the entries are sorted. The rows of a type keep their table order, on which the
        // choice of the first matching row depends.
        std::sort(mTypes, mTypes + mCount,
                  [](const KindsOfType& a, const KindsOfType& b) { return std::strcmp(a.type, b.type) < 0; });
        // After sorting, equal types are neighbours, so a type whose rows were split into two runs
        // shows up here. Find would return just one of its runs and the rows of the other would be
        // lost.
        for (int32_t i = 1; i < mCount; ++i)
            assert(std::strcmp(mTypes[i - 1].type, mTypes[i].type) != 0 && "a type's rows stand together");
    }

    // The search compares with strcmp, as the sort does; the two must stay alike or entries would
    // be missed. A type that is not in the table gives null.
    const KindsOfType* Find(const char* type) const {
        const KindsOfType* end = mTypes + mCount;
        const KindsOfType* found = std::lower_bound(
            mTypes, end, type,
            [](const KindsOfType& entry, const char* text) { return std::strcmp(entry.type, text) < 0; });
        return found != end && std::strcmp(found->type, type) == 0 ? found : nullptr;
    }

private:
    static constexpr int32_t kCapacity = 256;
    KindsOfType mTypes[kCapacity] = {};
    int32_t mCount = 0;
};

// Takes the first row that fits. A count of 0, as for an unknown type, gives null without touching
// the rows pointer.
const FbxObjectKindRow* RowOfSubtype(const FbxObjectKindRow* rows, int32_t rowCount,
                                     const FbxCharString& subtype) {
    for (int32_t i = 0; i < rowCount; ++i) {
        if (!rows[i].subtype || subtype.EqualsText(rows[i].subtype)) return &rows[i];
    }
    return nullptr;
}

}  // namespace

void FbxV7DispatchObject(const FbxV7SectionContext& context, FbxDocument* document, const FbxCharString& type,
                         const FbxCharString& subtype, const FbxCharString& name, int64_t id,
                         FbxObject* referenced, const FbxReferenceTable* references) {
    // Built on the first call and shared by all later ones, for every reader.
    static const KindIndex index;
    FbxFileReaderV7Private::DispatchCache& cache = context.state->dispatchCache;
    // Records arrive grouped by type, so the last lookup usually still holds. A new type needs
    // both the binary search and the scan for the subtype; with the same type and a new subtype,
    // only the scan is repeated. The valid flag covers the first call, when nothing has been
    // looked up.
    if (!cache.valid || !(cache.type == type)) {
        const KindsOfType* kinds = index.Find(type.Text());
        cache.type = type;
        cache.typeRows = kinds ? kinds->rows : nullptr;
        cache.typeRowCount = kinds ? kinds->rowCount : 0;
        cache.row = RowOfSubtype(cache.typeRows, cache.typeRowCount, subtype);
        cache.subtype = subtype;
        // Set for an unknown type too: its null row is kept, so a run of such records is not
        // searched for again and again.
        cache.valid = true;
    } else if (!(cache.subtype == subtype)) {
        cache.row = RowOfSubtype(cache.typeRows, cache.typeRowCount, subtype);
        cache.subtype = subtype;
    }
    // Stays null for a document that is not a scene. Readers of eAny rows must therefore cope with
    // a null scene in the record, while those of the other two kinds can count on having one.
    FbxScene* scene =
        document && document->IsA(FbxScene::ClassId) ? static_cast<FbxScene*>(document) : nullptr;
    const FbxObjectRecord record{document, scene, type, subtype, name, id, referenced, references};
    const FbxObjectKindRow* row = cache.row;
    using Scene = FbxObjectKindRow::Scene;
    // Outside a scene a "Deformer" record ends here without an object, a "Container" record
    // becomes a generic object below, and a "Model" record goes to its own reader. This test comes
    // first and needs a row, so an unknown type always reaches the generic reader.
    if (row && !scene && row->scene == Scene::eRequired) return;
    if (!row || (!scene && row->scene == Scene::eOrGeneric)) return FbxV7ReadGenericRecord(context, record);
    row->read(context, record);
}

// ---------------------------------------------------------------- kind readers

FbxObject* FbxV7CreateRecordObject(const FbxV7SectionContext& context, const FbxObjectRecord& record,
                                   FbxClassHandle wanted) {
    // Passes the record's referenced object and the templates along, so readers built on this need
    // not treat references separately. The result can be null, and the two read functions below
    // accept that.
    return CreateOrReuseReadObjectOf(wanted, context.reader.GetManager(), record.name.Text(),
                                     record.referenced, context.reader.GetTemplateMap());
}

// A null object is allowed, so readers can pass the result of a create call straight in. "Version"
// is read ahead of the properties, and the rest is left to FbxV7ReadPropertiesObject.
void FbxV7ReadVersionedObject(const FbxV7SectionContext& context, const FbxObjectRecord& record,
                              FbxObject* object) {
    if (!object) return;
    context.file.ReadIntField("Version", 100);
    FbxV7ReadPropertiesObject(context, record, object);
}

// Reads the properties first and then registers the object, in the document the record was
// directed to. A null object leaves no id behind.
void FbxV7ReadPropertiesObject(const FbxV7SectionContext& context, const FbxObjectRecord& record,
                               FbxObject* object) {
    if (!object) return;
    context.reader.ReadObjectProperties(*object);
    FbxV7Keep(context, record.document, record.id, object);
}

// Doing nothing is enough, because FbxV7ReadObjectRecord leaves the block and closes the field
// itself. The id stays unregistered, so later records cannot find an object under it.
void FbxV7SkipRecord(const FbxV7SectionContext&, const FbxObjectRecord&) {}

void FbxV7ReadGenericRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxV7ReadGeneric(context, record.document,
                     ResolveReadClass<FbxObject>(record.type, record.subtype, context.reader.GetManager()),
                     record.name, record.id, record.referenced);
}

// After the warning the record is still read as a generic object, so its properties and its id
// remain available.
void FbxV7ReadPluginParametersRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    context.reader.WarnMissingExtension(record.name.Text(), record.subtype.Text());
    FbxV7ReadGenericRecord(context, record);
}

// Differs from FbxV7ReadGenericRecord only in resolving the class with FbxGeometry instead of
// FbxObject.
void FbxV7ReadGenericGeometryRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxV7ReadGeneric(context, record.document,
                     ResolveReadClass<FbxGeometry>(record.type, record.subtype, context.reader.GetManager()),
                     record.name, record.id, record.referenced);
}

// Reached for deformers other than the five subtypes listed before its row, and only inside a
// scene, as the row requires one.
void FbxV7ReadGenericDeformerRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxV7ReadGeneric(context, record.document,
                     ResolveReadClass<FbxDeformer>(record.type, record.subtype, context.reader.GetManager()),
                     record.name, record.id, record.referenced);
}

void FbxV7ReadVertexCacheDeformerRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxV7ReadVersionedObject(context, record,
                             FbxV7CreateRecordObject(context, record, FbxVertexCacheDeformer::ClassId));
}

void FbxV7ReadBlendShapeRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    // With shapes switched off no object is made, so links to this id find nothing.
    if (context.reader.IsReadOptionOn(FbxFileReaderV7::eShape))
        FbxV7ReadVersionedObject(context, record,
                                 FbxV7CreateRecordObject(context, record, FbxBlendShape::ClassId));
}

void FbxV7ReadGenericNodeRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxV7ReadVersionedObject(
        context, record,
        context.reader.GetManager().CreateObjectOfClass(FbxGenericNode::ClassId, record.name.Text()));
}

// Fills the settings object the scene already has instead of creating one, so no id is registered
// and nothing is attached. The scene is used without a test, which holds because its row is
// eOrGeneric: outside a scene the dispatch goes to the generic reader. Changing that row to eAny
// would break this.
void FbxV7ReadGlobalSettingsRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    if (FbxGlobalSettings* settings = record.scene->GetGlobalSettings())
        context.reader.ReadGlobalSettings(*settings);
}

void FbxV7ReadProceduralTextureRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxV7ReadPropertiesObject(context, record,
                              FbxV7CreateRecordObject(context, record, FbxProceduralTexture::ClassId));
}

// Either option is enough for a stack, whereas layers, curve nodes and curves need eAnimation.
// With audio alone, stacks are therefore read without their animation layers.
void FbxV7ReadAnimStackRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    if (context.reader.IsReadOptionOn(FbxFileReaderV7::eAnimation) ||
        context.reader.IsReadOptionOn(FbxFileReaderV7::eAudio))
        FbxV7ReadPropertiesObject(context, record,
                                  FbxV7CreateRecordObject(context, record, FbxAnimStack::ClassId));
}

void FbxV7ReadAnimLayerRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    if (context.reader.IsReadOptionOn(FbxFileReaderV7::eAnimation))
        FbxV7ReadPropertiesObject(context, record,
                                  FbxV7CreateRecordObject(context, record, FbxAnimLayer::ClassId));
}

void FbxV7ReadAnimCurveNodeRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    if (context.reader.IsReadOptionOn(FbxFileReaderV7::eAnimation))
        FbxV7ReadPropertiesObject(context, record,
                                  FbxV7CreateRecordObject(context, record, FbxAnimCurveNode::ClassId));
}

// Cannot end in FbxV7ReadPropertiesObject like its neighbours, because a curve also has to
// retrieve data from the file after its properties. The curve is kept whatever that read returns.
void FbxV7ReadAnimCurveRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    if (!context.reader.IsReadOptionOn(FbxFileReaderV7::eAnimation)) return;
    FbxObject* curve = FbxV7CreateRecordObject(context, record, FbxAnimCurve::ClassId);
    if (!curve) return;
    context.reader.ReadObjectPropertiesAndNotify(*curve);
    FbxV7Keep(context, record.document, record.id, curve);
}

// The curve reads from the same field file, so this must be called while the block of its record
// is still open. If the properties fail, the curve retrieves nothing. Objects of other classes get
// only their properties.
bool FbxFileReaderV7::ReadObjectPropertiesAndNotify(FbxObject& object) {
    if (!ReadObjectProperties(object)) return false;
    if (object.IsA(FbxAnimCurve::ClassId))
        static_cast<FbxAnimCurve&>(object).RetrieveFromFile(*mPrivate->fieldFile);
    return true;
}

}  // namespace vuvuvu
