// Skins, clusters, blend-shape channels and binding tables of an FBX 7 file, and
// the legacy "Link" records a geometry block may hold. The connections between
// these objects come from the Connections section; only "Link" records make their
// own skin.

#include <algorithm>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/fileio/records/internal/FbxClusterBindMatrices.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyRecordReads.h"
#include "vuvuvu/fileio/records/internal/FbxReaderV7Records.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxBindingTableBase.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu {
namespace {

// Case is ignored, and a name that matches none of the three gives the default mode.
int32_t SkinningModeFromName(const FbxCharString& name) {
    if (name.CompareIgnoringCase("Linear") == 0) return FbxSkin::eLinear;
    if (name.CompareIgnoringCase("DualQuaternion") == 0) return FbxSkin::eDualQuaternion;
    if (name.CompareIgnoringCase("Blend") == 0) return FbxSkin::eBlend;
    return FbxSkin::eDefault;
}

}  // namespace

// Reads the properties and accuracy of every skin, then the skinning type of versions above 100,
// and the blend arrays only if that type is eBlend.
bool FbxFileReaderV7::ReadSkin(FbxSkin& skin) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    // A record without a version counts as 100 and so stops before the skinning type.
    const int32_t version = ReadStoredIntField(file, "Version", 100);
    ReadObjectProperties(skin);
    if (file.OpenReadField("Link_DeformAcuracy")) {
        skin.SetAccuracy(ReadStoredNumber(file));
        file.CloseReadField();
    }
    if (version <= 100) return true;
    // Set first, so that a newer record lacking "SkinningType" ends with the default mode and
    // returns below.
    skin.SetSkinningMode(FbxSkin::eDefault);
    if (file.OpenReadField("SkinningType")) {
        skin.SetSkinningMode(SkinningModeFromName(FbxCharString(file.ReadStringValue())));
        file.CloseReadField();
    }
    if (skin.GetSkinningMode() != FbxSkin::eBlend) return true;
    int32_t count = 0;
    if (file.OpenReadField("Indexes")) {
        count = file.ArrayValueCount();
        // The size is computed in 64 bits: 600,000,000 indices take 2,400,000,000 bytes, more than
        // a 32-bit int can hold. When the budget is refused, count drops to 0 and the arrays are
        // sized empty.
        if (!SpendBuilt(file, FbxBuiltForm::eInfluenceWeight, count,
                        int64_t(count) * int64_t(sizeof(int32_t))))
            count = 0;
        skin.ResizeBlendArrays(count);
        // A damaged array reads as none.
        if (count > 0 && file.ReadIntArrayInto(skin.BlendIndexData(), count) != count) {
            count = 0;
            skin.ResizeBlendArrays(0);
        }
        file.CloseReadField();
    }
    // Weights are read only for indices that were kept, and no more than count of them, since the
    // weight array was sized together with the indices.
    if (count > 0 && file.OpenReadField("BlendWeights")) {
        ReadDoubleArrayPrefix(file, skin.BlendWeightData(), count);
        file.CloseReadField();
    }
    return true;
}

// Unlike the skin, the version is read but does not steer anything: all clusters take the same
// path.
bool FbxFileReaderV7::ReadCluster(FbxCluster& cluster) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    ReadStoredIntField(file, "Version", 100);
    ReadObjectProperties(cluster);
    ReadClusterModeAndUserData(file, cluster);
    int32_t count = 0;
    if (file.OpenReadField("Indexes")) {
        count = file.ArrayValueCount();
        if (!SpendBuilt(file, FbxBuiltForm::eInfluenceWeight, count,
                        int64_t(count) * int64_t(sizeof(int32_t))))
            count = 0;
        // Not zeroed first: every index is decoded, or all are dropped, and every
        // weight is written below.
        cluster.ResizeInfluencesUnfilled(count);
        // All or nothing: a short decode would leave unfilled entries behind, so the cluster is
        // emptied and the weight step is skipped.
        if (count > 0 && file.ReadIntArrayInto(cluster.GetControlPointIndexData(), count) != count) {
            count = 0;
            cluster.ResizeInfluences(0);
        }
        file.CloseReadField();
    }
    if (count > 0) {
        // Weights the record lacks read as 0.
        double* weights = cluster.GetControlPointWeightData();
        if (file.OpenReadField("Weights")) {
            ReadDoubleArrayPrefix(file, weights, count);
            file.CloseReadField();
        } else {
            // The arrays were sized without filling, so a record with no "Weights" must have its
            // zeros written here.
            std::fill_n(weights, count, 0.0);
        }
    }
    FbxReadClusterBindMatrices(file, cluster, &ReadMatrixValue);
    return true;
}

