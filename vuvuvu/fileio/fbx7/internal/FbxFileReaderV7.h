#pragma once
// The reader of FBX 7 files. The importer drives it through the file-reader base: it
// opens a file (64-bit record fields first, 32-bit ones when that fails), answers the
// file's version, axis frame, unit, frame rate and object counts from the global
// settings and Definitions read at open time, and reads the document. The sections'
// readers below are public so that a document read, and tests, can run them on an
// open file: Definitions with its property templates, the Objects section through the
// object factory, the "Properties70" blocks and chunked binary data.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fileio/FbxFileReader.h"
#include "vuvuvu/fileio/fbx7/internal/FbxV7SectionContext.h"
#include "vuvuvu/fileio/records/internal/FbxReadSwitches.h"
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

enum class FbxLayerMappingMode : int32_t;
enum class FbxLayerReferenceMode : int32_t;
class FbxAudio;
class FbxAudioLayer;
class FbxBinaryDataSink;
class FbxBindingTableBase;
class FbxBlendShapeChannel;
class FbxBoundary;
class FbxCache;
class FbxCameraSwitcher;
class FbxCharacter;
class FbxCharacterPose;
class FbxCluster;
class FbxContainer;
class FbxConstraint;
class FbxDocument;
class FbxDocumentInfo;
class FbxFieldFile;
class FbxFileTexture;
class FbxGeometry;
class FbxGeometryBase;
class FbxGlobalSettings;
class FbxImporter;
class FbxLayerChannel;
class FbxLayerChannelArray;
class FbxLayeredTexture;
class FbxLine;
class FbxMesh;
class FbxNode;
class FbxNurbs;
class FbxNurbsCurve;
class FbxNurbsSurface;
class FbxObject;
class FbxObjectTemplateMap;
class FbxObjectTypeList;
class FbxPropertyRef;
class FbxPatch;
class FbxPose;
class FbxReferenceTable;
class FbxScene;
class FbxSelectionNode;
class FbxSelectionSet;
class FbxShape;
class FbxSkin;
class FbxSurfaceMaterial;
class FbxThumbnail;
class FbxTrimNurbsSurface;
class FbxVideo;
struct FbxFileReaderV7Private;
struct FbxSceneInfoReads;

class FbxFileReaderV7 : public FbxFileReader {
public:
    // The reading switches, loaded from the import options before a document read.
    using ReadOption = FbxReadSwitches::Switch;
    using enum FbxReadSwitches::Switch;

    // Strict checks unless the importer's settings ask for relaxed reading.
    FbxFileReaderV7(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                    FbxErrorState& status);
    ~FbxFileReaderV7() override;

    // The probe table's maker of this kind.
    static FbxOwned<FbxFileReader> Make(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                                        FbxErrorState& status);

    // ---- the file-reader operations
    // The version of the file's first section; false without an open file.
    bool GetVersion(int32_t& major, int32_t& minor, int32_t& revision) override;
    // The reader keeps the file object open for as long as the file is.
    bool FileOpenOnFile(FbxOwned<FbxDiskFile> file) override;
    // Bit 0 parses the global settings, bit 1 counts the Definitions.
    bool FileOpenWithFlags(const char* fileName, uint32_t flags) override;
    bool FileOpenOnStream(FbxUserStream* stream, void* streamData) override;
    // The name is taken relative to the working folder.
    bool FileOpen(const char* fileName) override;
    // Code 1 "File not opened" without a file; else the field file's close.
    bool FileClose() override;
    bool IsFileOpen() override;
    bool GetReadOptions(bool parse) override;
    // Null document: code 1. Otherwise ReadDocument with the numeric locale of the
    // reading thread set to "C" for its length.
    bool Read(FbxDocument* document) override;
    void ReadProperties(FbxObject* object) override;
    bool GetAxisInfo(FbxAxisFrame& axisFrame, FbxUnitScale& unit) override;
    bool GetStatistics(FbxObjectCountList& statistics) override;
    bool GetFrameRate(int32_t& timeMode) override;
    FbxOwningArray<FbxTakeRecord>* GetTakeInfoArray() override;
    void SetProgressHandler(FbxProgressMeter* progress) override;
    void SetMediaFolder(const char* folder) override;
    void SetMediaHandler(FbxEmbeddedFileHandler* handler) override;
    void SetMediaStage(FbxReplacingFileSet* set) override;
    void RemoveExtractedMedia() noexcept override;
    FbxMadeFiles TakeExtractedMedia() noexcept override;
    bool SupportsStreams() override { return true; }
    // A copy of the header's scene information, made when the read options are filled.
    FbxDocumentInfo* GetSceneInfo() override;

