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
//   settings a read left with another structure are built again. The pairs of
//   values to compare are found once, not walked again for every input.

#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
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
          mHanded(FbxIOSettings::Create(ProcessManager(), "IOSRoot")) {
        Pair();
    }

    // The settings with every value as built.
    FbxIOSettings* AsBuilt() {
        if (!SameShape() || !RestoreValues()) {
            FbxObject::Destroy(mHanded);
            mHanded = FbxIOSettings::Create(ProcessManager(), "IOSRoot");
            Pair();
        }
        return mHanded;
    }

private:
    struct Shape {
        int32_t entries = 0;
        int32_t idsHandedOut = 0;
        bool operator==(const Shape&) const = default;
    };
    static Shape ShapeOf(const FbxIOSettings& settings) {
        const FbxPropertyTable* table = settings.GetPropertyTable();
        return table ? Shape{table->GetEntryCount(), table->IdsHandedOut()} : Shape{};
    }

    // Walks both trees side by side once, keeping the pairs of values to compare;
    // no pairs when their shapes differ (never for settings just built).
    void Pair() {
        mPairs.clear();
        const FbxPropertyRef handedRoot = mHanded->RootProperty();
        const FbxPropertyRef builtRoot = mBuilt->RootProperty();
        FbxPropertyRef handed = handedRoot.GetFirstDescendant();
        FbxPropertyRef built = builtRoot.GetFirstDescendant();
        for (; handed.IsValid() && built.IsValid();
             handed = handedRoot.GetNextDescendant(handed), built = builtRoot.GetNextDescendant(built)) {
            if (std::strcmp(handed.GetNameText(), built.GetNameText()) != 0 ||
                handed.GetDataType() != built.GetDataType()) {
                mPairs.clear();
                break;
            }
            if (handed.GetValueType() != FbxValueType::Reference) mPairs.emplace_back(handed, built);
        }
        mShape = ShapeOf(*mHanded);
    }

    // A read that added or removed an option changes the table's entry count or
    // the ids it handed out; properties are never renamed or moved.
    bool SameShape() const { return !mPairs.empty() && ShapeOf(*mHanded) == mShape; }

    bool RestoreValues() const {
        for (const auto& [handed, built] : mPairs) {
            if (!handed.HasSameValue(built) && !handed.CopyValueFrom(built)) return false;
        }
        return true;
    }

    FbxIOSettings* mBuilt;
    FbxIOSettings* mHanded;
    std::vector<std::pair<FbxPropertyRef, FbxPropertyRef>> mPairs;
    Shape mShape;
};

}  // namespace vuvuvu::fuzz
