// The geometry tests of the scene validator: meshes, the NURBS family, lines,
// their layer elements, skins and clusters, shapes and material indices.

#include <cstdint>
#include <limits>

#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/geomconv/FbxNurbsDataTests.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLine.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/rigging/FbxSelectionNode.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

namespace {

// The highest valid codes of the settings under test; they compare as
// unsigned, so negative codes are out of range too.
constexpr uint32_t kHighestMappingMode = 5;
constexpr uint32_t kHighestReferenceMode = 2;
constexpr uint32_t kHighestSurfaceMode = 4;
constexpr uint32_t kHighestNurbsType = 2;
constexpr uint32_t kHighestSkinningMode = FbxSkin::eBlend;
constexpr uint32_t kHighestLinkMode = FbxCluster::eTotalOne;

// Upper limit for index tests that have no count to measure against, so that just the lower limit
// is checked.
constexpr int32_t kNoUpperBound = std::numeric_limits<int32_t>::max();

// Turns the two-sided range test into one comparison: a code of -1 becomes 4294967295 as unsigned
// and so lies above any of the limits, just like a code of 6 against a highest of 5.
bool Above(int32_t code, uint32_t highest) {
    return static_cast<uint32_t>(code) > highest;
}

// prefix + open + index + ")]: ", as "[LayerElementNormal(" gives "[LayerElementNormal(0)]: ".
FbxCharString Label(const FbxCharString& prefix, const char* open, int32_t index) {
    FbxCharString label = prefix + open;
    label.AppendInt(index);
    label += ")]: ";
    return label;
}

// The material count of the geometry's first node; 0 without a node.
int32_t FirstNodeMaterialCount(const FbxGeometry& geometry) {
    // A geometry shared by several nodes is measured by its first node alone, so the materials of
    // the other nodes play no part in the limit.
    const FbxNode* node = geometry.GetNode(0);
    return node ? node->MaterialCount() : 0;
}

// What a message names a geometry of this kind by.
const char* KindPrefix(const FbxGeometry& geometry) {
    // The text ends with an open parenthesis: callers append the name and then ") ", which gives
    // "Mesh(Cube) ". A kind outside this list still gets a usable name through the last return.
    if (dynamic_cast<const FbxMesh*>(&geometry)) return "Mesh(";
    if (dynamic_cast<const FbxNurbs*>(&geometry)) return "Nurbs(";
    if (dynamic_cast<const FbxNurbsSurface*>(&geometry)) return "NurbsSurface(";
    if (dynamic_cast<const FbxNurbsCurve*>(&geometry)) return "NurbsCurve(";
    if (dynamic_cast<const FbxPatch*>(&geometry)) return "Patch(";
    if (dynamic_cast<const FbxLine*>(&geometry)) return "Line(";
    return "Geometry(";
}

}  // namespace

// --- Codes and index arrays ---

bool FbxSceneValidator::IsValidMappingMode(FbxLayerMappingMode mode) {
    return !Above(static_cast<int32_t>(mode), kHighestMappingMode);
}

// An empty list or a null array passes, while a negative count with an array fails. Callers pass a
// count minus one as highest, so a count of 0 gives the range 0 to -1, which no value meets: any
// index into an empty geometry is then bad.
bool FbxSceneValidator::IndicesInRange(const int32_t* values, int32_t count, int32_t lowest,
                                       int32_t highest) {
    if (!values || count == 0) return true;
    if (count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (values[i] < lowest || values[i] > highest) return false;
    }
    return true;
}

// Reads the array through one locked buffer where it can get one, and item by item otherwise. The
// result is a position, not the bad value, so callers test it with "< 0" for a good array; an
// empty array counts as good.
int32_t FbxSceneValidator::FirstIndexOutside(FbxLayerChannelArray& indices, int32_t lowest, int32_t highest) {
    const int32_t count = indices.GetCount();
    if (count <= 0) return -1;
    void* buffer = indices.GetBuffer(FbxLayerChannelArray::eRead, FbxValueType::Integer);
    if (buffer) {
        const auto* values = static_cast<const int32_t*>(buffer);
        int32_t outside = -1;
        for (int32_t i = 0; i < count; ++i) {
            if (values[i] < lowest || values[i] > highest) {
                outside = i;
                break;
            }
        }
        // The loop breaks instead of returning so that each path through it comes here; returning
        // early would leave the read lock held on the element's array.
        indices.ReleaseBuffer(buffer, FbxValueType::Integer);
        return outside;
    }
    // No buffer while someone holds the array: item by item, skipping what
    // cannot be read.
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        // An item that GetAt fails to deliver keeps value at 0 and is skipped, so it is not taken
        // for a bad index.
        if (indices.GetAt(i, value) && (value < lowest || value > highest)) return i;
    }
    return -1;
}