    // With an explicit field file, that one is read for the length of the call. With
    // parse and no section open, the first section is opened and closed again;
    // without parse, false.
    bool GetReadOptions(FbxFieldFile* explicitFile, bool parse);

    // ---- global settings
    // At open time the first section is opened for it (and "Objects" entered in a 7.0
    // file, which keeps the settings there), and closed again.
    void ReadGlobalSettingsSection(FbxGlobalSettings& settings, bool atOpenTime);
    void ParseGlobalSettings();
    // The current record's "Version" and properties; true.
    bool ReadGlobalSettings(FbxGlobalSettings& settings);

    // ---- Definitions and Objects (FbxFileReaderV7Objects.cpp, its section readers in
    // FbxFileReaderV7Objects.h)
    // The types in Definitions order ("Character" read as "Constraint") and a template
    // per known class; true.
    bool ReadDefinitions(FbxDocument* document, FbxObjectTypeList& types);
    // The counts per "ObjectType" into the statistics, from the first section.
    void ReadDefinitionCounts();
    static void OrderObjectTypes(FbxObjectTypeList& types);
    // Every record of the listed types into the document; false once reading stopped
    // (a corrupted record, or the progress callback asking to stop).
    bool ReadObjectsSection(FbxDocument* document, FbxObjectTypeList& types,
                            const FbxReferenceTable* references);
    // One record whose block is entered; true.
    bool ReadObject(FbxDocument* document, const FbxCharString& type, const FbxCharString& subtype,
                    const FbxCharString& name, int64_t id, FbxObject* referenced,
                    const FbxReferenceTable* references);
    // A progress step, then the record's "Properties70".
    bool ReadObjectProperties(FbxObject& object);
    // As above, then the object reads its own content (a curve its keys).
    bool ReadObjectPropertiesAndNotify(FbxObject& object);
    // The current record's "Properties70" block into the object; true.
    bool ReadProperties70(FbxObject& object);

    // ---- arrays of the current record (FbxFileReaderV7Arrays.cpp)
    // The array value at the cursor decoded straight into the element array, which
    // then holds exactly that many items; 0 (and an empty array) when the value is
    // absent, of another stored type, damaged, or the array is not of the item type.
    int32_t ReadIntArray(FbxLayerChannelArray& array);
    int32_t ReadFloatArray(FbxLayerChannelArray& array);
    int32_t ReadDoubleArray(FbxLayerChannelArray& array);
    int32_t ReadBoolArray(FbxLayerChannelArray& array);
    // The same into plain arrays, for the deformer and shape readers.
    int32_t ReadIntArrayInto(FbxDynArray<int32_t>& out);
    int32_t ReadDoubleArrayInto(FbxDynArray<double>& out);
    int32_t ReadFloatArrayInto(FbxDynArray<float>& out);
    // At most size bytes of the byte array at the cursor; the rest of the buffer zeroed.
    void ReadRawBytes(int32_t size, void* buffer);
    // The index record of a layer element of the kind (FbxLayerKind numbers) on its
    // owner (a geometry or a shape). Strict reads check the count and every value
    // against the owner and drop the element with code 3 or 4 when one fails;
    // relaxed reads copy what is there. The item count read, 0 when dropped.
    int32_t ReadLayerElementIndexArray(const char* recordName, FbxLayerChannelArray& indexArray,
                                       FbxObject* owner, FbxLayerChannel* element, int32_t kind);
    // The file words, letter case counting; anything else is none / direct.
    static FbxLayerMappingMode MappingModeFromName(const char* name);
    static FbxLayerReferenceMode ReferenceModeFromName(const char* name);

