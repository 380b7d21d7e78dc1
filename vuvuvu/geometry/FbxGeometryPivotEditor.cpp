#include "vuvuvu/geometry/internal/FbxGeometryPivotEditor.h"

#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/internal/FbxNodePivotConversion.h"

namespace vuvuvu {
namespace {

FbxGeometry* AsGeometry(FbxObject* object) {
    return object && object->RuntimeClassInherits(FbxGeometry::ClassId) ? static_cast<FbxGeometry*>(object)
                                                                        : nullptr;
}

// A bind matrix holds the node's global transform; the node's frame moved by
// shift in its own coordinates puts the same points at matrix . T(shift).
FbxAffineMatrix Shifted(const FbxAffineMatrix& matrix, const FbxVec4& shift) {
    FbxAffineMatrix move;
    move.StoreTranslation(shift);
    return matrix.Multiply(move);
}

class GeometryPivotEditor final : public FbxPivotGeometryEditor {
public:
    void ResetPivot(FbxNodeAttribute& attribute) override {
        if (FbxGeometry* geometry = AsGeometry(&attribute)) geometry->SetPivot(FbxAffineMatrix());
    }

    void MovePoints(FbxNodeAttribute& attribute, const FbxAffineMatrix& change) override {
        FbxGeometry* geometry = AsGeometry(&attribute);
        if (!geometry) return;
        const FbxAffineMatrix pivot = geometry->GetPivot();
        geometry->SetPivot(change.Multiply(pivot));
        geometry->BakePivot();
        // The points hold the change now; the pivot must not apply it again.
        geometry->SetPivot(pivot);
    }

    bool MoveBindMatrices(FbxNode& node, const FbxVec4& shift) override {
        // Every cluster that binds to the node, whatever the node carries: a bone
        // whose link matrix stayed would pull its skin by the shift.
        const FbxFilterHandle clusters = FbxObjectFilter::ForClass(FbxCluster::ClassId);
        const FbxPropertyRef root = node.RootProperty();
        const int32_t linked = root.CountDestinationsMatching(clusters);
        for (int32_t i = 0; i < linked; ++i) {
            auto* cluster = static_cast<FbxCluster*>(root.GetDestinationMatching(clusters, i));
            if (cluster && cluster->GetLinkedNode() == &node)
                cluster->SetBindLinkMatrix(Shifted(cluster->GetBindLinkMatrix(), shift));
        }
        FbxGeometry* geometry = AsGeometry(node.GetGeometry());
        const int32_t skins = geometry ? geometry->DeformerCountOfType(FbxDeformer::eSkin) : 0;
        for (int32_t s = 0; s < skins; ++s) {
            auto* skin = static_cast<FbxSkin*>(geometry->DeformerOfType(s, FbxDeformer::eSkin));
            for (int32_t c = 0; skin && c < skin->ClusterCount(); ++c) {
                if (FbxCluster* cluster = skin->ClusterAt(c))
                    cluster->SetBindMeshMatrix(Shifted(cluster->GetBindMeshMatrix(), shift));
            }
        }
        return skins > 0;
    }
};

constinit GeometryPivotEditor gEditor;

}  // namespace

void FbxInstallGeometryPivotEditor() {
    FbxPivotGeometryEditor::Install(&gEditor);
}

}  // namespace vuvuvu
