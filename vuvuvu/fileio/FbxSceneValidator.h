#pragma once
// The scene checker every strict FBX read ends with. It looks over a scene a
// reader has just built for what would make later use of it go wrong: a cycle
// in the node hierarchy, layer elements that do not fit their geometry, skins
// and clusters with impossible settings or indexes, NURBS with bad orders,
// types or knot counts, index arrays of meshes, lines and shapes that point
// outside their geometry, badly ordered animation keys and out-of-range global
// settings. Every problem becomes a message: code 8 with its text in the
// status record, a copy in the message list. Some are repaired on the spot: a
// layer element is emptied, a skin destroyed, a shape emptied.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"

namespace vuvuvu {

class FbxCluster;
class FbxErrorState;
class FbxGeometry;
class FbxGeometryBase;
class FbxLayerChannelArray;
class FbxScene;

class FbxSceneValidator {
public:
    // The tests a flag word of Validate and CheckGeometry selects.
    enum Check : uint32_t {
        eCycles = 0x1,            // Validate only
        eEmptyAnimLayers = 0x2,   // brings in the global settings too
        eAnimCurveKeys = 0x4,     // brings in the global settings too
        ePolygonVertices = 0x8,   // the control-point indices of mesh polygons
        eLayerElements = 0xFFF0,  // any of these bits; with the polygon groups of meshes
        eSkins = 0x10000,
        eClusters = 0x20000,  // the clusters of the skins, only together with eSkins
        eShapes = 0x40000,
        eSelectionNodes = 0x80000,
        // What the readers ask for once the cycle test has passed.
        eReaderObjectChecks = eSkins | eClusters | eShapes | eSelectionNodes,
    };

    // Nothing is owned; each pointer may be null. A message list receives heap
    // copies (FbxCharString::NewCopy) that belong to its owner.
    FbxSceneValidator(FbxScene* document, FbxErrorState* status, FbxDynArray<FbxCharString*>* messages);
    FbxSceneValidator(const FbxSceneValidator&) = delete;
    FbxSceneValidator& operator=(const FbxSceneValidator&) = delete;

    // Sets the repair mode, which stays until the next call, and runs the
    // selected tests; true when none found a problem that remains.
    bool Validate(uint32_t flags, bool repair);
    // The mesh, NURBS-family and line tests of one geometry, named by its own
    // name, in the present repair mode. False for null.
    bool CheckGeometry(FbxGeometry* geometry, uint32_t flags);
    // Every material-element index of every geometry that has a node must lie
    // in -1 to that node's material count - 1: a reader cannot bound them while
    // geometries have no node yet. An element holding another index is emptied
    // whatever the repair mode. True when none did.
    bool CheckMaterialIndices();
    bool IsRepairOn() const { return mRepair; }

    // The item count a layer element of the mapping mode needs on the geometry:
    // its control points by control point; a mesh's corners, polygons or edges by
    // polygon vertex, polygon or edge (1 for other kinds); 1 for none and all
    // same; 0 for a null geometry or an unknown mode.
    static int32_t ExpectedElementCount(const FbxGeometryBase* geometry, FbxLayerMappingMode mappingMode);

private:
    // Which reference modes a kind of layer element accepts.
    enum class ReferenceRule : int32_t {
        eAny = 0,
        eDirectOnly = 1,
        eNotDirect = 2,
    };

    // --- The scene (FbxSceneValidator.cpp) ---
    bool CheckCycles();
    bool CheckObjects(uint32_t flags);
    bool CheckAnimation(uint32_t flags);
    bool CheckEmptyAnimLayers();
    bool CheckAnimCurves();
    bool CheckGlobalSettings();
    static int32_t InterpolationCode(int32_t flags);
    static int32_t TangentModeCode(int32_t flags);
    // The node's name, with " (n) references" when n > 1 nodes use the
    // geometry; the geometry's own name instead when it has one.
    static FbxCharString DisplayName(const FbxGeometry& geometry);

    // --- Geometry (FbxSceneValidatorGeometry.cpp); the name is the display name ---
    bool CheckMesh(uint32_t flags, FbxGeometry& geometry, const FbxCharString& name);
    bool CheckNurbsFamily(uint32_t flags, FbxGeometry& geometry, const FbxCharString& name);
    bool CheckLine(uint32_t flags, FbxGeometry& geometry, const FbxCharString& name);
    bool CheckLayersAndSkins(uint32_t flags, FbxGeometry& geometry, const FbxCharString& prefix);
    bool CheckCluster(const FbxCluster* cluster, const FbxCharString& prefix, int32_t controlPointCount);
    bool CheckLayerElements(FbxGeometryBase& geometry, const FbxCharString& prefix, int32_t materialCount);
    bool CheckLayerElement(FbxLayerChannel& element, int32_t expected, const char* kindName,
                           const FbxCharString& prefix, ReferenceRule rule);
    void EmptyLayerElement(FbxLayerChannel& element);
    bool CheckShapes();
    // The index lists of every selection node whose object is a mesh, or a node whose
    // attribute is one, against that mesh. Nothing is repaired.
    bool CheckSelectionNodes();
    bool CheckMappingMode(const FbxLayerChannel& element, const FbxCharString& prefix);
    bool CheckReferenceMode(const FbxLayerChannel& element, const FbxCharString& prefix);
    bool CheckSurfaceMode(int32_t mode, const FbxCharString& prefix);
    bool CheckNurbsType(int32_t type, const char* axis, const FbxCharString& prefix);
    static bool IndicesInRange(const int32_t* values, int32_t count, int32_t lowest, int32_t highest);
    static bool IsValidMappingMode(FbxLayerMappingMode mode);
    // The position of the first item of an int32 array outside lowest to
    // highest; -1 when there is none.
    static int32_t FirstIndexOutside(FbxLayerChannelArray& indices, int32_t lowest, int32_t highest);

    // --- Reporting the message ---
    void Report();
    void ReportToStatus();
    void ReportToList();

    FbxScene* mDocument;
    FbxErrorState* mStatus;
    FbxDynArray<FbxCharString*>* mMessages;
    FbxCharString mMessage;
    bool mRepair = false;
};

}  // namespace vuvuvu
