#pragma once
// The reader of FBX 5 files (major version below 6, files of 2000 to 5800). It opens
// the file with 32-bit records, tells the field file whether the file has the early
// layout (models at top level, no Definitions or Objects), fills the import options
// from the header summary or a walk over the content, and reads the FBX 5 forms of
// property blocks ("Properties"), scene information, thumbnails and user properties.
// It has no axis, unit, frame rate, statistics or templates of its own. Its document
// read (FbxFileReaderV5Document.cpp) reads only into scenes, posts no events and
// reports no progress; it also reads a scene embedded in another file's open block.

#include <cstdint>

#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMergeEqual.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyReader.h"

namespace vuvuvu {

class FbxDocument;
class FbxNode;
class FbxObjectTypeList;
class FbxScene;
struct FbxLegacyObjectRecord;

class FbxFileReaderV5 : public FbxLegacyReader {
public:
    FbxFileReaderV5(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                    FbxErrorState& status);
    ~FbxFileReaderV5() override;

    // The probe table's maker of this kind.
    static FbxOwned<FbxFileReader> Make(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                                        FbxErrorState& status);

    // ---- the file-reader operations (the flags of a named open are ignored)
    bool FileOpenOnFile(FbxOwned<FbxDiskFile> file) override;
    bool FileOpenOnStream(FbxUserStream* stream, void* streamData) override;
    // The name is taken relative to the working folder.
    bool FileOpen(const char* fileName) override;
    // Code 1 without a file; a close that fails keeps the field file attached.
    bool FileClose() override;
    // Scenes only (code 1 "Document not supported" otherwise, nothing changed); the
    // read runs with numbers in texts read the "C" way.
    bool Read(FbxDocument* document) override;

    // ---- document read
    // The whole file into the scene, emptied first. An explicit field file is read for
    // the call only; when its section is open already (a scene embedded in another
    // file's block) neither the block is rewound nor the password checked, and the
    // early-layout flag stays as the caller set it.
    bool ReadDocument(FbxScene* scene, FbxFieldFile* explicitFile);
    // The embedded-scene entry of the FBX reader's table: a reader of its own, made for
    // the importer, reads the scene from the open field file's current block.
    static bool ReadEmbeddedScene(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                                  FbxErrorState& status, FbxScene& scene, FbxFieldFile& file);
    // The passes the last read ran, by name, in order.
    const FbxDynArray<const char*>& GetPassTrace() const { return mPassTrace; }

    // ---- header phase
    // The walk that stands in for a missing summary, over the open first section.
    void CountContent();
    // The "SceneGenericPersistence" record's scene information replaces the header's.
    void ReadHeaderSceneInfo();
    // Sets or clears the field file's early-layout flag from the version; for 5.8.0 the
    // first section is opened (and closed again) when asked, to look for "Definitions".
    void DetectEarlyLayout(bool openFirstSection);
    // The types of Definitions in order, none in the early layout; true.
    bool ReadDefinitions(FbxDocument* document, FbxObjectTypeList& types);
    // Exact comparison; -1 when absent.
    static int32_t FindDefinition(const char* type, const FbxObjectTypeList& types);

    // ---- objects and connections
    // The records of each listed type, type after type, each type's in file order;
    // no references in FBX 5. True.
    bool ReadObjectsSection(FbxScene* scene, const FbxObjectTypeList& types);
    // One record through its dispatch row; types and subtypes without a row create
    // nothing. An error a row reader cleared is put back. True.
    bool ReadObject(FbxScene* scene, const FbxCharString& type, const FbxCharString& subtype,
                    const FbxCharString& name, const FbxCharString& fullName);
    // "OO", "PO" and "OP" records between the objects read; then the polygons of a
    // node whose links named one material twice (a merged one and the one it merged
    // into) name its slot. True.
    bool ReadConnections();
    // The object under its full name (an earlier object of that name keeps the entry)
    // and a member of the scene.
    void KeepObject(const FbxLegacyObjectRecord& record, FbxObject* object);

    // ---- node relations of the early layout (FbxFileReaderV5Hierarchy.cpp)
    // Children, cluster links and targets from the names the models gave; true at once
    // in the later layout. False with code 7 "Malformed scene graph" when a link would
    // close a cycle or the root ends without children.
    bool ResolveNodeRelations(FbxNode* root);
    // Nodes in sorted name order take their named children (a child named by two
    // models stays with the later one); nodes left without parent go under the root.
    bool BuildNodeHierarchy(FbxNode* root);
    // The link and associate nodes of the clusters of the first skin of each node's
    // geometry, found below the root by name; then the node's children. True.
    bool ResolveClusterLinks(FbxNode* root, FbxNode* node);
    // Each node of the table gets the node named by its entry (found below the root)
    // as target, or loses its target when none is found. True.
    bool ResolveLookAtTargets(FbxNode* root);
    bool ResolveUpVectorTargets(FbxNode* root);
    // Exact name; one of them when several nodes share it.
    FbxNode* FindNodeByName(const char* name);

    // ---- tables the model and camera reads fill, emptied at the start of a read
    // Target name (without prefix) -> the node that names it.
    void AddLookAtTarget(const char* targetName, FbxNode* node) { mLookAtTable.Add(targetName, node); }
    void AddUpVectorTarget(const char* targetName, FbxNode* node) { mUpVectorTable.Add(targetName, node); }
    FbxNameTable& GetLookAtTable() { return mLookAtTable; }
    FbxNameTable& GetUpVectorTable() { return mUpVectorTable; }
    // Texture name -> the camera whose background it is.
    void AddCameraBackgroundTexture(const char* textureName, FbxObject* camera) {
        mCameraBackgroundTable.Add(textureName, camera);
    }
    FbxNameTable& GetCameraBackgroundTable() { return mCameraBackgroundTable; }

    // ---- property blocks
    // The "Properties" block of the current block: each property of the object (and
    // then of its node attribute) that is not animatable takes the field named like
    // it; nothing for a "Version" below 100. True.
    bool ReadObjectProperties(FbxObject& object);
    // The "UserProperty" blocks of an early-layout model as dynamic properties of the
    // object; nothing in the later layout. True.
    bool ReadUserProperties(FbxObject& object);

protected:
    // The early layout is decided once the summary or the first section is there.
    void AfterSummary() override { DetectEarlyLayout(true); }
    void BeforeContentWalk() override { DetectEarlyLayout(false); }
    void AfterFirstSectionOpen() override { DetectEarlyLayout(false); }
    void WalkContent() override { CountContent(); }
    void AfterObjectLink(FbxObject& source, FbxObject& destination) override;

private:
    template <typename OpenInput>
    bool OpenWith(OpenInput openInput);
    // The document read's table of passes and the passes of its own
    // (FbxFileReaderV5Document.cpp).
    struct DocumentPasses;

    FbxNameTable mLookAtTable{20};
    FbxNameTable mUpVectorTable{20};
    FbxNameTable mCameraBackgroundTable{20};
    // The material links of the connections being read, in file order.
    FbxHandlerVector<FbxV5MaterialLink> mMaterialLinks;
    FbxDynArray<const char*> mPassTrace;
};

}  // namespace vuvuvu