// Like the other Check functions of this file, apart from CheckMaterialIndices, this returns true
// when there is a problem. That is the opposite sense to Validate and CheckGeometry, so a caller
// has to negate the combined result.
bool FbxSceneValidator::CheckMappingMode(const FbxLayerChannel& element, const FbxCharString& prefix) {
    if (IsValidMappingMode(element.GetMappingMode())) return false;
    mMessage = prefix + "Invalid mapping mode(";
    mMessage.AppendInt(static_cast<int32_t>(element.GetMappingMode()));
    mMessage += ")";
    Report();
    return true;
}

bool FbxSceneValidator::CheckReferenceMode(const FbxLayerChannel& element, const FbxCharString& prefix) {
    const auto mode = static_cast<int32_t>(element.GetReferenceMode());
    if (!Above(mode, kHighestReferenceMode)) return false;
    mMessage = prefix + "Invalid reference mode(";
    mMessage.AppendInt(mode);
    mMessage += ")";
    Report();
    return true;
}

bool FbxSceneValidator::CheckSurfaceMode(int32_t mode, const FbxCharString& prefix) {
    if (!Above(mode, kHighestSurfaceMode)) return false;
    mMessage = prefix + "Invalid surface mode(";
    mMessage.AppendInt(mode);
    mMessage += ")";
    Report();
    return true;
}

bool FbxSceneValidator::CheckNurbsType(int32_t type, const char* axis, const FbxCharString& prefix) {
    if (!Above(type, kHighestNurbsType)) return false;
    mMessage = prefix + "Invalid NURBS ";
    mMessage += axis;
    mMessage += " type (";
    mMessage.AppendInt(type);
    mMessage += ")";
    Report();
    return true;
}

// --- Layer elements ---

void FbxSceneValidator::EmptyLayerElement(FbxLayerChannel& element) {
    // The note is appended to whatever mMessage holds, so the caller must have written its message
    // before this call and must call Report after it, or the note ends up on the wrong text or is
    // lost.
    element.Clear();
    mMessage += " LayerElement has been emptied because of unexpected bad data.";
}

