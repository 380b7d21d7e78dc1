// The dispatch rows of the legacy Objects sections, FBX 6 then FBX 5, in the order
// they are tested. A null reader marks a row whose body reader is still to come.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyAttributeSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyBindingSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyCharacterSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyConstraintSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyGlobalSettings.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMediaSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyPoseSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionRows.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySelectionSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySurfaceSections.h"

namespace vuvuvu {

// Hands out the FBX 6 table and writes its length to rowCount. The caller gets a pointer to shared
// constant rows, which it neither owns nor may change.
const FbxV6ObjectRow* FbxV6ObjectRows(int32_t& rowCount) {
    using Scene = FbxLegacyRowScene;
    // A null second column takes whatever subtype the rows above it did not, so it must stay last
    // for its type. A "Geometry" record of subtype "Mesh" reaches FbxV6ReadMesh, while one with an
    // unlisted subtype falls through to FbxV6ReadGenericGeometry; with that row moved to the top
    // of its group, the eight specific geometry rows would never be reached. Deformer, Pose,
    // Constraint and Collection depend on the same order. SceneInfo and ControlSetPlug have no
    // such row, so their other subtypes match nothing.
    static constexpr FbxV6ObjectRow kRows[] = {
        {"PluginParameters", nullptr, Scene::eAny, &FbxV6ReadPluginParameters},
        {"SceneInfo", "UserData", Scene::eAny, &FbxV6ReadSceneInfo},
        {"Model", nullptr, Scene::eAny, &FbxV6ReadModel},
        {"NodeAttribute", nullptr, Scene::eAny, &FbxV6ReadNodeAttributeRecord},
        {"Geometry", "Mesh", Scene::eAny, &FbxV6ReadMesh},
        {"Geometry", "Subdiv", Scene::eAny, &FbxV6ReadSubDiv},
        {"Geometry", "Nurb", Scene::eAny, &FbxV6ReadNurbs},
        {"Geometry", "NurbsSurface", Scene::eAny, &FbxV6ReadNurbsSurface},
        {"Geometry", "Patch", Scene::eAny, &FbxV6ReadPatch},
        {"Geometry", "NurbsCurve", Scene::eAny, &FbxV6ReadNurbsCurve},
        {"Geometry", "TrimNurbsSurface", Scene::eAny, &FbxV6ReadTrimNurbsSurface},
        {"Geometry", "Boundary", Scene::eAny, &FbxV6ReadBoundary},
        {"Geometry", nullptr, Scene::eAny, &FbxV6ReadGenericGeometry},
        {"Material", nullptr, Scene::eAny, &FbxV6ReadMaterial},
        {"Texture", nullptr, Scene::eAny, &FbxV6ReadTexture},
        {"Thumbnail", nullptr, Scene::eAny, &FbxV6ReadThumbnail},
        {"Video", nullptr, Scene::eAny, &FbxV6ReadVideo},
        {"Deformer", "Skin", Scene::eRequired, &FbxV6ReadSkin},
        {"Deformer", "Cluster", Scene::eRequired, &FbxV6ReadCluster},
        {"Deformer", "VertexCacheDeformer", Scene::eRequired, &FbxV6ReadVertexCacheDeformer},
        {"Deformer", nullptr, Scene::eRequired, &FbxV6ReadGenericDeformer},
        {"Pose", "CharacterPose", Scene::eRequired, &FbxV6ReadCharacterPose},
        {"Pose", "BindPose", Scene::eRequired, &FbxV6ReadBindPose},
        {"Pose", "RestPose", Scene::eRequired, &FbxV6ReadRestPose},
        {"Pose", nullptr, Scene::eRequired, nullptr},  // other poses: nothing, by design
        {"Container", nullptr, Scene::eOrGeneric, &FbxV6ReadContainer},
        {"GenericNode", nullptr, Scene::eOrGeneric, &FbxV6ReadGenericNode},
        {"Constraint", "Character", Scene::eOrGeneric, &FbxV6ReadCharacter},
        {"Constraint", nullptr, Scene::eOrGeneric, &FbxV6ReadConstraint},
        {"ControlSetPlug", "ControlSetPlug", Scene::eOrGeneric, &FbxV6ReadControlSetPlug},
        {"Cache", nullptr, Scene::eOrGeneric, &FbxV6ReadCache},
        {"GlobalSettings", nullptr, Scene::eOrGeneric, &FbxV6ReadGlobalSettingsRecord},
        {"Implementation", nullptr, Scene::eAny, &FbxV6ReadImplementation},
        {"BindingTable", nullptr, Scene::eAny, &FbxV6ReadBindingTable},
        {"BindingOperator", nullptr, Scene::eAny, &FbxV6ReadBindingOperator},
        {"SelectionNode", nullptr, Scene::eAny, &FbxV6ReadSelectionNode},
        {"Collection", "SelectionSet", Scene::eAny, &FbxV6ReadSelectionSet},
        {"Collection", nullptr, Scene::eAny, &FbxV6ReadCollection},
        {"Document", nullptr, Scene::eAny, &FbxV6ReadDocument},
        {"LayeredTexture", nullptr, Scene::eAny, &FbxV6ReadLayeredTexture},
        {"ObjectMetaData", nullptr, Scene::eAny, &FbxV6ReadObjectMetaData},
        {"AnimationStack", nullptr, Scene::eAny, &FbxV6ReadAnimStack},
        {"AnimationLayer", nullptr, Scene::eAny, &FbxV6ReadAnimLayer},
    };
    // Taken from the array itself, so adding or removing a row needs no second edit. The
    // null-reader "Pose" row is counted too, and a caller must test the reader before calling it.
    rowCount = int32_t(sizeof(kRows) / sizeof(kRows[0]));
    // The array is static, so the pointer stays valid after the return and every call gives the
    // same one.
    return kRows;
}

// The FBX 5 counterpart, with the same contract: a pointer to shared static rows and their number
// in rowCount.
const FbxV5ObjectRow* FbxV5ObjectRows(int32_t& rowCount) {
    // These rows have no scene column, so a reader that needs a scene has to test for it itself,
    // as FbxV5ReadCharacterPose does with record.scene. Only Constraint has a row for its
    // remaining subtypes, and it must stay below "Character", or characters would be read as plain
    // constraints. A Deformer or Pose whose subtype is not listed matches no row.
    static constexpr FbxV5ObjectRow kRows[] = {
        {"SceneInfo", "UserData", &FbxV5ReadSceneInfo},
        {"Model", nullptr, &FbxV5ReadModel},
        {"Material", nullptr, &FbxV5ReadMaterial},
        {"Texture", nullptr, &FbxV5ReadTexture},
        {"Video", nullptr, &FbxV5ReadVideo},
        {"Deformer", "Skin", &FbxV5ReadSkin},
        {"Deformer", "Cluster", &FbxV5ReadCluster},
        {"Pose", "CharacterPose", &FbxV5ReadCharacterPose},
        {"Pose", "BindPose", &FbxV5ReadBindPose},
        {"Pose", "RestPose", &FbxV5ReadRestPose},
        {"GenericNode", nullptr, &FbxV5ReadGenericNode},
        {"Constraint", "Character", &FbxV5ReadCharacter},
        {"Constraint", nullptr, &FbxV5ReadConstraint},
        {"ControlSetPlug", "ControlSetPlug", &FbxV5ReadControlSetPlug},
    };
    // The table above gives 14.
    rowCount = int32_t(sizeof(kRows) / sizeof(kRows[0]));
    return kRows;
}

}  // namespace vuvuvu
