// The node relations of FBX 5 files of the early layout, which have no Connections
// section: models name their children, look-at and up-vector targets by name, and
// clusters their link nodes. Once every model is read the names become links.

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

// Each node of the table takes the node its entry names, found below the root; a
// name that finds nothing leaves the node without target.
void ResolveV5Targets(FbxNameTable& table, FbxNode* root, bool (FbxNode::*setTarget)(FbxObject*)) {
    for (int32_t i = 0; i < table.Count(); ++i) {
        const char* targetName = nullptr;
        auto* node = static_cast<FbxNode*>(table.ItemAt(i, &targetName));
        if (!node) continue;
        FbxNode* target = root ? root->FindChildByName(targetName, true) : nullptr;
        (node->*setTarget)(target);
    }
}

// The clusters of the first skin of the node's geometry take their link and associate
// nodes by name; names that find nothing change nothing.
void LinkV5Clusters(FbxNode* root, FbxNode& node) {
    auto* geometry = dynamic_cast<FbxGeometry*>(node.GetGeometry());
    if (!geometry || geometry->DeformerCountOfType(FbxDeformer::eSkin) == 0) return;
    auto* skin = dynamic_cast<FbxSkin*>(geometry->DeformerOfType(0, FbxDeformer::eSkin));
    for (int32_t i = 0; skin && i < skin->ClusterCount(); ++i) {
        FbxCluster* cluster = skin->ClusterAt(i);
        if (!cluster) continue;
        if (FbxNode* link = root->FindChildByName(cluster->GetLinkName().Text(), true))
            cluster->AttachLinkNode(link);
        const FbxCharString& associate = cluster->GetAssociateModelName();
        if (associate.IsEmpty()) continue;
        if (FbxNode* associated = root->FindChildByName(associate.Text(), true))
            cluster->SetAssociatedNode(associated);
    }
}

}  // namespace

FbxNode* FbxFileReaderV5::FindNodeByName(const char* name) {
    return static_cast<FbxNode*>(GetNodeTable().Find(name));
}

bool FbxFileReaderV5::ResolveNodeRelations(FbxNode* root) {
    FbxFieldFile* file = GetFieldFile();
    if (!file || !file->IsEarlyLayout()) return true;
    if (!BuildNodeHierarchy(root)) return false;
    const FbxIOSettings* settings = GetIOSettings();
    if (!settings || settings->GetBoolOption(kFbxImportLink, true)) ResolveClusterLinks(root, root);
    ResolveLookAtTargets(root);
    ResolveUpVectorTargets(root);
    return true;
}

bool FbxFileReaderV5::BuildNodeHierarchy(FbxNode* root) {
    const auto malformed = [this] {
        Status().SetCodeAndMessage(eFbxInvalidFile, "Malformed scene graph");
        return false;
    };
    if (!root) return malformed();
    // The table is kept sorted: a child two models name ends under the later one.
    FbxNameTable& nodes = GetNodeTable();
    for (int32_t i = 0; i < nodes.Count(); ++i) {
        auto* node = static_cast<FbxNode*>(nodes.ItemAt(i));
        if (!node) continue;
        for (int32_t c = 0; c < node->GetChildNameCount(); ++c) {
            FbxNode* child = FindNodeByName(node->GetChildName(c));
            if (!child) continue;
            // The scene graph refuses a node under itself or under its own descendant.
            if (child == node || !node->AddChild(child)) return malformed();
        }
    }
    for (int32_t i = 0; i < nodes.Count(); ++i) {
        auto* node = static_cast<FbxNode*>(nodes.ItemAt(i));
        if (node && node != root && !node->GetParent() && !root->AddChild(node)) return malformed();
    }
    if (root->GetChildCount() == 0) return malformed();
    return true;
}

bool FbxFileReaderV5::ResolveClusterLinks(FbxNode* root, FbxNode* node) {
    if (!root || !node) return true;
    // Depth first in child order, through a stack of its own: a file may chain its
    // models thousands deep.
    FbxDynArray<FbxNode*> pending;
    pending.Append(node);
    while (pending.Count() > 0) {
        FbxNode* current = pending[pending.Count() - 1];
        pending.Resize(pending.Count() - 1);
        LinkV5Clusters(root, *current);
        for (int32_t c = current->GetChildCount() - 1; c >= 0; --c) pending.Append(current->ChildAt(c));
    }
    return true;
}

bool FbxFileReaderV5::ResolveLookAtTargets(FbxNode* root) {
    ResolveV5Targets(mLookAtTable, root, &FbxNode::SetLookAtTarget);
    return true;
}

bool FbxFileReaderV5::ResolveUpVectorTargets(FbxNode* root) {
    ResolveV5Targets(mUpVectorTable, root, &FbxNode::SetUpVectorTarget);
    return true;
}

}  // namespace vuvuvu