// Each "Link" becomes one cluster, and all of them go into a single skin that is fetched or made
// on the first round. A geometry without links gets no skin from here.
bool FbxFileReaderV7::ReadDeformerLinks(FbxGeometry& geometry) {
    FbxFileReaderV7Private& state = *mPrivate;
    // With the link option off the records are passed over, and that counts as success.
    if (!state.options[eLink]) return true;
    FbxFieldFile& file = *state.fieldFile;
    FbxSkin* skin = nullptr;
    while (file.OpenReadField("Link")) {
        FbxCluster* cluster = FbxCluster::Create(state.manager, "");
        if (cluster) ReadLinkCluster(*cluster);
        if (!skin) {
            // A geometry that already has a skin takes the clusters into its first one.
            if (geometry.DeformerCountOfType(FbxDeformer::eSkin) > 0) {
                skin = static_cast<FbxSkin*>(geometry.DeformerOfType(0, FbxDeformer::eSkin));
            } else if ((skin = FbxSkin::Create(state.manager, ""))) {
                geometry.AttachDeformer(skin);
            }
        }
        if (skin && cluster) skin->AttachSourceObject(cluster);
        file.CloseReadField();
    }
    return true;
}

// Reads the older form, where indices and weights are plain values inside the record and not
// arrays. The link name stands ahead of the block, so it is kept even if there is no block.
bool FbxFileReaderV7::ReadLinkCluster(FbxCluster& cluster) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    cluster.SetLinkName(file.ReadStringValue());
    if (!file.EnterReadBlock()) return true;
    ReadClusterModeAndUserData(file, cluster);
    int32_t count = 0;
    if (file.OpenReadField("Indexes")) {
        // One plain value per index: the count is bounded by the record's own values.
        count = file.ValueCount();
        cluster.ResizeInfluences(count);
        int32_t* indices = cluster.GetControlPointIndexData();
        for (int32_t i = 0; i < count; ++i) indices[i] = ReadStoredInt32(file);
        file.CloseReadField();
    }
    if (file.OpenReadField("Weights")) {
        double* weights = cluster.GetControlPointWeightData();
        // The smaller count bounds both the reads and the writes. With 4 indices and 3 weights,
        // three are stored and the fourth keeps what ResizeInfluences left; without "Indexes" no
        // weight is stored.
        const int32_t stored = std::min(count, file.ValueCount());
        for (int32_t i = 0; i < stored; ++i) weights[i] = ReadStoredNumber(file);
        file.CloseReadField();
    }
    FbxReadLinkMeshMatrices(file, cluster, &ReadMatrixValue);
    FbxReadLinkAssociateAndParent(file, cluster, &ReadMatrixValue, FbxLinkModelName::eAsStored);
    file.LeaveReadBlock();
    return true;
}

// The full weights are kept only if all of them decode; a partial array is dropped by resizing to
// 0.
bool FbxFileReaderV7::ReadBlendShapeChannel(FbxBlendShapeChannel& channel) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    ReadStoredIntField(file, "Version", 100);
    ReadObjectProperties(channel);
    if (file.OpenReadField("FullWeights")) {
        const int32_t count = file.ArrayValueCount();
        channel.ResizeFullWeights(count);
        if (count > 0 && file.ReadDoubleArrayInto(channel.FullWeightData(), count) != count)
            channel.ResizeFullWeights(0);
        file.CloseReadField();
    }
    return true;
}

bool FbxFileReaderV7::ReadBindingOperator(FbxBindingTableBase& table) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    ReadStoredIntField(file, "Version", 100);
    // The result reports the properties alone. The table entries are read even if the properties
    // failed.
    const bool result = ReadObjectProperties(table);
    ReadBindingTableEntries(file, table);
    return result;
}

}  // namespace vuvuvu
