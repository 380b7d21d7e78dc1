/*
 * Presents a character's control set as an object with properties: a few declared settings plus
 * generated references for links and effectors. BuildPropertyTable fills two lists of property
 * references, and the index accessors read from them. The tag on a generated property leads back
 * to its id, because list position and link id drift apart where CarriesLink leaves ids out.
 */
#include "vuvuvu/rigging/FbxControlSetPlug.h"

#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxControlSet.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

// The property's value is a position in this list, so the default 0 reads "Node" and reordering
// the items changes what a stored value means.
constexpr const char* kControlSetTypeItems[] = {"Node", "FK IK", "IK Only"};

// A reference property of the plug, tagged with the id it stands for.
FbxPropertyRef MakeTaggedReference(const FbxObject& plug, const char* name, int32_t id) {
    const FbxPropertyRef property =
        FbxPropertyRef::CreateDynamic(&plug, FbxObjectDataType, name, "", true, nullptr);
    // Link 5 and effector 5 both get tag 1005, so a tag identifies something only together with
    // the list its property came from.
    property.SetUserTag(FbxControlSetPlug::kTagBase + id);
    return property;
}

}  // namespace

constinit FbxClassHandle FbxControlSetPlug::ClassId;

FbxObject* FbxControlSetPlug::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxControlSetPlug>(manager, name, source);
}

FbxControlSetPlug* FbxControlSetPlug::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxControlSetPlug*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxControlSetPlug* FbxControlSetPlug::CreateIn(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxControlSetPlug*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

// Ids 69 and 88 pass, 70 and 87 do not. The range of link ids is not checked here; that is left to
// the caller.
bool FbxControlSetPlug::CarriesLink(int32_t linkId) {
    // Hips translation, props and game-mode parents (70 to 87), hand floor contacts.
    return !(linkId >= 70 && linkId <= 87) && linkId != 96 && linkId != 97;
}

void FbxControlSetPlug::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer declare(RootProperty(), firstInstance);
    mUseAxis = declare.Bool("UseAxis", true);
    mControlSetType = declare.Enum("ControlSetType", 0, kControlSetTypeItems);
    mCharacter = declare.Object("Character");
}

void FbxControlSetPlug::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    // Both lists are emptied first, so building the table again does not append a second set of
    // references.
    mLinkProperties.Resize(0);
    mEffectorProperties.Resize(0);
    for (FbxCharacterLinkId id = 0; id < kFbxCharacterLinkCount; ++id) {
        const char* nodeName = nullptr;
        if (!CarriesLink(id) || !FbxCharacter::LinkNodeName(id, nodeName)) continue;
        // Skipped ids leave no gap in the list, so past id 69 the position is smaller than the
        // link id.
        mLinkProperties.Append(MakeTaggedReference(*this, nodeName, id));
    }
    // No effector is skipped, so here position and id agree.
    for (int32_t id = 0; id < FbxCharacterControlSet::kEffectorCount; ++id)
        mEffectorProperties.Append(MakeTaggedReference(*this, FbxCharacterControlSet::EffectorName(id), id));
}

void FbxControlSetPlug::ListTypeFlags(FbxTextList& flags) const {
    FbxObject::ListTypeFlags(flags);
    flags.Add("ControlSetPlug", 0);
}

FbxPropertyRef FbxControlSetPlug::LinkPropertyAt(int32_t index) const {
    if (index < 0 || index >= mLinkProperties.Count()) return {};
    return mLinkProperties[index];
}

FbxPropertyRef FbxControlSetPlug::EffectorPropertyAt(int32_t index) const {
    if (index < 0 || index >= mEffectorProperties.Count()) return {};
    return mEffectorProperties[index];
}

}  // namespace vuvuvu