// Tests one element in order: mapping mode, reference mode, the rule of its kind, then either the
// direct count or the index values. Each failing branch just writes mMessage and falls through to
// the shared ending, which repairs and reports. The result is true when a problem stays in the
// scene.
bool FbxSceneValidator::CheckLayerElement(FbxLayerChannel& element, int32_t expected, const char* kindName,
                                          const FbxCharString& prefix, ReferenceRule rule) {
    CheckMappingMode(element, prefix);
    const FbxLayerMappingMode mapping = element.GetMappingMode();
    // An element mapped to nothing is not applied to any part of the geometry, so its reference
    // mode and arrays are left untested.
    if (mapping == FbxLayerMappingMode::eNone) return false;
    const bool perPolygonPart = mapping == FbxLayerMappingMode::eByPolygonVertex ||
                                mapping == FbxLayerMappingMode::eByPolygon ||
                                mapping == FbxLayerMappingMode::eByEdge;
    const bool referenceInvalid = CheckReferenceMode(element, prefix);
    const FbxLayerReferenceMode reference = element.GetReferenceMode();

    // The rule comes before the array tests, so a smoothing element with an index reference is
    // reported whatever its arrays hold. As a result, kinds marked eDirectOnly do not reach the
    // index test, and kinds marked eNotDirect do not reach the count test.
    if (rule == ReferenceRule::eDirectOnly && reference != FbxLayerReferenceMode::eDirect) {
        mMessage = prefix + "Reference mode is not eDirect.";
    } else if (rule == ReferenceRule::eNotDirect && reference == FbxLayerReferenceMode::eDirect) {
        mMessage = prefix + "Reference mode is not eIndexToDirect.";
    } else if (reference == FbxLayerReferenceMode::eDirect) {
        const int32_t count = element.GetDirectArray().GetCount();
        // Surplus items are harmless and an empty array is accepted as no data. With 24 polygon
        // corners expected, 20 normals are reported, while 0, 24 or 30 pass.
        if (count <= 0 || count >= expected) return false;
        mMessage = prefix + "Reference mode is eDirect but ";
        mMessage += kindName;
        mMessage += " number of elements in the DirectArray (";
        mMessage.AppendInt(count);
        mMessage += ") is less than expected (";
        mMessage.AppendInt(expected);
        mMessage += ").";
    } else {
        // The invalid mode has already been reported above, and without a known mode there is no
        // telling which array the indices refer to.
        if (referenceInvalid) return false;
        // Index to direct: -1 stands for no item under every mapping; plain
        // indices may be -1 only where an item can be missing.
        int32_t lowest = perPolygonPart ? -1 : 0;
        // Plain indices are measured against the expected count, but index-to-direct ones against
        // the direct array they point into. With 3 direct items the latter may run from -1 to 2,
        // however many corners the mesh has.
        int32_t bound = expected;
        if (reference == FbxLayerReferenceMode::eIndexToDirect) {
            lowest = -1;
            bound = element.GetDirectArray().GetCount();
        }
        // A bound of 0 means that the count is not known or there is nothing to count, so the
        // upper limit is dropped instead of failing each index. Material indices of a geometry
        // without a node pass here this way and are bounded later by CheckMaterialIndices.
        const int32_t highest = bound > 0 ? bound - 1 : kNoUpperBound;
        if (FirstIndexOutside(element.GetIndexArray(), lowest, highest) < 0) return false;
        mMessage = prefix + "Bad value in index array";
    }
    // Emptying comes before Report because it adds its note to the message being sent.
    if (mRepair) EmptyLayerElement(element);
    Report();
    // A repaired element no longer holds the bad data, so it is reported but does not count as a
    // remaining problem.
    return !mRepair;
}

// Runs CheckLayerElement over the elements of the kinds in the table below. It takes the base
// class so that shapes can be tested as well as full geometries. Polygon groups are not in the
// table, because CheckMesh tests them itself.
bool FbxSceneValidator::CheckLayerElements(FbxGeometryBase& geometry, const FbxCharString& prefix,
                                           int32_t materialCount) {
    struct ElementKind {
        int32_t kind;
        const char* label;
        const char* name;
        ReferenceRule rule;
    };
    // UV sets of every texture kind count as one kind here.
    static constexpr ElementKind kKinds[] = {
        {FbxLayerKind::eMaterial, "[LayerElementMaterial(", "material", ReferenceRule::eNotDirect},
        {FbxLayerKind::eNormal, "[LayerElementNormal(", "normals", ReferenceRule::eAny},
        {FbxLayerKind::eVertexColor, "[LayerElementVertexColor(", "vertex color", ReferenceRule::eAny},
        {FbxLayerKind::eUV, "[LayerElementUV(", "uv", ReferenceRule::eAny},
        {FbxLayerKind::eTangent, "[LayerElementTangent(", "tangent", ReferenceRule::eAny},
        {FbxLayerKind::eBinormal, "[LayerElementBinormal(", "binormal", ReferenceRule::eAny},
        {FbxLayerKind::eVisibility, "[LayerElementVisibility(", "visibility", ReferenceRule::eAny},
        {FbxLayerKind::eSmoothing, "[LayerElementSmoothing(", "smoothing", ReferenceRule::eDirectOnly},
        {FbxLayerKind::eVertexCrease, "[LayerElementVertexCrease(", "vertexcrease",
         ReferenceRule::eDirectOnly},
        {FbxLayerKind::eEdgeCrease, "[LayerElementEdgeCrease(", "edgecrease", ReferenceRule::eDirectOnly},
        {FbxLayerKind::eHole, "[LayerElementHole(", "hole", ReferenceRule::eDirectOnly},
    };
    bool found = false;
    for (const ElementKind& kind : kKinds) {
        const bool uv = kind.kind == FbxLayerKind::eUV;
        const int32_t count = uv ? geometry.UVChannelCount() : geometry.ChannelOfKindCount(kind.kind);
        for (int32_t i = 0; i < count; ++i) {
            FbxLayerChannel* element = uv ? geometry.UVChannelAt(i) : geometry.ChannelOfKindAt(kind.kind, i);
            if (!element) continue;
            // For materials this number serves as the index limit, not as an item count: with 4
            // materials, plain indices must stay below 4. The other kinds get the number of items
            // their own mapping mode calls for.
            const int32_t expected = kind.kind == FbxLayerKind::eMaterial
                                         ? materialCount
                                         : ExpectedElementCount(&geometry, element->GetMappingMode());
            if (CheckLayerElement(*element, expected, kind.name, Label(prefix, kind.label, i), kind.rule)) {
                found = true;
            }
        }
    }
    return found;
}

