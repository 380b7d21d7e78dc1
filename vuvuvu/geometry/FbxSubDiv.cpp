/*
 * Keeps the level meshes of a subdivision surface together with two shortcuts, to the base and the
 * finest mesh. The shortcuts are read back from the level array after each change, so they follow
 * what it really holds. InitLevels should come before the mesh setters, as it makes the room they
 * write into.
 */
#include "vuvuvu/geometry/FbxSubDiv.h"

#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxSubDiv::ClassId;

FbxObject* FbxSubDiv::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxSubDiv>(manager, name, source);
}

FbxSubDiv* FbxSubDiv::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxSubDiv*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxSubDiv::BuildPropertyTable(const FbxObject* source) {
    FbxGeometry::BuildPropertyTable(source);
    mLevelMeshes.Free();
    mBaseMesh = nullptr;
    mFinestMesh = nullptr;
    mCurrentLevel = -1;
    mLevelCount = 0;
    mFirstLevelSetting = 0;
    mSecondLevelSetting = 3;
    mSmoothness = 3;
}

FbxMesh* FbxSubDiv::LevelMeshAt(int32_t level) const {
    if (level < 0 || level >= mLevelMeshes.Count()) return nullptr;
    return mLevelMeshes[level];
}

void FbxSubDiv::InitLevels(int32_t levelCount, int32_t firstSetting, int32_t secondSetting) {
    mLevelCount = levelCount;
    mFirstLevelSetting = firstSetting;
    mSecondLevelSetting = secondSetting;
    mLevelMeshes.Resize(levelCount);
    mBaseMesh = LevelMeshAt(0);
    // For 3 levels this reads entry 2; for 0 levels it asks for entry -1, which LevelMeshAt
    // answers with null.
    mFinestMesh = LevelMeshAt(levelCount - 1);
}

bool FbxSubDiv::SetBaseMesh(FbxMesh* mesh) {
    if (mLevelMeshes.Capacity() >= 1) {
        if (mLevelMeshes.IsEmpty()) mLevelMeshes.Resize(1, true);
        mLevelMeshes[0] = mesh;
    }
    mBaseMesh = LevelMeshAt(0);
    return true;
}

bool FbxSubDiv::SetFinestMesh(FbxMesh* mesh) {
    const int32_t last = mLevelCount - 1;
    if (last >= 0 && last < mLevelMeshes.Capacity()) {
        // Room can exceed the count, so the count is raised to the level count before the last
        // entry is written.
        if (mLevelMeshes.Count() < mLevelCount) mLevelMeshes.Resize(mLevelCount, true);
        mLevelMeshes[last] = mesh;
    }
    mFinestMesh = LevelMeshAt(last);
    return true;
}

}  // namespace vuvuvu
