// A user's program against an installed library: it names no class of what the file
// holds, so every object the reader makes comes from the classes that the installed
// composition root registered before main. It also reads FBX 7.4 and 7.5 files itself
// with the field file, and writes and reads back a section password under its own
// scrambling key, through the installed headers alone.
//   installed_consumer <tarvik_example.fbx> <values_7400.fbx> <values_7500.fbx> <work folder>
//   exits with 0, or prints each fault and exits with 1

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

// The "Many" record of a values file: the numbers 0 to 299. Without FBX 7 mode the
// same file is refused as a version this program did not ask for.
void CheckFieldFile(const char* path, vuvuvu::FbxRecordWidth width, int32_t version) {
    using namespace vuvuvu;
    FbxErrorState status;
    FbxFieldFile refusing(width, status);
    Expect(!refusing.OpenProject(path, nullptr, false, true, nullptr) && status.Code() == 6,
           "an FBX 7 file refused with code 6 outside FBX 7 mode");

    FbxFieldFile file(width, status);
    file.SetVersion7Mode(true);
    const bool opened = file.OpenProject(path, nullptr, false, true, nullptr);
    Expect(opened, "an FBX 7 file opens in FBX 7 mode");
    if (!opened) return;
    Expect(file.FileVersion() == version, "the file's version");
    int64_t sum = 0;
    int32_t count = 0;
    if (file.OpenReadField("Many")) {
        count = file.ValueCount();
        for (int32_t i = 0; i < count; ++i) sum += file.ReadIntValue();
        file.CloseReadField();
    }
    Expect(count == 300 && sum == 299 * 300 / 2, "the 300 numbers of \"Many\"");
    file.Close();
}

// A section password written under the program's own key reads back under that key
// and not under the built-in one.
void CheckPasswordKey(const char* folder) {
    using namespace vuvuvu;
    FbxNodeIdScrambling own;
    own.initialByte = 0x5a;
    const char key[] = "keyAB";
    for (int i = 0; i < 5; ++i) own.key[i] = key[i];
    FbxCharString path(folder);
    path += "/password.fbx";
    const char* name = path.Text();
    FbxErrorState status;
    {
        FbxFieldFile writer(FbxRecordWidth::eNarrow, status);
        writer.SetVersion7Mode(true);
        writer.SetNodeIdScrambling(own);
        const bool written = writer.CreateFileFromName(name, FbxFieldFile::WriterKind::FbxWriter, 7400, true,
                                                       false, nullptr) &&
                             writer.WriteNodeId("open sesame");
        Expect(written, "a section with a password written");
        writer.Close();
    }
    for (const bool ownKey : {true, false}) {
        FbxFieldFile reader(FbxRecordWidth::eNarrow, status);
        reader.SetVersion7Mode(true);
        if (ownKey) reader.SetNodeIdScrambling(own);
        const bool opened = reader.OpenProject(name, nullptr, false, true, nullptr);
        Expect(opened && reader.HasPendingNodeId(), "the written file opens with its password pending");
        Expect(reader.CheckNodeId("open sesame") == ownKey,
               ownKey ? "the password read under the writer's key"
                      : "the password refused under the built-in key");
        reader.Close();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(
            stderr, "usage: installed_consumer <example.fbx> <values_7400.fbx> <values_7500.fbx> <folder>\n");
        return 2;
    }
    CheckFieldFile(argv[2], vuvuvu::FbxRecordWidth::eNarrow, 7400);
    CheckFieldFile(argv[3], vuvuvu::FbxRecordWidth::eWide, 7500);
    CheckPasswordKey(argv[4]);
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