// Meant to run after nodes and geometries have been connected, since it takes its limit from the
// first node. Unlike its neighbours it returns true for a good scene, and also when there is no
// document.
bool FbxSceneValidator::CheckMaterialIndices() {
    if (!mDocument) return true;
    const FbxSourcesOfClass geometries(FbxGeometry::ClassId);
    bool clean = true;
    const int32_t geometryCount = geometries.Count(*mDocument);
    for (int32_t g = 0; g < geometryCount; ++g) {
        auto* geometry = dynamic_cast<FbxGeometry*>(geometries.At(*mDocument, g));
        // Without a node there are no materials to count against.
        if (!geometry || !geometry->GetNode(0)) continue;
        const int32_t materialCount = FirstNodeMaterialCount(*geometry);
        const int32_t elementCount = geometry->MaterialChannelCount();
        for (int32_t i = 0; i < elementCount; ++i) {
            FbxLayerChannel* element = geometry->MaterialChannelAt(i);
            // Here a material count of 0 is a real limit, unlike in CheckLayerElement: the highest
            // index becomes -1, so only "no material" passes. With 2 materials, the values -1, 0
            // and 1 pass and a 2 empties the element.
            if (!element || FirstIndexOutside(element->GetIndexArray(), -1, materialCount - 1) < 0) continue;
            const FbxCharString prefix = KindPrefix(*geometry) + DisplayName(*geometry) + ") ";
            mMessage = Label(prefix, "[LayerElementMaterial(", i) + "Bad value in index array";
            EmptyLayerElement(*element);
            Report();
            clean = false;
        }
    }
    return clean;
}

// --- Skins and clusters ---

bool FbxSceneValidator::CheckCluster(const FbxCluster* cluster, const FbxCharString& prefix,
                                     int32_t controlPointCount) {
    // An empty cluster slot is passed over and does not condemn the skin. For a real cluster the
    // tests below all run, so one cluster can give several messages.
    if (!cluster) return false;
    bool found = false;
    auto report = [&](const char* text) {
        mMessage = prefix + text;
        Report();
        found = true;
    };
    // "text(" + value + ")"
    auto reportCode = [&](const char* text, int32_t value) {
        mMessage = prefix + text;
        mMessage.AppendInt(value);
        mMessage += ")";
        Report();
        found = true;
    };
    const int32_t type = cluster->SubDeformerTypeCode();
    if (type != FbxSubDeformer::eCluster) reportCode("Unexpected deformer type (", type);
    const int32_t linkMode = cluster->GetLinkModeCode();
    if (Above(linkMode, kHighestLinkMode)) reportCode("Invalid LinkMode (", linkMode);
    // The link is the cluster's first source; anything but a node there is bad.
    const FbxObject* link = cluster->GetSourceObject(0);
    // A cluster without a link is accepted; only a link of the wrong class is reported.
    if (link && !dynamic_cast<const FbxNode*>(link)) report("Invalid Link object");
    // An associated node has a use in the additive link mode alone, so finding one with another
    // mode means that the two settings contradict each other.
    if (cluster->GetAssociatedNode() && linkMode != FbxCluster::eAdditive) {
        reportCode("AssociatedModel not expected for the current LinkMode (", linkMode);
    }
    const int32_t indexCount = cluster->GetControlPointIndexCount();
    // A negative count with an array present also fails the range test that follows, so such a
    // cluster gets both messages.
    if (indexCount < 0) report("Invalid size of internal arrays");
    // An index past the geometry's points would move memory that is not one.
    if (!IndicesInRange(cluster->GetControlPointIndexData(), indexCount, 0, controlPointCount - 1)) {
        report("Bad value in index array");
    }
    return found;
}