    // ---- the document read (FbxFileReaderV7Document.cpp)
    // The whole read in its fixed order of passes, with an explicit field file
    // standing in for the attached one when given (no password check then).
    bool ReadDocument(FbxDocument* document, FbxFieldFile* explicitFile);
    // Members of a sub-document lose the "<document name>::" their names start with.
    static void StripDocumentNamePrefix(FbxDocument* document);
    // The passes the last read ran, by name, in order.
    const FbxDynArray<const char*>& GetPassTrace() const;
    // Asks a running read to stop at its next check; every read starts unstopped.
    void RequestStop();

    // ---- passes whose readers live beside the kinds they read (FbxFileReaderV7PassHooks.cpp)
    void PassReadCameraSwitchers(FbxScene& scene);
    void PassResolveCameraSwitchers(FbxScene& scene);
    void PassFixTextureFileNames(FbxDocument* document);
    void PassComputeShapeNormals(FbxScene& scene);
    void PassFixLegacyLayeredTextures(FbxScene& scene);
    void PassVertexCacheChannelTypes(FbxScene& scene);

    // ---- documents, references and connections (FbxFileReaderV7Connections.cpp, its
    // section readers in FbxFileReaderV7Connections.h)
    // False for a "Documents" section without a positive "Count" (code 7), or a
    // document that cannot be made or read.
    bool ReadDocuments(FbxDocument* document);
    void ReadDocumentRootNode(FbxDocument* document, int64_t rootId);
    // Always true.
    bool ReadReferences(FbxDocument* document, FbxReferenceTable& table);
    void ReadReferenceDocumentPath(FbxCharString& documentName, FbxCharString& documentPath,
                                   FbxCharString& lastName);
    // Binds the table's entries to the members of the manager's other documents.
    void ResolveReferences(FbxDocument* document, FbxReferenceTable& table);
    // Always true. A link that would make a node its own ancestor is skipped; a
    // strict read also reports code 8.
    bool ReadConnections(FbxDocument* document);

    // ---- takes, header content and scene information (FbxFileReaderV7Takes.cpp)
    void ReadHeaderContent();
    void ReadTakeInfo();
    // Always true.
    bool ReadTakes(FbxDocument* document);
    // Null without a "SceneInfo" record of type "UserData".
    FbxDocumentInfo* ReadSceneInfo();
    FbxDocumentInfo* ReadSceneInfoBody(const char* type);
    // The hooks of this generation for the scene information's shared read.
    FbxSceneInfoReads SceneInfoReads();

    // ---- embedded media (FbxFileReaderV7Media.cpp, its section readers in
    // FbxFileReaderV7Media.h)
    // The open "Content" record's bytes, the "BinaryData" chunks of its block, into
    // the sink, only when every chunk decodes whole and they number the count its first
    // value declares (FbxFieldFile::ReadBinaryData); blob properties read theirs the
    // same way, and an "Embedding" file's reach the extraction so. False otherwise,
    // with code 1: "Error decoding binary data chunk. Cannot write data." where the
    // sink refused them, "... The file may be corrupted." where they are damaged.
    bool ReadBinaryData(FbxBinaryDataSink& sink);
    bool ReadEmbeddedMedia(FbxDocument* document);
    void ReadEmbeddedConsumers(const char* fileName);
    // Answers whether the video names a file. Without a media handler, a named file
    // that is missing is looked for by its relative name beside the FBX file.
    bool ReadVideo(FbxVideo& video);
    // The same for an audio clip, whose names are its own properties.
    bool ReadAudio(FbxAudio& audio);
    // The properties only.
    bool ReadAudioLayer(FbxAudioLayer& layer);
    // A "Thumbnail" object record; false when its size is unknown.
    bool ReadThumbnail(FbxThumbnail& thumbnail);

