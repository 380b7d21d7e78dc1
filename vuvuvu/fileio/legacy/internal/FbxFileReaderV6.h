#pragma once
// The reader of FBX 6 files (major version 6). The importer drives it through the
// file-reader base: it opens the file with 32-bit records, answers the file's axis
// frame, unit, frame rate and object counts from the global settings and Definitions
// read at open time, and fills the import options from the header summary (or, when
// the file has none, from a walk over its content). The document read takes the
// sections in a fixed order: document name, references, Definitions, Objects,
// connections, then validation and the scene-wide repairs. Its section readers are
// public so that tests can run them on an open file.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/fileio/FbxImportEvents.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyReader.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTemplateMap.h"
#include "vuvuvu/fileio/records/internal/FbxReadSwitches.h"
#include "vuvuvu/fileio/records/internal/FbxSceneExtraReads.h"
#include "vuvuvu/objects/FbxClassHandle.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxUnitScale.h"
#include "vuvuvu/scenegraph/FbxAxisFrame.h"

namespace vuvuvu {

class FbxDocument;
class FbxGlobalSettings;
class FbxObjectTypeList;
class FbxProgressMeter;
class FbxReaderObjectCountList;
class FbxReferenceTable;
class FbxScene;
class FbxSceneValidator;
struct FbxLegacyObjectRecord;

// Whether a property block applies the entries flagged "N" to a node's attribute;
// templates take them, the ReadProperties operation does not.
enum class FbxAttributeEntries { eSkip, eAccept };

class FbxFileReaderV6 : public FbxLegacyReader {
public:
    // Strict checks unless the importer's settings ask for relaxed reading.
    FbxFileReaderV6(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                    FbxErrorState& status);
    ~FbxFileReaderV6() override;

    // The probe table's maker of this kind.
    static FbxOwned<FbxFileReader> Make(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                                        FbxErrorState& status);

    // ---- the file-reader operations
    // The reader keeps the file object open for as long as the file is.
    bool FileOpenOnFile(FbxOwned<FbxDiskFile> file) override;
    // Bit 0 parses the global settings, bit 1 counts the Definitions; both persist.
    bool FileOpenWithFlags(const char* fileName, uint32_t flags) override;
    bool FileOpenOnStream(FbxUserStream* stream, void* streamData) override;
    // The name is taken relative to the working folder.
    bool FileOpen(const char* fileName) override;
    // Code 1 "File not opened" without a file; else the field file's close, after
    // which the field file is gone whatever it answered.
    bool FileClose() override;
    // The plug-ins hear of a scene's read before and after it, whatever its result.
    bool Read(FbxDocument* document) override;
    // The whole read into the document, through the given field file for the length of
    // the call (null: the reader's own); see FbxFileReaderV6Document.cpp.
    bool ReadDocument(FbxDocument* document, FbxFieldFile* explicitFile);
    // The passes the last document read ran, by name, in order.
    const FbxDynArray<const char*>& GetPassTrace() const { return mPassTrace; }
    // The object's property block, entries for a node's attribute skipped.
    void ReadProperties(FbxObject* object) override;
    // The Y-up frame and centimetres until the global settings were parsed.
    bool GetAxisInfo(FbxAxisFrame& axisFrame, FbxUnitScale& unit) override;
    bool GetStatistics(FbxObjectCountList& statistics) override;
    // False while no time mode was read.
    bool GetFrameRate(int32_t& timeMode) override;
    void SetProgressHandler(FbxProgressMeter* progress) override;

    // ---- header phase
    // The walk that stands in for a missing summary, over the open first section.
    void ReadHeaderContent();
    // The counts per "ObjectType" into the statistics, then the summary's counts the
    // Definitions did not give; false when the file has no summary.
    bool ReadDefinitionCounts();
    // The axis frame, unit and time mode of the "GlobalSettings" object.
    void ParseGlobalSettings();
    // The current record's "Version" and property block; true.
    bool ReadGlobalSettings(FbxGlobalSettings& settings);
    // The types in Definitions order ("Character" listed as "Constraint"), and a
    // template per known class from the first record of a type; true.
    bool ReadDefinitions(FbxDocument* document, FbxObjectTypeList& types);
    FbxObjectTemplateMap& GetTemplateMap() { return mTemplates; }

    // ---- property blocks
    // "Properties70", else "Properties60", of the current block into the object;
    // false when there is neither.
    bool ReadPropertyBlock(FbxObject& object, FbxAttributeEntries attributeEntries);
    // A progress step while objects are read, then the block.
    bool ReadObjectProperties(FbxObject& object, FbxAttributeEntries attributeEntries);

