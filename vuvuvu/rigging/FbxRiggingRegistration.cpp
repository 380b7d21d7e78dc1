/*
 * Ties the rigging classes and a manager's library objects into the toolkit. FbxRegisterRigging
 * binds some class handles, installs the pivot editor, then hands over the static data built here:
 * a table of class rows and a set of manager steps. The steps work on one manager at a time:
 * MakeLibraries creates three libraries and gives them to the manager, and EndLibraries takes them
 * back from it and destroys them. The manager's three library pointers are the only link between
 * the two steps.
 */
#include "vuvuvu/rigging/internal/FbxRiggingRegistration.h"

#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxManagerSteps.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/rigging/FbxAudio.h"
#include "vuvuvu/rigging/FbxAudioLayer.h"
#include "vuvuvu/rigging/FbxCache.h"
#include "vuvuvu/rigging/FbxCallback.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxCharacterPose.h"
#include "vuvuvu/rigging/FbxCollectionExclusive.h"
#include "vuvuvu/rigging/FbxConstraintKinds.h"
#include "vuvuvu/rigging/FbxContainer.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/rigging/FbxDisplayLayer.h"
#include "vuvuvu/rigging/FbxEmbeddedFileCallback.h"
#include "vuvuvu/rigging/FbxEnvironment.h"
#include "vuvuvu/rigging/FbxLibrary.h"
#include "vuvuvu/rigging/FbxObjectMetaData.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/rigging/FbxSceneReference.h"
#include "vuvuvu/rigging/FbxSelectionNode.h"
#include "vuvuvu/rigging/FbxSelectionSet.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/rigging/internal/FbxPosePivotEditor.h"