// The part shared by meshes, the NURBS family and lines. Layer elements are tested first and skins
// second, each under its own flag, and the prefix from the caller starts each message.
bool FbxSceneValidator::CheckLayersAndSkins(uint32_t flags, FbxGeometry& geometry,
                                            const FbxCharString& prefix) {
    bool found = false;
    if ((flags & eLayerElements) && CheckLayerElements(geometry, prefix, FirstNodeMaterialCount(geometry))) {
        found = true;
    }
    if ((flags & eSkins) == 0) return found;
    // Broken skins are collected here and destroyed after the loop, because removing one while
    // counting would shift the positions of the skins behind it and one would be missed.
    FbxDynArray<FbxSkin*> doomed;
    const int32_t controlPointCount = geometry.ControlPointCount();
    const int32_t skinCount = geometry.DeformerCountOfType(FbxDeformer::eSkin);
    for (int32_t i = 0; i < skinCount; ++i) {
        auto* skin = dynamic_cast<FbxSkin*>(geometry.DeformerOfType(i, FbxDeformer::eSkin));
        if (!skin) continue;
        // Only this skin's own problems send it away: a sound skin stays beside a broken one.
        bool bad = false;
        const int32_t mode = skin->GetSkinningMode();
        if (Above(mode, kHighestSkinningMode)) {
            mMessage = prefix + "[Skin(";
            mMessage.AppendInt(i);
            mMessage += ") Unknown Type (";
            mMessage.AppendInt(mode);
            mMessage += ")]: ";
            Report();
            bad = true;
        }
        // Clusters are reached through their skin, which is why this flag has no effect unless the
        // skin flag is set too.
        if (flags & eClusters) {
            const int32_t clusterCount = skin->ClusterCount();
            for (int32_t j = 0; j < clusterCount; ++j) {
                FbxCharString label = prefix + "[Skin(";
                label.AppendInt(i);
                label += ") Cluster(";
                label.AppendInt(j);
                label += ")]: ";
                // The loop goes on after a bad cluster so that each broken cluster of the skin is
                // named, not just the first.
                if (CheckCluster(skin->ClusterAt(j), label, controlPointCount)) bad = true;
            }
        }
        if (!bad) continue;
        // A bad skin counts as found even when repair is about to destroy it, whereas a repaired
        // layer element does not.
        found = true;
        if (mRepair) doomed.Append(skin);
    }
    for (FbxSkin* skin : doomed) FbxObject::Destroy(skin);
    return found;
}

// --- The kinds of geometry ---

bool FbxSceneValidator::CheckMesh(uint32_t flags, FbxGeometry& geometry, const FbxCharString& name) {
    // Another kind of geometry gives false, which here means no problem, so it passes through this
    // test untouched.
    auto* mesh = dynamic_cast<FbxMesh*>(&geometry);
    if (!mesh) return false;
    const FbxCharString prefix = "Mesh(" + name + ") ";
    mMessage.Clear();
    bool found = CheckLayersAndSkins(flags, *mesh, prefix);
    // With 8 control points, a corner may hold 0 to 7. Nothing is repaired here, so a bad index
    // makes the result true in either mode.
    if ((flags & ePolygonVertices) && !IndicesInRange(mesh->PolygonVertexData(), mesh->PolygonVertexCount(),
                                                      0, mesh->ControlPointCount() - 1)) {
        mMessage = prefix + "[PolygonVertices]: Bad value in index array";
        Report();
        found = true;
    }
    if (flags & eLayerElements) {
        const int32_t groupCount = mesh->PolygonGroupChannelCount();
        for (int32_t i = 0; i < groupCount; ++i) {
            FbxLayerChannel* groups = mesh->PolygonGroupChannelAt(i);
            // Groups are given per polygon, so the polygon count is used directly instead of
            // asking ExpectedElementCount for the mapping mode.
            if (groups &&
                CheckLayerElement(*groups, mesh->CountPolygons(), "polygongroup",
                                  Label(prefix, "[LayerElementPolygonGroup(", i), ReferenceRule::eAny)) {
                found = true;
            }
        }
    }
    return found;
}

