#pragma once
// A subdivision surface given by one mesh per level, from the base mesh
// (level 0) to the finest. The meshes are other scene objects, not owned.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxGeometry.h"

namespace vuvuvu {

class FbxMesh;

class FbxSubDiv : public FbxGeometry {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxSubDiv* Create(FbxObjectManager* manager, const char* name);

    using FbxGeometry::FbxGeometry;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    int32_t GetAttributeType() const override { return eSubDiv; }

    // Stores the level count and both settings and sizes the level meshes to
    // exactly count entries (new ones null, 0 frees them, a negative count
    // leaves them); base and finest become the first and last entries.
    void InitLevels(int32_t levelCount, int32_t firstSetting, int32_t secondSetting);
    // Level 0's mesh, when the levels have room for one; the base mesh is then
    // what level 0 holds.
    bool SetBaseMesh(FbxMesh* mesh);
    // The last level's mesh, when the levels have room for the level count; the
    // finest mesh is then what that level holds.
    bool SetFinestMesh(FbxMesh* mesh);

    FbxMesh* BaseMesh() const { return mBaseMesh; }
    FbxMesh* FinestMesh() const { return mFinestMesh; }
    int32_t LevelMeshCount() const { return mLevelMeshes.Count(); }
    // Null outside the levels.
    FbxMesh* LevelMeshAt(int32_t level) const;

    // The file's "CurrentLevel", "LevelCount" and "Smoothness".
    int32_t CurrentLevel() const { return mCurrentLevel; }
    void SetCurrentLevel(int32_t level) { mCurrentLevel = level; }
    int32_t LevelCount() const { return mLevelCount; }
    int32_t Smoothness() const { return mSmoothness; }
    void SetSmoothness(int32_t smoothness) { mSmoothness = smoothness; }
    // What InitLevels stored; their meaning is left to the consumers.
    int32_t FirstLevelSetting() const { return mFirstLevelSetting; }
    int32_t SecondLevelSetting() const { return mSecondLevelSetting; }

private:
    FbxDynArray<FbxMesh*> mLevelMeshes;
    FbxMesh* mBaseMesh = nullptr;
    FbxMesh* mFinestMesh = nullptr;
    int32_t mCurrentLevel = -1;
    int32_t mLevelCount = 0;
    int32_t mFirstLevelSetting = 0;
    int32_t mSecondLevelSetting = 3;
    int32_t mSmoothness = 3;
};

}  // namespace vuvuvu
