/*
 * Gives a scene its seven producer cameras and keeps the name of its default camera. The
 * constructor makes one camera and one node per row of a fixed view table, and the reset writes
 * that table's values into them. A slot stays null when there is no manager or a creation fails,
 * so the code tests a slot before using its camera. Changes to a camera go through the stored
 * pointers, but teardown starts from each camera, looks up the node attached to it and destroys
 * that node.
 */
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

namespace {

using Producer = FbxSceneCameraSettings::ProducerCamera;

struct ProducerView {
    const char* name;
    int32_t projection;
    double position[3];
    // Top and bottom sit on the Y axis and so use -Z here; a Y up vector would run along the line
    // from the camera to the origin.
    double up[3];
};

// By ProducerCamera.
const ProducerView kViews[FbxSceneCameraSettings::kProducerCameraCount] = {
    {"Producer Perspective", FbxCamera::ePerspective, {0.0, 75.0, 300.0}, {0.0, 1.0, 0.0}},
    {"Producer Front", FbxCamera::eOrthogonal, {0.0, 0.0, 10000.0}, {0.0, 1.0, 0.0}},
    {"Producer Back", FbxCamera::eOrthogonal, {0.0, 0.0, -10000.0}, {0.0, 1.0, 0.0}},
    {"Producer Left", FbxCamera::eOrthogonal, {-10000.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
    {"Producer Right", FbxCamera::eOrthogonal, {10000.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
    {"Producer Top", FbxCamera::eOrthogonal, {0.0, 10000.0, 0.0}, {0.0, 0.0, -1.0}},
    {"Producer Bottom", FbxCamera::eOrthogonal, {0.0, -10000.0, 0.0}, {0.0, 0.0, -1.0}},
};

// The order in which names are matched, cameras copied and destroyed.
const Producer kLookupOrder[] = {
    FbxSceneCameraSettings::ePerspective, FbxSceneCameraSettings::eTop,  FbxSceneCameraSettings::eBottom,
    FbxSceneCameraSettings::eFront,       FbxSceneCameraSettings::eBack, FbxSceneCameraSettings::eRight,
    FbxSceneCameraSettings::eLeft,
};

constexpr char kSwitcherName[] = "Camera Switcher";
constexpr int32_t kInvalidParameter = 3;
constexpr int32_t kUnknownError = 1;

bool IsEmpty(const char* text) {
    return !text || !*text;
}

// The producer camera of that exact name, -1 for none.
int32_t ProducerIndex(const char* name) {
    // Matched in the order the files list them, which is not the field order.
    const Producer order[] = {
        FbxSceneCameraSettings::ePerspective, FbxSceneCameraSettings::eTop,   FbxSceneCameraSettings::eFront,
        FbxSceneCameraSettings::eBack,        FbxSceneCameraSettings::eRight, FbxSceneCameraSettings::eLeft,
        FbxSceneCameraSettings::eBottom,
    };
    for (Producer which : order) {
        // The name must not be null, since strcmp reads it; both callers turn away null and empty
        // names first. The table names all differ, so the matching order cannot change the result:
        // "Producer Top" matches on the second compare and gives 5.
        if (std::strcmp(name, kViews[which].name) == 0) return which;
    }
    return -1;
}

// The attribute's first node, found by a walk of its root's own destinations: a
// filtered look-up would make a list, and the settings go with a scene that may
// have no memory left.
void DestroyNodeOf(FbxNodeAttribute* attribute) {
    if (!attribute) return;
    const FbxPropertyRef root = attribute->RootProperty();
    const int32_t count = root.CountDestinations();
    for (int32_t i = 0; i < count; ++i) {
        const FbxPropertyRef peer = root.GetDestination(i);
        // Only a destination with id 0 is taken as standing for its owner; any other one is passed
        // over.
        FbxObject* owner = peer.GetId() == 0 ? peer.GetOwner() : nullptr;
        if (owner && owner->IsA(FbxNode::ClassId)) {
            // The walk ends here because the count and the peer were read before the destroy and
            // can't be relied on after it.
            FbxObject::Destroy(owner, false);
            return;
        }
    }
}

}  // namespace

const char* FbxSceneCameraSettings::ProducerCameraName(ProducerCamera which) {
    // The count itself, 7, is out of range and gives null like a negative value does.
    return which >= 0 && which < kProducerCameraCount ? kViews[which].name : nullptr;
}

FbxSceneCameraSettings::FbxSceneCameraSettings(FbxDocument* scene) : mScene(scene), mDefaultCamera("") {
    // Without a manager this returns before the reset, so the default name stays as the
    // initializer left it.
    CreateProducerCameras();
}

FbxSceneCameraSettings::~FbxSceneCameraSettings() {
    // The cameras must still be alive at this point, as the teardown reads their connections to
    // find the nodes.
    DestroyCameras();
}

FbxCamera* FbxSceneCameraSettings::GetProducerCamera(ProducerCamera which) const {
    return which >= 0 && which < kProducerCameraCount ? mCameras[which] : nullptr;
}

void FbxSceneCameraSettings::CreateProducerCameras() {
    FbxObjectManager* manager = mScene ? mScene->GetManager() : nullptr;
    if (!manager) return;
    for (int32_t which = 0; which < kProducerCameraCount; ++which) {
        FbxCamera* camera = FbxCamera::Create(manager, "");
        FbxNode* node = FbxNode::Create(manager, kViews[which].name);
        if (!camera || !node) {
            // A half-made pair is dropped whole: the slot stays null and the loop goes on with the
            // next camera.
            if (camera) FbxObject::Destroy(camera);
            if (node) FbxObject::Destroy(node);
            continue;
        }
        node->SetNodeAttribute(camera);
        // Stored only after the node has the camera, because DestroyCameras can reach a camera
        // only through its node.
        mCameras[which] = camera;
    }
    InitProducerCameras();
}

void FbxSceneCameraSettings::InitProducerCameras() {
    mDefaultCamera = FbxCharString(kViews[ePerspective].name);
    mViewingMode = 0;
    for (int32_t which = 0; which < kProducerCameraCount; ++which) {
        FbxCamera* camera = mCameras[which];
        if (!camera) continue;
        const ProducerView& view = kViews[which];
        // Comes before the writes below, so that they have the last word over whatever the reset
        // sets.
        camera->Reset();
        const double fieldOfView = 40.0;
        FbxStoreDouble(camera->FieldOfView, fieldOfView);
        // Derived from the same angle as the field of view, so the two values agree; change them
        // together.
        FbxStoreDouble(camera->FocalLength, camera->ComputeFocalLength(fieldOfView));
        FbxStoreDouble(camera->NearPlane, 0.1);
        FbxStoreDouble(camera->FarPlane, 10000.0);
        FbxStoreInt(camera->ProjectionType, view.projection);
        FbxStoreVector(camera->UpVector, view.up[0], view.up[1], view.up[2]);
        FbxStoreVector(camera->Position, view.position[0], view.position[1], view.position[2]);
        // The view position is kept twice, in the camera and in its node's translation: the front
        // view writes 0, 0, 10000 to both. The node is also hidden by both its visibility and its
        // Show property.
        if (FbxNode* node = camera->GetNode(0)) {
            node->SetVisible(false);
            FbxStoreBool(node->Show, false);
            FbxStoreVector(node->LclTranslation, view.position[0], view.position[1], view.position[2]);
        }
    }
}

void FbxSceneCameraSettings::Copy(const FbxSceneCameraSettings& other) {
    if (&other == this) return;
    mDefaultCamera = other.mDefaultCamera;
    mViewingMode = other.mViewingMode;
    for (Producer which : kLookupOrder) {
        // Needs a camera on both sides; where either slot is null, this scene's slot is left as it
        // was, while the name and mode above are copied regardless.
        if (mCameras[which] && other.mCameras[which]) mCameras[which]->CopyFrom(*other.mCameras[which]);
    }
}

bool FbxSceneCameraSettings::SetProducerCamera(const char* name, const FbxCamera* camera,
                                               bool withConnections) {
    if (IsEmpty(name) || !camera) return false;
    const int32_t which = ProducerIndex(name);
    if (which < 0 || !mCameras[which]) return false;
    FbxCamera* producer = mCameras[which];
    producer->CopyFrom(*camera);
    if (!withConnections) return true;
    const FbxNode* node = camera->GetNode(0);
    FbxNode* producerNode = producer->GetNode(0);
    // Still a success, as the camera values were copied above; there is just no pair of nodes to
    // join.
    if (!node || !producerNode) return true;
    // Counted again each time: a source that joins the producer node may leave
    // the camera's node.
    for (int32_t i = 0; i < node->GetSourceObjectCount();) {
        FbxObject* source = node->GetSourceObject(i);
        const int32_t before = node->GetSourceObjectCount();
        // The given camera is left out, because the producer node already has its own camera,
        // which received the values.
        if (source != camera) producerNode->AttachSourceObject(source);
        // Steps on only if the list did not shrink. With sources A, camera, B, if A leaves, the
        // count falls from 3 to 2 and i stays 0, where the camera now stands; the camera is not
        // attached, so i becomes 1 and B is reached.
        if (node->GetSourceObjectCount() == before) ++i;
    }
    return true;
}

bool FbxSceneCameraSettings::SetDefaultCamera(const char* name, FbxErrorState* status) {
    if (status) status->Clear();
    if (IsEmpty(name)) {
        if (status) status->SetCodeDefault(kInvalidParameter);
        return false;
    }
    bool accepted = ProducerIndex(name) >= 0 || std::strcmp(name, kSwitcherName) == 0;
    // The scene's members are searched only when none of the fixed names matched, and not at all
    // without a scene.
    for (int32_t i = 0; !accepted && mScene && i < mScene->GetMemberCount(); ++i) {
        const FbxObject* member = mScene->GetMember(i);
        accepted = member && member->GetClassHandle().Inherits(FbxNode::ClassId) &&
                   std::strcmp(member->GetName(), name) == 0;
    }
    if (!accepted) {
        // An unmatched name reports code 1 and an empty one code 3; in both cases the former
        // default name is kept.
        if (status) status->SetCodeAndMessage(kUnknownError, "Unable to find specified camera");
        return false;
    }
    mDefaultCamera = FbxCharString(name);
    return true;
}

void FbxSceneCameraSettings::SetCameraSwitcher(FbxCameraSwitcher* switcher) {
    // Setting the same switcher again must not destroy its node, hence the comparison.
    if (mCameraSwitcher && mCameraSwitcher != switcher) DestroyNodeOf(mCameraSwitcher);
    mCameraSwitcher = switcher;
}

void FbxSceneCameraSettings::DestroyCameras() {
    for (Producer which : kLookupOrder) {
        DestroyNodeOf(mCameras[which]);
        // Cleared so that a second call finds nothing to destroy; DestroyNodeOf ignores null.
        mCameras[which] = nullptr;
    }
    DestroyNodeOf(mCameraSwitcher);
    mCameraSwitcher = nullptr;
}

}  // namespace vuvuvu
