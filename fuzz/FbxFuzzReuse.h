// What the whole-file fuzz targets keep from one input to the next, so that an input
// costs its own read and little else. Nothing kept may let one input change what
// the next one sees:
// - One manager for the process keeps the process-wide tables up between the
//   inputs' own managers.
// - A scene in it keeps an instance of every class a new scene makes (the scene,
//   its producer cameras, global settings, document info), so their class
//   templates are declared once instead of once per input. Readers never write a
//   class template; the instances they make take its values as a new process would.
// - The import settings are built once and handed out with every value as built:
//   settings a read left with another structure are built again.

#pragma once

#include <cstring>

#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::fuzz {

inline FbxObjectManager* ProcessManager() {
    static FbxObjectManager* const manager = [] {
        FbxObjectManager* made = FbxObjectManager::Create();
        FbxScene::Create(made, "class templates");
        return made;
    }();
    return manager;
}

class ReusedSettings {
public:
    ReusedSettings()
        : mBuilt(FbxIOSettings::Create(ProcessManager(), "IOSRoot")),
          mHanded(FbxIOSettings::Create(ProcessManager(), "IOSRoot")) {}

    // The settings with every value as built.
    FbxIOSettings* AsBuilt() {
        if (!RestoreValues()) {
            FbxObject::Destroy(mHanded);
            mHanded = FbxIOSettings::Create(ProcessManager(), "IOSRoot");
        }
        return mHanded;
    }

private:
    // Walks both trees side by side: false when their shapes differ.
    bool RestoreValues() const {
        const FbxPropertyRef handedRoot = mHanded->RootProperty();
        const FbxPropertyRef builtRoot = mBuilt->RootProperty();
        FbxPropertyRef handed = handedRoot.GetFirstDescendant();
        FbxPropertyRef built = builtRoot.GetFirstDescendant();
        for (; handed.IsValid() && built.IsValid();
             handed = handedRoot.GetNextDescendant(handed), built = builtRoot.GetNextDescendant(built)) {
            if (std::strcmp(handed.GetNameText(), built.GetNameText()) != 0 ||
                handed.GetDataType() != built.GetDataType())
                return false;
            if (handed.GetValueType() == FbxValueType::Reference || handed.HasSameValue(built)) continue;
            if (!handed.CopyValueFrom(built)) return false;
        }
        return !handed.IsValid() && !built.IsValid();
    }

    FbxIOSettings* mBuilt;
    FbxIOSettings* mHanded;
};

}  // namespace vuvuvu::fuzz
