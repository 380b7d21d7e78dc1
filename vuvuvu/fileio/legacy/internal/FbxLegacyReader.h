#pragma once
// What the FBX 6 and FBX 5 readers share: the field file of 32-bit records they read
// every record through, the importer they report to, the scene information and take
// headers of the file's header summary, and the readers of the blocks both formats
// write alike (the "Summary" record, "SceneInfo", thumbnails). Each format derives its
// reader from here and fills the file-reader operations the other does differently.

#include <cstdint>
#include <memory>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxFunctionRef.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/text/FbxNameTable.h"
#include "vuvuvu/fileio/FbxFileReader.h"
#include "vuvuvu/fileio/internal/FbxReaderFieldFile.h"
#include "vuvuvu/objects/FbxOwnedObject.h"

namespace vuvuvu {

class FbxDiskFile;
class FbxDocument;
class FbxDocumentInfo;
class FbxNode;
class FbxObject;
class FbxPropertyRef;
class FbxScene;
class FbxFieldFile;
class FbxImporter;
class FbxObjectTypeList;
class FbxThumbnail;
struct FbxSceneInfoReads;

// The values of one object record of the Objects section.
struct FbxObjectRecordValues {
    const FbxCharString& type;
    const FbxCharString& subtype;
    const FbxCharString& name;      // without its class prefix
    const FbxCharString& fullName;  // as the file gives it
    const char* referenceName;      // after "ReferenceTo", else null
};

class FbxLegacyReader : public FbxFileReader {
public:
    // The importer's settings become the reader's.
    FbxLegacyReader(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                    FbxErrorState& status);
    // Closes an attached field file and destroys the scene information and take headers.
    ~FbxLegacyReader() override;

    // The first section's version split into version / 1000, (version mod 1000) / 100
    // and version mod 100 (6100 gives 6, 1, 0); false without a field file.
    bool GetVersion(int32_t& major, int32_t& minor, int32_t& revision) override;
    // True while a field file is attached, also after a failed open.
    bool IsFileOpen() override;
    // The header's scene information, or null; the reader keeps it.
    FbxDocumentInfo* GetSceneInfo() override;
    FbxOwningArray<FbxTakeRecord>* GetTakeInfoArray() override;
    void SetMediaFolder(const char* folder) override;
    void SetMediaHandler(FbxEmbeddedFileHandler* handler) override;
    void SetMediaStage(FbxReplacingFileSet* set) override;
    void RemoveExtractedMedia() noexcept override;
    FbxMadeFiles TakeExtractedMedia() noexcept override;
    bool SupportsStreams() override { return true; }
    // GetReadOptions with the reader's own field file.
    bool GetReadOptions(bool parse) override { return GetReadOptions(nullptr, parse); }

    // The field file a caller lent for the length of a call, else the reader's own.
    FbxFieldFile* GetFieldFile() const { return mFieldFile.get(); }
    FbxImporter& GetImporter() const { return mImporter; }

    // ---- header summary
    // The "Summary" record of the last extra section that has one: its flags and counts
    // into the import options and, from version 101 on, the scene information. False
    // when no extra section has one.
    bool ReadHeaderSummary(int32_t& sectionIndex);
    // With an explicit field file, that one is read for the length of the call. With no
    // section open: the summary, else (with parse) the counting walk over the first
    // section. With a section open and parse: the counting walk.
    bool GetReadOptions(FbxFieldFile* explicitFile, bool parse);
    // The walk's part both formats share, over the open section: the password state,
    // the "Model" and "Device" counts and the template marker.
    void CountCommonContent();
    // A "SceneInfo" record of the current block, or null; the caller owns the result.
    FbxDocumentInfo* ReadSceneInfo();
    // The body in the current block, read only for the type "UserData" (any case).
    FbxDocumentInfo* ReadSceneInfoBody(const char* type);
    // The "Thumbnail" block of the current block, or null when it is missing, holds no
    // raw pixels ("ImageEncoding" other than 0) or has no known size.
    FbxOwnedObject<FbxThumbnail> ReadThumbnailBlock();
    // The hooks of this generation for the scene information's shared read.
    FbxSceneInfoReads SceneInfoReads();
    // The pixel bytes from the current "ImageData" record, each value's low 8 bits, as
    // many as the record holds up to the byte count; the rest stay zero.
    static void ReadImageData(FbxFieldFile& file, FbxThumbnail& thumbnail);

    // ---- objects of the Objects section, by the names connections and takes use
    // The first object of a full file name ("Model::Cube") keeps the entry.
    void RecordObjectName(const char* fullName, FbxObject* object);
    FbxObject* FindObjectByFullName(const char* fullName) const;
    bool ForgetObjectName(const char* fullName);
    // The entry, if any, that names this object; a linear search.
    void ForgetObject(const FbxObject* object);
    // Every entry whose object `replacement` answers for (non-null) names that answer
    // instead; one walk over the entries.
    void ReplaceNamedObjects(FbxFunctionRef<FbxObject*(const FbxObject*)> replacement);
    int32_t ObjectNameCount() const { return mObjectNames.Count(); }
    // One node per "Model" record under its name, sorted byte-wise.
    void AddNode(const char* name, FbxNode* node) { mNodeTable.Add(name, node); }
    FbxNameTable& GetNodeTable() { return mNodeTable; }
    // Both forget what the previous document read left.
    void ClearObjectNames() { mObjectNames.Clear(); }
    void ClearNodeTable() { mNodeTable.Clear(); }
    // Nodes of the node table named like a producer camera give the scene's own
    // producer cameras their values (with their other sources when asked) and go; a
    // switcher becomes the scene's, and the node of the one it replaces is forgotten.
    void TakeProducerCameraNodes(FbxScene& scene, bool keepSources);

