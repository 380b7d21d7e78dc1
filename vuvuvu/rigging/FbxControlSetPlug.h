#pragma once
// A control set as a scene object of its own: its settings as properties, each FK
// link as a reference property named after the body part (the first node connected
// is the link's node) and each effector as one named after the effector (node
// sources in order: the effector's node, then auxiliary effectors 1, 2 ...).
// Connecting a plug to a character fills the character's control set from it.
//
// The plug carries no hips translation, props, game-mode parents or hand floor
// contacts: those link ids have no property here.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxControlSetPlug : public FbxObject {
public:
    // User tags of the link and effector properties: this plus the id.
    static constexpr int32_t kTagBase = 1000;

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxControlSetPlug* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager; else a source of it.
    static FbxControlSetPlug* CreateIn(FbxObject* container, const char* name);

    FbxControlSetPlug(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // The declared properties, then one per link and one per effector.
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;

    const FbxPropertyRef& UseAxis() const { return mUseAxis; }
    const FbxPropertyRef& ControlSetType() const { return mControlSetType; }
    const FbxPropertyRef& Character() const { return mCharacter; }

    // In link-id order; tagged kTagBase + link id.
    int32_t LinkPropertyCount() const { return mLinkProperties.Count(); }
    FbxPropertyRef LinkPropertyAt(int32_t index) const;
    // In effector-id order; tagged kTagBase + effector id.
    int32_t EffectorPropertyCount() const { return mEffectorProperties.Count(); }
    FbxPropertyRef EffectorPropertyAt(int32_t index) const;

    // Whether a link id has a property on a plug.
    static bool CarriesLink(int32_t linkId);

private:
    FbxPropertyRef mUseAxis;
    FbxPropertyRef mControlSetType;
    FbxPropertyRef mCharacter;
    FbxDynArray<FbxPropertyRef> mLinkProperties;
    FbxDynArray<FbxPropertyRef> mEffectorProperties;
};

}  // namespace vuvuvu
