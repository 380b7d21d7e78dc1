// A user's program against an installed library: it names no class of what the file
// holds, so every object the reader makes comes from the classes that the installed
// composition root registered before main.
//   installed_consumer <tarvik_example.fbx>   exits with 0, or prints each fault and exits with 1

#include <vuvuvu/vuvuvu.h>

#include <cstdio>

namespace {

int gFaults = 0;

void Expect(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "installed consumer: %s\n", what);
    ++gFaults;
}

void CheckEveryClassIsRegistered() {
    const vuvuvu::FbxClassTable& table = vuvuvu::FbxClassTable::Get();
    for (int32_t set = 0; set < table.RowSetCount(); ++set) {
        for (const vuvuvu::FbxClassRow& row : table.RowSetAt(set).rows) {
            const vuvuvu::FbxClassHandle found = vuvuvu::FbxObjectManager::FindClassByName(row.className);
            if (!found || found != *row.handle) {
                std::fprintf(stderr, "installed consumer: class %s not registered\n", row.className);
                ++gFaults;
            }
        }
    }
}

// The example: a capped cylinder of 288 polygons with two materials, skinned to three
// bones, and one animation stack.
void CheckExample(vuvuvu::FbxObjectManager* manager, vuvuvu::FbxScene* scene) {
    using namespace vuvuvu;
    Expect(scene->GetMaterialCount() == 2, "two materials");
    Expect(FbxCountSourcesOfClass(*scene, FbxAnimStack::ClassId) == 1, "one animation stack");
    FbxNode* body = scene->GetRootNode()->FindChildByName("Body");
    auto* mesh = body ? dynamic_cast<FbxMesh*>(body->GetNodeAttribute()) : nullptr;
    Expect(mesh != nullptr, "the mesh of the node Body");
    if (!mesh) return;
    Expect(mesh->CountPolygons() == 288, "288 polygons");
    Expect(mesh->DeformerCountOfType(FbxDeformer::eSkin) == 1, "one skin");
    auto* skin = static_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin));
    Expect(skin && skin->ClusterCount() == 3, "three clusters");

    FbxGeometryConversion conversion(manager);
    Expect(conversion.TriangulateScene(scene, true, false), "triangulated");
    mesh = dynamic_cast<FbxMesh*>(body->GetNodeAttribute());
    Expect(mesh && mesh->CountPolygons() > 288, "more polygons once triangulated");
    for (int32_t p = 0; mesh && p < mesh->CountPolygons(); ++p) {
        if (mesh->PolygonSize(p) != 3) {
            Expect(false, "triangles only");
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: installed_consumer <file.fbx>\n");
        return 2;
    }
    vuvuvu::FbxObjectManager* manager = vuvuvu::FbxObjectManager::Create();
    CheckEveryClassIsRegistered();
    auto* settings = vuvuvu::FbxIOSettings::Create(manager, "IOSRoot");
    vuvuvu::FbxScene* scene = vuvuvu::FbxScene::Create(manager, "");
    vuvuvu::FbxImporter* importer = vuvuvu::FbxImporter::Create(manager, "");
    const bool imported = importer->InitializeByName(argv[1], -1, settings) && importer->Import(scene, false);
    vuvuvu::FbxObject::Destroy(importer);
    Expect(imported, "the file imports");
    if (imported) CheckExample(manager, scene);
    manager->Destroy();
    return gFaults == 0 ? 0 : 1;
}
