#pragma once
// Internal to the library: the skin influences of a mesh about to be destroyed,
// moved into its copy's clusters rather than copied.
//
// Destroying a geometry destroys its skins and a skin its clusters, so once the
// old mesh goes nothing can see those clusters any more. Their influence arrays
// are set aside before the mesh is copied (the copy's clusters come out empty)
// and handed to the copy's clusters at the same skin and cluster positions.
// Until the conversion commits, every array can go back to its old cluster: a
// conversion that fails or throws leaves the old mesh as it was.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"

namespace vuvuvu {

class FbxCluster;
class FbxGeometry;

class FbxSkinInfluenceHandover {
public:
    FbxSkinInfluenceHandover() = default;
    ~FbxSkinInfluenceHandover() { GiveBack(); }
    FbxSkinInfluenceHandover(const FbxSkinInfluenceHandover&) = delete;
    FbxSkinInfluenceHandover& operator=(const FbxSkinInfluenceHandover&) = delete;

    // Sets aside the influences of every cluster that goes with the old
    // geometry; none while the manager destroys in bulk (nothing goes with the
    // geometry then) or when a cluster serves twice.
    void SetAside(FbxGeometry& old);
    // Into the copy's clusters. Where the copy's deformers do not match the old
    // ones, everything goes back and the copy's deformers are cloned again.
    void HandTo(FbxGeometry& copy);
    // The old geometry goes now: the copy keeps the influences.
    void Commit() { mEntries.Clear(); }
    // Every array back to its old cluster.
    void GiveBack();

    // How many clusters' influences are set aside or handed over.
    int32_t Count() const { return mEntries.Count(); }

private:
    struct Entry {
        FbxCluster* old = nullptr;
        // Where the arrays are while handed over; null while set aside here.
        FbxCluster* holder = nullptr;
        int32_t deformer = 0;
        int32_t cluster = 0;
        FbxDynArray<int32_t> indices;
        FbxDynArray<double> weights;
    };

    FbxGeometry* mOld = nullptr;
    FbxOwningArray<Entry> mEntries;
};

}  // namespace vuvuvu
