#include "converter/MaterialExtraction.h"

#include <vector>

#include "converter/ConsoleLines.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace tarvik {

namespace {

using vuvuvu::FbxObject;

// The one material of a mesh that geometry conversion separated by material: layer
// 0's material element maps all same to an index inside the node's materials; -1
// for any other mesh.
int32_t OwnMaterialIndex(const vuvuvu::FbxMesh& mesh, const vuvuvu::FbxNode& node) {
    const vuvuvu::FbxGeometryLayer* layer = mesh.LayerAt(0);
    vuvuvu::FbxLayerChannel* element = layer ? layer->GetMaterialChannel() : nullptr;
    if (!element || element->GetMappingMode() != vuvuvu::FbxLayerMappingMode::eAllSame) return -1;
    int32_t index = 0;
    if (element->GetReferenceMode() != vuvuvu::FbxLayerReferenceMode::eDirect &&
        !element->GetIndexArray().GetAt(0, index))
        return -1;
    return index >= 0 && index < node.MaterialCount() ? index : -1;
}

// Walks one material's properties depth first; true once a file texture is
// reached, with its file name (empty when it has none) in the entry.
bool FindMaterialTexture(const FbxObject& material, const vuvuvu::FbxFilterHandle& textures,
                         MeshEntry& entry) {
    const vuvuvu::FbxPropertyRef root = material.RootProperty();
    for (vuvuvu::FbxPropertyRef property = root.GetFirstDescendant(); property.IsValid();
         property = root.GetNextDescendant(property)) {
        entry.materialName = material.GetName();
        const int32_t count = property.CountSourcesByFilter(textures);
        for (int32_t t = 0; t < count; ++t) {
            const auto* texture = static_cast<const vuvuvu::FbxFileTexture*>(
                property.GetSourceByFilter(textures, t).GetOwner());
            if (!texture) continue;
            const vuvuvu::FbxCharString name = texture->FileNameText();
            entry.textureName.assign(name.IsEmpty() ? "" : name.Text());
            return true;
        }
    }
    return false;
}

}  // namespace

MeshEntry FindMeshTexture(const vuvuvu::FbxMesh& mesh, int32_t meshIndex) {
    MeshEntry entry;
    const std::string fallback = "Texture" + std::to_string(meshIndex) + ".dds";
    if (const vuvuvu::FbxNode* node = mesh.GetNode(0)) {
        const vuvuvu::FbxFilterHandle textures = vuvuvu::FbxObjectFilter::Combine(
            vuvuvu::FbxObjectFilter::ForClass(FbxObject::ClassId),
            vuvuvu::FbxObjectFilter::ForClass(vuvuvu::FbxFileTexture::ClassId));
        std::vector<const FbxObject*> materials;
        const int32_t own = OwnMaterialIndex(mesh, *node);
        if (own >= 0) {
            materials.push_back(node->MaterialAt(own));
        } else {
            for (int32_t m = 0; m < node->MaterialCount(); ++m) materials.push_back(node->MaterialAt(m));
        }
        for (const FbxObject* material : materials) {
            // The first file texture reached decides, even one without a file name.
            if (material && FindMaterialTexture(*material, textures, entry)) break;
        }
    }
    if (!entry.textureName.empty()) return entry;
    entry.textureName = fallback;
    PrintLine({"Not Found TextureFile. Replace to [", fallback, "]"});
    return entry;
}

std::string TextureFileName(std::string_view path) {
    // As the scene stores it, often written on Windows.
    const vuvuvu::FbxCharString stored = vuvuvu::FbxFilePath::FromStoredPath(std::string(path).c_str());
    std::string_view rest(stored.Text(), stored.Length());
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (rest.size() >= 2 && isLetter(rest[0]) && rest[1] == ':') {
        rest.remove_prefix(2);
    } else if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
        // "//server" is a root of its own; the file name starts after the next separator.
        const size_t next = rest.find('/', 2);
        rest.remove_prefix(next == std::string_view::npos ? rest.size() : next);
    }
    const size_t last = rest.rfind('/');
    return std::string(last == std::string_view::npos ? rest : rest.substr(last + 1));
}

void TrimTexturePaths(ConversionContext& context) {
    MaterialMap trimmed;
    for (const MaterialMap::Entry& material : context.materials)
        trimmed.InsertAbsent(material.first, TextureFileName(material.second));
    context.materials = std::move(trimmed);
    for (MeshEntry& mesh : context.meshes) mesh.textureName = TextureFileName(mesh.textureName);
}

}  // namespace tarvik