bool FbxSceneValidator::CheckNurbsFamily(uint32_t flags, FbxGeometry& geometry, const FbxCharString& name) {
    // Each cast is tried only when the ones before it failed, so at most one of the four is set
    // and the branches below can rely on that.
    const auto* nurbs = dynamic_cast<const FbxNurbs*>(&geometry);
    const auto* surface = nurbs ? nullptr : dynamic_cast<const FbxNurbsSurface*>(&geometry);
    const auto* curve = nurbs || surface ? nullptr : dynamic_cast<const FbxNurbsCurve*>(&geometry);
    const bool patch = !nurbs && !surface && !curve && dynamic_cast<const FbxPatch*>(&geometry);
    if (!nurbs && !surface && !curve && !patch) return false;
    const FbxCharString prefix = KindPrefix(geometry) + name + ") ";
    mMessage.Clear();
    bool bad = CheckLayersAndSkins(flags, geometry, prefix);
    // Stays true for a patch, which gets the layer and skin tests but none for its surface
    // settings.
    bool consistent = true;
    if (nurbs || surface) {
        const FbxNurbsParameters& parameters = nurbs ? static_cast<const FbxNurbsParameters&>(*nurbs)
                                                     : static_cast<const FbxNurbsParameters&>(*surface);
        if (CheckSurfaceMode(parameters.GetDisplayMode(), prefix)) bad = true;
        if (CheckNurbsType(parameters.GetUType(), "U", prefix)) bad = true;
        if (CheckNurbsType(parameters.GetVType(), "V", prefix)) bad = true;
        // These tests look at the data as a whole and write no message of their own; a failure
        // shows up through the closing message below.
        consistent = nurbs ? FbxNurbsParametersConsistent(*nurbs, nurbs->ControlPointCount())
                           : FbxNurbsSurfaceDataTest(*surface);
    } else if (curve) {
        if (CheckNurbsType(curve->GetForm(), "", prefix)) bad = true;
        consistent = FbxNurbsCurveDataTest(*curve);
    }
    // The closing message follows any specific ones and is the only sign of inconsistent data. A
    // layer element that was repaired does not lead here, since it left bad unset.
    if (!bad && consistent) return false;
    mMessage = prefix + " contains unexpected data values";
    Report();
    return true;
}

bool FbxSceneValidator::CheckLine(uint32_t flags, FbxGeometry& geometry, const FbxCharString& name) {
    auto* line = dynamic_cast<FbxLine*>(&geometry);
    if (!line) return false;
    const FbxCharString prefix = "Line(" + name + ") ";
    mMessage.Clear();
    bool found = CheckLayersAndSkins(flags, *line, prefix);
    const int32_t pointCount = line->ControlPointCount();
    const int32_t indexCount = line->PointIndexCount();
    // One message is enough for a line, so the loop stops at the first bad index.
    for (int32_t position = 0; position < indexCount; ++position) {
        const int32_t point = line->PointIndexAt(position);
        if (point >= 0 && point < pointCount) continue;
        mMessage = prefix + "[PointIndex]: Bad value in index array";
        Report();
        found = true;
        break;
    }
    const int32_t endCount = line->EndPointCount();
    for (int32_t k = 0; k < endCount; ++k) {
        const int32_t end = line->EndPointAt(k);
        // End points are positions in the list of point indices, not control points. With 5 point
        // indices, an end may be 0 to 4 even when the line has 100 control points.
        if (end >= 0 && end < indexCount) continue;
        mMessage = prefix + "[EndPointIndex]: Bad value in index array";
        Report();
        found = true;
        break;
    }
    return found;
}

// --- Shapes ---

