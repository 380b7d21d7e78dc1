#pragma once
// The geometry fixtures of fbxgeometry6.py opened through the FBX 6 reader, a scene
// the section readers create their objects in, and a section context standing in the
// block of a named object of the "Objects" section.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {

// The three forms of the geometry catalogue: compressed arrays, plain values, text.
inline const char* const kGeometry6Files[] = {"geometry6_6100.fbx", "geometry6_plain_6100.fbx",
                                              "geometry6_ascii_6100.fbx"};

class FbxLegacyGeometryTest : public FbxLegacyReaderTest {
protected:
    void SetUp() override {
        FbxLegacyReaderTest::SetUp();
        mScene = FbxScene::Create(mManager, "");
    }

    // The file's "Objects" block, entered.
    FbxFieldFile& OpenObjects(const std::string& fixture) {
        EXPECT_TRUE(OpenObject(fixture)) << fixture;
        FbxFieldFile& file = *V6().GetFieldFile();
        EXPECT_TRUE(file.OpenReadField("Objects"));
        EXPECT_TRUE(file.EnterReadBlock());
        return file;
    }

    // Enters the block of the record of the type whose name (after its class) is
    // `name`; the record stays open until LeaveRecord.
    bool EnterRecord(const char* type, const char* name) {
        FbxFieldFile& file = *V6().GetFieldFile();
        for (int32_t i = 0; i < file.CountFields(type); ++i) {
            if (!file.OpenReadFieldAt(type, i)) continue;
            const std::string full = file.ReadStringValue();
            const size_t colons = full.find("::");
            const std::string bare = colons == std::string::npos ? full : full.substr(colons + 2);
            if (bare == name && file.EnterReadBlock()) return true;
            file.CloseReadField();
        }
        return false;
    }
    void LeaveRecord() {
        V6().GetFieldFile()->LeaveReadBlock();
        V6().GetFieldFile()->CloseReadField();
    }

    FbxLegacySectionContext Context(bool strict = true) {
        FbxLegacySectionContext context(*V6().GetFieldFile(), Status(), *mManager);
        context.container = mScene;
        context.strict = strict;
        context.options = FbxReadSwitches::FromSettings(mSettings);
        context.readProperties = [this](FbxObject& object) {
            return V6().ReadObjectProperties(object, FbxAttributeEntries::eSkip);
        };
        return context;
    }

    // A mesh of the scene read from the named geometry by `read`.
    template <typename Read>
    FbxMesh* ReadMeshWith(const char* name, Read read, bool strict = true, bool* result = nullptr) {
        if (!EnterRecord("Geometry", name)) {
            ADD_FAILURE() << "no geometry " << name;
            return nullptr;
        }
        FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, name);
        const bool ok = read(Context(strict), *mesh);
        if (result) *result = ok;
        LeaveRecord();
        return mesh;
    }

    FbxScene* mScene = nullptr;
};

}  // namespace vuvuvu::testing