    // The records of the "Objects" section, type after type in the list's order and
    // each type's in file order, each with its block entered; FBX 6 records may name
    // a reference after "ReferenceTo". A record whose block cannot be entered is
    // skipped.
    void WalkObjectsSection(const FbxObjectTypeList& types, bool withReferences,
                            FbxFunctionRef<void(const FbxObjectRecordValues&)> readRecord);

    // ---- connections
    // The "Connect" records of the "Connections" section. FBX 6 knows every kind,
    // looks properties up by path and moves some links from a model to its attribute;
    // FBX 5 knows "OO", "PO" and "OP" and looks up direct children. Always true.
    bool ReadConnectionsSection(FbxDocument* document, bool fbx6);
    // Set when the scene graph refused a parenting link (a node under itself).
    bool CycleRefused() const { return mCycleRefused; }
    void ClearCycleRefused() { mCycleRefused = false; }

protected:
    // The progress step of one connection, when the format makes one.
    virtual void AdvanceConnectionProgress() {}
    // Each "OO" record whose objects both exist, in file order, whether it connected
    // anything or not.
    virtual void AfterObjectLink(FbxObject& /*source*/, FbxObject& /*destination*/) {}

    // The format's own steps of GetReadOptions: after a summary was found, before the
    // walk opens the first section, and the walk itself.
    virtual void AfterSummary() {}
    virtual void BeforeContentWalk() {}
    virtual void WalkContent() = 0;
    // The format's own step once a document read tried to open the first section,
    // whether that worked or not.
    virtual void AfterFirstSectionOpen() {}
    // The format's own part of a block both formats share; nothing here.
    virtual void ReadThumbnailProperties(FbxThumbnail& thumbnail);
    virtual void ReadSceneInfoProperties(FbxDocumentInfo& info);

    // Makes the field file at the first open and keeps it for later ones; what a
    // closed file extracted is forgotten.
    FbxFieldFile& AttachFieldFile();
    // Takes the file object for as long as the field file reads it.
    FbxDiskFile* KeepFileObject(FbxOwned<FbxDiskFile> file);
    // Reads through an explicit field file (null: leaves the reader as it is) for the
    // scope's life, then through the one before again, whatever path leaves the read.
    FbxReaderFieldFile::LendScope LendFieldFile(FbxFieldFile* file) { return {mFieldFile, file}; }
    // How a format words a file whose first section cannot be opened.
    enum class CorruptFileWording { eNameAfterSpace, eQuotedNameAfterColon };
    // Makes the file ready for a document read: the first section opened when none is,
    // else the reader's own file rewound to its open block; then, for the reader's own
    // file, the settings' password checked. An explicit file with a section open is
    // read where its caller left it. False with the status set when the read cannot go on.
    bool PrepareDocumentFile(FbxFieldFile* file, bool explicitFile, CorruptFileWording wording);
    // Closes the field file and keeps it attached; the result is the close's. Both
    // keep what the file extracted for RemoveExtractedMedia.
    bool CloseAttached();
    // Closes and detaches the field file; the result is the close's.
    bool CloseAndDetach();
    // The summary's camera resolution, when it names a mode and a size, into the base.
    void TakeCameraResolution(const FbxFileHeaderSummary& summary);
    // The header summary the importer keeps, or null.
    FbxFileHeaderSummary* ImporterSummary() const;
    // Replaces (and destroys) the scene information of the header.
    void ReplaceSceneInfo(FbxDocumentInfo* info);
    FbxErrorState& Status() const { return GetStatus(); }
    void SetBoolOption(const char* path, bool value);
    void SetIntOption(const char* path, int32_t value);

private:
    // Destroys the scene information with a thumbnail only it holds; never throws.
    struct SceneInfoDestroyer {
        void operator()(FbxDocumentInfo* info) const noexcept;
    };

    // Connects when the link is not there yet; a property end takes the property.
    void Connect(FbxObject* source, const FbxPropertyRef& sourceProperty, FbxObject* destination,
                 const FbxPropertyRef& destinationProperty);

    FbxImporter& mImporter;
    FbxReaderFieldFile mFieldFile;
    FbxOwned<FbxDiskFile> mFileObject;
    FbxOwningArray<FbxTakeRecord> mTakeInfo;  // owned records
    std::unique_ptr<FbxDocumentInfo, SceneInfoDestroyer> mSceneInfo;
    FbxNameTable mNodeTable{20};
    FbxRedBlackMap<FbxCharString, FbxObject*> mObjectNames;  // not owned
    bool mCycleRefused = false;
};

}  // namespace vuvuvu