namespace vuvuvu {
namespace {

// Each row's place in the library's class table; a parent's place comes first.
const FbxClassRow kRows[] = {
    {2, &FbxThumbnail::ClassId, "FbxThumbnail", &FbxObject::ClassId, FbxThumbnail::Allocate, "Thumbnail",
     nullptr, "Thumbnail::"},
    {5, &FbxPose::ClassId, "FbxPose", &FbxObject::ClassId, FbxPose::Allocate, "Pose", nullptr, "Pose::"},
    {6, &FbxControlSetPlug::ClassId, "FbxControlSetPlug", &FbxObject::ClassId, FbxControlSetPlug::Allocate,
     "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::"},
    {7, &FbxCharacterPose::ClassId, "FbxCharacterPose", &FbxObject::ClassId, FbxCharacterPose::Allocate,
     "Pose", "CharacterPose", "Pose::"},
    {9, &FbxCache::ClassId, "FbxCache", &FbxObject::ClassId, FbxCache::Allocate, "Cache", nullptr, "Cache::"},
    {12, &FbxEnvironment::ClassId, "FbxEnvironment", &FbxObject::ClassId, FbxEnvironment::Allocate,
     "KFbxEnvironment", nullptr, "KFbxEnvironment::"},
    {13, &FbxObjectMetaData::ClassId, "FbxObjectMetaData", &FbxObject::ClassId, FbxObjectMetaData::Allocate,
     "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::"},
    {15, &FbxCollectionExclusive::ClassId, "FbxCollectionExclusive", &FbxCollection::ClassId,
     FbxCollectionExclusive::Allocate, "CollectionExclusive", nullptr, "CollectionExclusive::"},
    {18, &FbxLibrary::ClassId, "FbxLibrary", &FbxDocument::ClassId, FbxLibrary::Allocate, nullptr, nullptr,
     nullptr},
    {19, &FbxContainer::ClassId, "FbxContainer", &FbxObject::ClassId, FbxContainer::Allocate, "Container",
     "Container", "Container::"},
    {20, &FbxContainerTemplate::ClassId, "FbxContainerTemplate", &FbxObject::ClassId,
     FbxContainerTemplate::Allocate, "Container", "ContainerTemplate", nullptr},
    {21, &FbxSceneReference::ClassId, "FbxSceneReference", &FbxObject::ClassId, FbxSceneReference::Allocate,
     "SceneReference", "SceneReference", "SceneReference::"},
    {22, &FbxSelectionSet::ClassId, "FbxSelectionSet", &FbxCollection::ClassId, FbxSelectionSet::Allocate,
     "Collection", "SelectionSet", "SelectionSet::"},
    {23, &FbxSelectionNode::ClassId, "FbxSelectionNode", &FbxObject::ClassId, FbxSelectionNode::Allocate,
     "SelectionNode", nullptr, "SelectionNode::"},
    {24, &FbxDisplayLayer::ClassId, "FbxDisplayLayer", &FbxCollectionExclusive::ClassId,
     FbxDisplayLayer::Allocate, "CollectionExclusive", "DisplayLayer", "DisplayLayer::"},
    {26, &FbxAudioLayer::ClassId, "FbxAudioLayer", &FbxCollection::ClassId, FbxAudioLayer::Allocate,
     "AudioLayer", nullptr, "AudioLayer::"},
    {27, &FbxAudio::ClassId, "FbxAudio", &FbxMediaClip::ClassId, FbxAudio::Allocate, "Audio", "Clip",
     "Audio::"},
    {38, &FbxCallback::ClassId, "FbxCallback", &FbxObject::ClassId, nullptr, nullptr, nullptr, nullptr},
    {39, &FbxEmbeddedFileCallback::ClassId, "FbxEmbeddedFileCallback", &FbxCallback::ClassId,
     FbxEmbeddedFileCallback::Allocate, nullptr, nullptr, nullptr},
    {44, &FbxConstraint::ClassId, "FbxConstraint", &FbxObject::ClassId, FbxConstraint::Allocate, "Constraint",
     "Constraint", "Constraint::"},
    {53, &FbxConstraintAim::ClassId, "FbxConstraintAim", &FbxConstraint::ClassId, FbxConstraintAim::Allocate,
     "Constraint", "Aim", nullptr},
    {54, &FbxConstraintParent::ClassId, "FbxConstraintParent", &FbxConstraint::ClassId,
     FbxConstraintParent::Allocate, "Constraint", "Parent-Child", nullptr},
    {55, &FbxConstraintPosition::ClassId, "FbxConstraintPosition", &FbxConstraint::ClassId,
     FbxConstraintPosition::Allocate, "Constraint", "Position From Positions", nullptr},
    {56, &FbxConstraintRotation::ClassId, "FbxConstraintRotation", &FbxConstraint::ClassId,
     FbxConstraintRotation::Allocate, "Constraint", "Rotation From Rotations", nullptr},
    {57, &FbxConstraintScale::ClassId, "FbxConstraintScale", &FbxConstraint::ClassId,
     FbxConstraintScale::Allocate, "Constraint", "Scale From Scales", nullptr},
    {58, &FbxCharacter::ClassId, "FbxCharacter", &FbxConstraint::ClassId, FbxCharacter::Allocate,
     "Constraint", "Character", nullptr},
    {59, &FbxConstraintSingleChainIK::ClassId, "FbxConstraintSingleChainIK", &FbxConstraint::ClassId,
     FbxConstraintSingleChainIK::Allocate, "Constraint", "Single Chain IK", nullptr},
    {60, &FbxConstraintCustom::ClassId, "FbxConstraintCustom", &FbxConstraint::ClassId,
     FbxConstraintCustom::Allocate, "Constraint", "Custom", nullptr},
};
// The rows hold the addresses of ClassId handles, their own and their parent's, not the values, so
// the table can exist before a handle is filled. Places are not row positions: the first two rows
// take places 2 and 5. FbxDisplayLayer at 24 names FbxCollectionExclusive at 15 as its parent,
// which keeps the parent-first rule.
const FbxClassRowSet kClasses = {"rigging", kRows, {}};

// Every manager holds the three libraries, the two inner ones inside the first; they
// go before the manager's documents, inner ones first.
void MakeLibraries(FbxObjectManager& manager) {
    // The root comes first, since the other two are created inside it and need its pointer.
    FbxLibrary* root = FbxLibrary::Create(&manager, "Fbx Libraries");
    FbxLibrary* system = FbxLibrary::CreateInContainer(root, "Fbx System Libraries");
    // The three spaces before the last word are part of the name, so a comparison by exact name
    // has to include them.
    FbxLibrary* user = FbxLibrary::CreateInContainer(root, "Fbx User   Libraries");
    // Each carries the system flag its "SystemLibrary" setting holds.
    const bool systemLibrary = true;
    for (FbxLibrary* library : {root, system, user}) {
        // A null library or one without document info is skipped and the loop goes on to the next,
        // so one gap does not keep the flag from the others.
        FbxDocumentInfo* info = library ? library->GetInfo() : nullptr;
        if (!info) continue;
        info->RootProperty()
            .FindChildByName("SystemLibrary", FbxNameMatch::eExact)
            .SetValueTyped(&systemLibrary, FbxValueType::Bool, true);
    }
    // This call is what lets EndLibraries find the libraries again through the manager's getters.
    // It also runs when the loop above skipped one.
    manager.SetLibraries(root, system, user);
}

// Undoes MakeLibraries for one manager. It works from local copies of the three pointers, so the
// manager's own can be cleared before the first library is destroyed.
void EndLibraries(FbxObjectManager& manager) {
    FbxLibrary* root = manager.GetRootLibrary();
    FbxLibrary* system = manager.GetSystemLibrary();
    FbxLibrary* user = manager.GetUserLibrary();
    // Cleared ahead of the loop, so that code running during a destruction does not get a library
    // from these getters that is already gone.
    manager.SetLibraries(nullptr, nullptr, nullptr);
    // The reverse of the creation order: user, system, then the root that contains both.
    for (FbxLibrary* library : {user, system, root}) {
        // The manager is asked about each pointer just before its use, so a library no longer
        // registered with it is left alone and not destroyed a second time.
        if (library && manager.IsRegistered(library)) FbxObject::Destroy(library);
    }
}

constexpr FbxManagerStep kStartUp[] = {
    {FbxStartUpPlace::kLibraries, "libraries", FbxManagerStepScope::eEveryManager, MakeLibraries},
};
constexpr FbxManagerStep kShutDown[] = {
    {FbxShutDownPlace::kLibraries, "libraries", FbxManagerStepScope::eEveryManager, EndLibraries},
};
// Both steps carry the every-manager scope, so a manager that gets libraries at start-up also has
// them ended at shut-down. Changing the scope of one step means changing the other.
constexpr FbxManagerStepSet kManagerSteps = {"rigging", kStartUp, kShutDown};

}  // namespace

// A class needs its row in kRows whether or not it is bound here: seven handles are bound, while
// the row set carries the classes with their names, parents and allocators.
void FbxRegisterRigging() {
    FbxUpper().thumbnail.Bind(FbxThumbnail::ClassId);
    FbxUpper().pose.Bind(FbxPose::ClassId);
    FbxUpper().controlSetPlug.Bind(FbxControlSetPlug::ClassId);
    FbxUpper().characterPose.Bind(FbxCharacterPose::ClassId);
    FbxUpper().cache.Bind(FbxCache::ClassId);
    FbxUpper().constraint.Bind(FbxConstraint::ClassId);
    FbxUpper().character.Bind(FbxCharacter::ClassId);
    FbxInstallPosePivotEditor();
    FbxClassTable::Get().AddRowSet(kClasses);
    FbxManagerSteps::Get().AddStepSet(kManagerSteps);
}

}  // namespace vuvuvu
