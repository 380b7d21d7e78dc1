/*
 * Gives access to the properties of a scene reference: DeclareProperties fills the private
 * references, and the getters hand them out. A getter returns the property and not its value, so a
 * caller reads the value through what it gets back.
 */
#pragma once
// A reference to another scene file: its path, namespace and node, its depth, and
// its load, lock and proxy state.

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxSceneReference : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxSceneReference* Create(FbxObjectManager* manager, const char* name);

    // Sets up the base only. The property references stay default-constructed until
    // DeclareProperties runs, so a getter called before that does not give a declared property.
    FbxSceneReference(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;

    // This and the getters below return a reference to the member, which must not be kept beyond
    // the life of the object.
    const FbxPropertyRef& ReferenceFilePath() const { return mFilePath; }
    const FbxPropertyRef& ReferenceNameSpace() const { return mNameSpace; }
    const FbxPropertyRef& ReferenceNodeName() const { return mNodeName; }
    const FbxPropertyRef& ReferenceDepth() const { return mDepth; }
    const FbxPropertyRef& IsLoaded() const { return mIsLoaded; }
    const FbxPropertyRef& IsLocked() const { return mIsLocked; }
    const FbxPropertyRef& IsOriginalProxy() const { return mIsOriginalProxy; }
    const FbxPropertyRef& IsActiveProxy() const { return mIsActiveProxy; }
    const FbxPropertyRef& ProxyManagerName() const { return mProxyManagerName; }
    const FbxPropertyRef& ProxyTag() const { return mProxyTag; }

private:
    FbxPropertyRef mFilePath;
    FbxPropertyRef mNameSpace;
    FbxPropertyRef mNodeName;
    FbxPropertyRef mDepth;
    FbxPropertyRef mIsLoaded;
    FbxPropertyRef mIsLocked;
    FbxPropertyRef mIsOriginalProxy;
    FbxPropertyRef mIsActiveProxy;
    FbxPropertyRef mProxyManagerName;
    FbxPropertyRef mProxyTag;
};

}  // namespace vuvuvu
