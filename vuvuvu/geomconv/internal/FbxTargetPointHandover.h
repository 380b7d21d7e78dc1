#pragma once
// Internal to the library: the points of the target shapes that a mesh about to
// be replaced leaves orphaned, moved into its copy's targets rather than copied.
//
// Replacing a mesh destroys its blend shapes and channels but not their targets.
// A target then held by nothing else is destroyed when its own turn in the scene
// pass comes, unless that turn came already (FbxOrphanOutlook): such a target
// keeps its points. The points of the targets that go are set aside before the
// mesh is copied (the copy's targets come out without points) and handed to the
// copy's targets at the same blend-shape, channel and target positions. Until
// the conversion commits, every array can go back to its old target: a
// conversion that fails or throws leaves the old mesh as it was.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu {

class FbxGeometry;
class FbxOrphanOutlook;
class FbxShape;

class FbxTargetPointHandover {
public:
    FbxTargetPointHandover() = default;
    ~FbxTargetPointHandover() { GiveBack(); }
    FbxTargetPointHandover(const FbxTargetPointHandover&) = delete;
    FbxTargetPointHandover& operator=(const FbxTargetPointHandover&) = delete;

    // Sets aside the points of every target of the old geometry's blend shapes
    // that the pass destroys once the geometry is replaced; none while the
    // manager destroys in bulk or when a target serves twice.
    void SetAside(FbxGeometry& old, const FbxOrphanOutlook& outlook);
    // Into the copy's targets. Where a target of the copy is missing or already
    // has points, everything goes back instead, and the copy's targets at the
    // old positions that have no points are given copies.
    void HandTo(FbxGeometry& copy);
    // The old geometry goes now: the copy keeps the points.
    void Commit() { mEntries.Clear(); }
    // Every array back to its old target.
    void GiveBack();

    // How many targets' points are set aside or handed over.
    int32_t Count() const { return mEntries.Count(); }

private:
    struct Entry {
        FbxShape* old = nullptr;
        // Where the points are while handed over; null while set aside here.
        FbxShape* holder = nullptr;
        int32_t blendShape = 0;
        int32_t channel = 0;
        int32_t target = 0;
        FbxDynArray<FbxVec4> points;
    };

    FbxOwningArray<Entry> mEntries;
};

}  // namespace vuvuvu
