#pragma once
// A display layer: an exclusive collection (an object sits on one layer at most)
// with a colour and show, freeze and level-of-detail-box switches.

#include "vuvuvu/rigging/FbxCollectionExclusive.h"

namespace vuvuvu {

class FbxDisplayLayer : public FbxCollectionExclusive {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxDisplayLayer* Create(FbxObjectManager* manager, const char* name);
    // Made in the container's manager inside the container; null without either.
    static FbxDisplayLayer* CreateInContainer(FbxObject* container, const char* name);

    FbxDisplayLayer(FbxObjectManager* manager, const char* name) : FbxCollectionExclusive(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;

    const FbxPropertyRef& Color() const { return mColor; }
    const FbxPropertyRef& Show() const { return mShow; }
    const FbxPropertyRef& Freeze() const { return mFreeze; }
    const FbxPropertyRef& LODBox() const { return mLODBox; }

private:
    FbxPropertyRef mColor;
    FbxPropertyRef mShow;
    FbxPropertyRef mFreeze;
    FbxPropertyRef mLODBox;
};

}  // namespace vuvuvu