    // ---- meshes (FbxFileReaderV7Mesh.cpp); the record's block is entered
    // False only when a strict read finds a corner naming no control point (code 4).
    bool ReadMesh(FbxMesh& mesh);
    // Each true: a missing record leaves its value.
    bool ReadMeshSmoothness(FbxMesh& mesh);
    bool ReadMeshVertices(FbxMesh& mesh);
    bool ReadMeshPolygonVertexIndex(FbxMesh& mesh);
    // False, with code 4, when an edge names no polygon vertex; that edge stays 0.
    bool ReadMeshEdges(FbxMesh& mesh);

    // ---- nodes (FbxFileReaderV7Nodes.cpp); the record's block is entered. Each true.
    bool ReadNode(FbxNode& node, const FbxCharString& subtype);
    bool ReadNodeShading(FbxNode& node);
    bool ReadNodeCulling(FbxNode& node);
    bool ReadNodeTargetRotations(FbxNode& node);

    // ---- node attributes (FbxFileReaderV7Attributes.cpp); the record's block is entered
    // The attribute of the class the subtype names, its kind's legacy fields and its
    // properties read; null for id 0 or when it cannot be made.
    FbxObject* ReadNodeAttribute(const FbxCharString& subtype, const FbxCharString& name, int64_t id,
                                 FbxObject* referenced);
    // The kinds' legacy fields; each true.
    bool ReadNullSize(FbxObject& attribute);
    bool ReadCamera(FbxObject& attribute);
    bool ReadCameraStereo(FbxObject& attribute);
    bool ReadMarker(FbxObject& attribute);
    // After its properties: the stereo camera's precomputed file, embedded in the
    // record, written out into the media folder; true.
    bool ReadCameraStereoPrecomp(FbxObject& attribute);
    // "CameraId" and the camera names ("CameraIndexName", class prefixes dropped); true.
    bool ReadCameraSwitcher(FbxCameraSwitcher& switcher);
    // The top-level "Switcher" block into the scene's own camera switcher, when it has one.
    void ReadCameraSwitcherSection(FbxScene& scene);
    // After the read: the animated index of the scene's switcher counts into the scene's
    // cameras, matched by name; values outside the names, or not finite, stay.
    void ResolveCameraSwitcherCameras(FbxScene& scene);

    // ---- objects by id
    // The first registration of an id, and of an object, wins.
    void RegisterObjectId(int64_t id, FbxObject* object);
    void UnregisterObjectId(FbxObject* object);
    // Null when the id is not registered.
    FbxObject* FindObjectById(int64_t id) const;
    // False when the object is not registered.
    bool FindObjectId(const FbxObject* object, int64_t& id) const;

    // ---- state a document read sets up
    void LoadReadOptions();
    bool IsReadOptionOn(ReadOption option) const;
    FbxObjectTemplateMap& GetTemplateMap() const;
    FbxFieldFile* GetFieldFile() const;
    FbxGlobalSettings* GetTemporaryGlobalSettings() const;
    bool IsStrict() const;
    bool IsStopped() const;
    // While set, reading objects does not advance the progress meter.
    void SetProgressSuppressed(bool suppressed);
    // What the section readers outside the class work on, for the file open now.
    FbxV7SectionContext SectionContext();

    // ---- deformers (the current record's block is entered)
    bool ReadSkin(FbxSkin& skin);
    bool ReadCluster(FbxCluster& cluster);
    bool ReadBlendShapeChannel(FbxBlendShapeChannel& channel);
    // The result of the property read.
    bool ReadBindingOperator(FbxBindingTableBase& table);
    // The legacy "Link" records of a geometry's block, each a cluster of the
    // geometry's first skin (made when it has none); true.
    bool ReadDeformerLinks(FbxGeometry& geometry);
    // On an open "Link" record; true.
    bool ReadLinkCluster(FbxCluster& cluster);

    // ---- geometry layers (FbxFileReaderV7Layers.cpp, its section readers in
    // FbxFileReaderV7Layers.h)
    // Every layer element of the geometry's block, kind by kind, then the "Layer"
    // records that place them; true.
    bool ReadGeometryLayers(FbxGeometryBase& geometry);

