#pragma once
// The reader of FBX 5 files (major version below 6, files of 2000 to 5800). It opens
// the file with 32-bit records, tells the field file whether the file has the early
// layout (models at top level, no Definitions or Objects), fills the import options
// from the header summary or a walk over the content, and reads the FBX 5 forms of
// property blocks ("Properties"), scene information, thumbnails and user properties.
// It has no axis, unit, frame rate, statistics or templates of its own.

#include <cstdint>

#include "vuvuvu/fileio/legacy/FbxLegacyReader.h"

namespace vuvuvu {

class FbxDocument;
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
    // The document read is not built yet: code 1, nothing changed.
    bool Read(FbxDocument* document) override;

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
    // "OO", "PO" and "OP" records between the objects read; true.
    bool ReadConnections() { return ReadConnectionsSection(nullptr, false); }
    // The object under its full name (an earlier object of that name keeps the entry)
    // and a member of the scene.
    void KeepObject(const FbxLegacyObjectRecord& record, FbxObject* object);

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
    void WalkContent() override { CountContent(); }

private:
    template <typename OpenInput>
    bool OpenWith(OpenInput openInput);
};

}  // namespace vuvuvu