bool FbxSceneValidator::CheckShapes() {
    const FbxSourcesOfClass shapes(FbxShape::ClassId);
    bool found = false;
    const int32_t shapeCount = shapes.Count(*mDocument);
    for (int32_t i = 0; i < shapeCount; ++i) {
        auto* shape = dynamic_cast<FbxShape*>(shapes.At(*mDocument, i));
        if (!shape) continue;
        const FbxGeometry* base = shape->BaseGeometry();
        // A shape without a base geometry gets 0 here, so it can name no point at all and is
        // emptied if it holds any index.
        const int32_t baseCount = base ? base->ControlPointCount() : 0;
        const FbxCharString prefix = "Shape(" + shape->GetNameString() + ") ";
        mMessage.Clear();
        bool bad = false;
        if (shape->PointIndexCount() < 0) {
            mMessage = prefix + "Unexpected size of the ControlPointIndices array";
            Report();
            bad = true;
        }
        // A shape naming points its base does not have cannot be applied in any
        // mode, so it is emptied even when only reporting.
        if (bad || !IndicesInRange(shape->PointIndexData(), shape->PointIndexCount(), 0, baseCount - 1)) {
            // Indices and points go together, so that neither list is left with entries the other
            // lacks.
            shape->ResizePointIndices(0);
            shape->ResizeControlPoints(0);
            mMessage = prefix + "[EndPointIndex]: Bad value in index array";
            Report();
        }
        // Comes after the emptying, so elements mapped by control point are measured against the
        // points the shape has now. The material count of 0 leaves material indices without an
        // upper limit.
        if (CheckLayerElements(*shape, prefix, 0)) found = true;
    }
    return found;
}

// Needs a document, like CheckShapes. It finds the mesh behind each selection, directly or through
// a node, and compares the three index lists with it.
bool FbxSceneValidator::CheckSelectionNodes() {
    const FbxSourcesOfClass selectionNodes(FbxSelectionNode::ClassId);
    bool found = false;
    const int32_t nodeCount = selectionNodes.Count(*mDocument);
    for (int32_t i = 0; i < nodeCount; ++i) {
        auto* node = dynamic_cast<FbxSelectionNode*>(selectionNodes.At(*mDocument, i));
        if (!node) continue;
        const FbxDynArray<int32_t>& vertices = node->VertexIndices();
        const FbxDynArray<int32_t>& edges = node->EdgeIndices();
        const FbxDynArray<int32_t>& polygons = node->PolygonIndices();
        // Skips a selection of whole objects before any lookup, since it has no list to compare.
        if (vertices.IsEmpty() && edges.IsEmpty() && polygons.IsEmpty()) continue;
        const FbxCharString prefix = "SelectionNode(" + node->GetNameString() + ") ";
        mMessage.Clear();
        FbxObject* selected = node->GetSelectedObject();
        const FbxMesh* mesh = dynamic_cast<const FbxMesh*>(selected);
        if (const auto* model = dynamic_cast<const FbxNode*>(selected)) {
            // Readers settle a node's default attribute after validating; until then
            // a node with attributes stands for its first.
            const FbxNodeAttribute* attribute = model->GetNodeAttribute();
            if (!attribute && model->GetNodeAttributeCount() > 0)
                attribute = model->GetNodeAttributeByIndex(0);
            // Replaces the direct cast, which is null for a node. A null attribute or one of
            // another kind gives null again, and the selection is then skipped.
            mesh = dynamic_cast<const FbxMesh*>(attribute);
        }
        if (!mesh) continue;
        auto check = [&](const FbxDynArray<int32_t>& indices, int32_t count, const char* what) {
            // The three lists are tested independently, so one selection can give up to three
            // messages. On a mesh with 12 polygons, a polygon index of 12 is the first one out of
            // range.
            if (IndicesInRange(indices.Data(), indices.Count(), 0, count - 1)) return;
            mMessage = prefix + what + ": Bad value in index array";
            Report();
            found = true;
        };
        check(vertices, mesh->ControlPointCount(), "[VertexIndex]");
        // A mesh that has no edges gives a count of 0, so any edge index in the selection is then
        // reported.
        check(edges, mesh->EdgeCount(), "[EdgesIndex]");
        check(polygons, mesh->CountPolygons(), "[PolygoIndex]");
    }
    return found;
}

}  // namespace vuvuvu