    // ---- document name and references
    // The "Name" of the "Document" record, empty without one; true.
    bool ReadDocumentName(FbxDocument* document, FbxCharString& name);
    // "FilePathUrl" records become events, "Reference" records entries of the table;
    // true.
    bool ReadReferences(FbxDocument* document, FbxReferenceTable& table);
    // The documents the last "References" section named, in file order: documents
    // hold no handler lists the events could go to.
    const FbxOwningArray<FbxEventReferencedDocument>& GetReferencedDocuments() const {
        return mReferencedDocuments;
    }

    // ---- objects
    // The records of each type of the list, type after type, each type's in file
    // order; true.
    bool ReadObjectsSection(FbxDocument* document, const FbxObjectTypeList& types,
                            const FbxReferenceTable* references);
    // One record through its dispatch row; an error a row reader cleared is put back.
    // True.
    bool ReadObject(FbxDocument* document, const FbxCharString& type, const FbxCharString& subtype,
                    const FbxCharString& name, const FbxCharString& fullName, FbxObject* referenced,
                    const FbxReferenceTable* references);
    // An object of the class for the record, reused or cloned from a referenced object
    // (*cloned then set), with its class's template applied; null when none.
    FbxObject* CreateOrReuseObjectOfClass(const char* name, FbxObject* referenced, FbxClassHandle objectClass,
                                          bool* cloned = nullptr);
    // The same for the row readers of typed rows, with the wanted class checked.
    FbxObject* CreateRecordObject(const FbxLegacyObjectRecord& record, FbxClassHandle wanted,
                                  bool* cloned = nullptr, const char* className = nullptr);
    // Generic creation with the class found for the record, then its property block.
    void ReadGenericObject(const FbxLegacyObjectRecord& record, FbxClassHandle objectClass);
    // The object under its full name (an earlier object of that name keeps the entry)
    // and a member of the document.
    void KeepObject(const FbxLegacyObjectRecord& record, FbxObject* object);
    // The switches of the import options, read at the start of every document read.
    using enum FbxReadSwitches::Switch;
    bool ReadOption(FbxReadSwitches::Switch option) const { return mOptions[option]; }
    // The container template files the document read parsed, each once.
    FbxParsedTemplates& ContainerTemplateFiles() { return mContainerTemplates; }

    // ---- thumbnails
    // The body of a "Thumbnail" object: format, size and pixels, then its property
    // block; false when the size is unset or no "ImageData" is there.
    bool ReadThumbnail(FbxThumbnail& thumbnail);

    bool IsStrict() const { return mStrict; }
    FbxSceneValidator* GetValidator() const { return mValidator.get(); }
    // While false, every property block read advances the progress meter.
    void SetObjectPhase(bool objectPhase) { mObjectPhase = objectPhase; }

protected:
    void WalkContent() override { ReadHeaderContent(); }
    void ReadThumbnailProperties(FbxThumbnail& thumbnail) override;
    void AdvanceConnectionProgress() override;
    void ReadSceneInfoProperties(FbxDocumentInfo& info) override;

private:
    template <typename OpenInput>
    bool OpenWith(OpenInput openInput, FbxFileHeaderSummary* summary, bool copyCameraResolution);
    void ReadPropertyEntry(FbxObject& object, bool sixtyForm, FbxAttributeEntries attributeEntries);
    void ReadTemplate(const char* className);
    void LoadReadOptions();
    void ResolveReferences(FbxDocument* document, FbxReferenceTable& table);
    // The document read's table of passes and the passes of its own
    // (FbxFileReaderV6Document.cpp).
    struct DocumentPasses;

    bool mParseGlobalSettings = false;
    bool mParseDefinitions = true;
    FbxAxisFrame mAxisFrame = FbxAxisFrame::YUpRightHandedA;
    FbxUnitScale mSystemUnit{1.0, 1.0};
    int32_t mTimeMode = 0;
    FbxOwned<FbxReaderObjectCountList> mStatistics;
    FbxObjectTemplateMap mTemplates;
    FbxParsedTemplates mContainerTemplates;
    FbxProgressMeter* mProgress = nullptr;
    bool mObjectPhase = true;
    bool mStrict = true;
    FbxReadSwitches mOptions = FbxReadSwitches::AllOff();
    FbxOwned<FbxSceneValidator> mValidator;
    FbxDynArray<const char*> mPassTrace;
    FbxOwningArray<FbxEventReferencedDocument> mReferencedDocuments;

    // The texts of the entry being read, in buffers reused entry after entry, and the
    // data type the last type names gave.
    struct EntryTexts {
        FbxDynArray<char> name, typeName, dataTypeName, parentPath;
        FbxCharString lastTypeName, lastDataTypeName;
        FbxDataTypeRef lastDataType;
    } mEntryTexts;
};

}  // namespace vuvuvu