    // ---- shapes
    // A shape object's record; false when the shape is not to be kept.
    bool ReadShape(FbxShape& shape);
    bool ReadShapeVertices(FbxShape& shape);
    bool ReadShapeNormals(FbxShape& shape);
    // The legacy "Shape" records of a geometry's block, as one blend shape of one
    // channel per record; false when an object could not be made.
    bool ReadGeometryShapes(FbxGeometry& geometry);
    // On an open "Shape" record; true.
    bool ReadGeometryShape(FbxShape& shape, FbxGeometry& geometry);
    // After the read: every shape of the scene holds its base's points with its own
    // applied, legacy normals are recomputed and legacy shape animation moves to the
    // channels.
    void ComputeShapeNormals(FbxScene& scene);

    // ---- NURBS family; false when the object is not to be kept
    bool ReadNurbs(FbxNurbs& nurbs);
    bool ReadNurbsSurface(FbxNurbsSurface& surface);
    bool ReadNurbsCurve(FbxNurbsCurve& curve);
    bool ReadPatch(FbxPatch& patch);
    bool ReadLine(FbxLine& line);
    bool ReadBoundary(FbxBoundary& boundary);
    bool ReadTrimNurbsSurface(FbxTrimNurbsSurface& surface);
    // The next string value of the current record as a patch type.
    int32_t PatchTypeFromName();

    // ---- characters, poses and constraints (FbxFileReaderV7Rigging.cpp); the record's
    // block is entered
    // "Version", properties, the two lock switches and the link blocks, a named "LINK"
    // looked up in every group whatever block it stands in; true.
    bool ReadCharacter(FbxCharacter& character);
    // The current link block into the link of the id; nothing past 240.
    void ReadCharacterLinkProperties(FbxCharacter& character, int32_t id);
    // From 7.3 the pose's nodes and character, before that an embedded document read
    // into the pose's scene; false without "PoseScene" or when its block or the
    // embedded document cannot be read.
    bool ReadCharacterPose(FbxCharacterPose& pose);
    // The n-th "P" record of the current block: the flags and, for a three-double
    // vector, the value.
    void ReadPoseNodeProperty(const FbxPropertyRef& property, int32_t n);
    // A bind pose ignores "Local"; true.
    bool ReadPose(FbxPose& pose, bool bindPose);
    // False, reading nothing, when the import options leave constraints out.
    bool ReadConstraint(FbxConstraint& constraint);

    // ---- materials and textures
    // Null when the chosen class is no material.
    FbxSurfaceMaterial* ReadSurfaceMaterial(const FbxCharString& name, const FbxCharString& subtype,
                                            FbxObject* referenced);
    bool ReadFileTexture(FbxFileTexture& texture);
    void ReadLayeredTexture(FbxLayeredTexture& texture);
    // Changes no name: embedded media already reach their consumers when extracted.
    void FixTextureFileNames(FbxDocument* document);
    // Files before 7.2 keep layer alphas in the sub-textures.
    void FixLegacyLayeredTextures(FbxScene& scene);

    // ---- containers, selections, caches and collections (FbxFileReaderV7Extras.cpp)
    // With embedded data extracted, the container's template files go into the media
    // folder's templates folder, the path of its own into its template's
    // "containerTemplatePath": the result of the last extraction, true when none ran.
    bool ReadContainer(FbxContainer& container);
    // The index records appended in file order; true.
    bool ReadSelectionNode(FbxSelectionNode& node);
    // The members come from the connections; true.
    bool ReadSelectionSet(FbxSelectionSet& set);
    // A cache whose absolute file is missing takes the file of its relative name
    // beside the FBX file when there is one; true.
    bool ReadCache(FbxCache& cache);
    // "Version" and the properties: the result of the property read.
    bool ReadCollection(FbxObject& object);
    // After the read: each vertex-cache deformer's "ChannelType" from what its cache
    // says the channel holds.
    void SetVertexCacheChannelTypes(FbxScene& scene);

private:
    // The document read's table of passes and the passes of its own
    // (FbxFileReaderV7Document.cpp).
    struct DocumentPasses;

    FbxOwned<FbxFileReaderV7Private> mPrivate;
};

}  // namespace vuvuvu
