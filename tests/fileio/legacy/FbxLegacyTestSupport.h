#pragma once
// A manager with IO settings, an importer and a scene, and the FBX 6 and FBX 5 readers
// made for that importer, so the legacy readers' sections can be driven on fixture
// files, and small files the library's own field-file writer makes in both forms.
// For the cross-checks: a fixture imported whole, and the comparison of two imports.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxSceneComparison.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {

inline constexpr char kExtractOption[] = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";

class FbxLegacyReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        mImporter = FbxImporter::Create(mManager, "");
        mImporter->SetIOSettings(mSettings);
    }
    void TearDown() override {
        mV6.reset();
        mV5.reset();
        mManager->Destroy();
    }

    FbxErrorState& Status() { return mImporter->GetStatus(); }

    FbxFileReaderV6& V6() {
        if (!mV6) {
            mV6 = FbxMakeOwned<FbxFileReaderV6>(*mManager, *mImporter, 0, Status());
            mV6->SetIOSettings(mSettings);
        }
        return *mV6;
    }
    FbxFileReaderV5& V5() {
        if (!mV5) {
            mV5 = FbxMakeOwned<FbxFileReaderV5>(*mManager, *mImporter, 0, Status());
            mV5->SetIOSettings(mSettings);
        }
        return *mV5;
    }

    // Opens the fixture plainly with the FBX 6 reader, then its first section and,
    // when named, the block of the first record of that name inside "Objects".
    bool OpenObject(const std::string& fixture, const char* record = nullptr) {
        if (!V6().FileOpenWithFlags(FixturePath(fixture).c_str(), eFbxOpenPlain)) return false;
        FbxFieldFile& file = *V6().GetFieldFile();
        if (!file.OpenFirstSection()) return false;
        if (!record) return true;
        return file.OpenReadField("Objects") && file.EnterReadBlock() && file.OpenReadField(record) &&
               file.EnterReadBlock();
    }

    // A 6100 file of one section written through the field file, binary or text.
    std::string WriteLegacyFile(const std::string& name, bool binary,
                                const std::function<void(FbxFieldFile&)>& body) {
        const std::string path = ScratchPath(name + (binary ? "_bin.fbx" : "_text.fbx"));
        FbxErrorState status;
        FbxFieldFile file(FbxRecordWidth::eNarrow, status);
        EXPECT_TRUE(file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 6100, binary,
                                            false, nullptr));
        body(file);
        EXPECT_TRUE(file.Close()) << status.MessageText();
        return path;
    }

    static void IntField(FbxFieldFile& file, const char* name, int32_t value) {
        file.BeginWriteField(name);
        file.WriteIntValue(value);
        file.EndWriteField();
    }

    FbxFieldFile& OpenWritten(const std::string& path) {
        mV6.reset();
        EXPECT_TRUE(V6().FileOpen(path.c_str()));
        EXPECT_TRUE(V6().GetFieldFile()->OpenFirstSection());
        return *V6().GetFieldFile();
    }

    int32_t IntOption(const char* path) const { return mSettings->GetIntOption(path, -1); }
    bool BoolOption(const char* path) const { return mSettings->GetBoolOption(path, false); }

    FbxObjectManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
    FbxImporter* mImporter = nullptr;
    FbxOwned<FbxFileReaderV6> mV6;
    FbxOwned<FbxFileReaderV5> mV5;
};

// The same with a scene to read into, made before each test.
class FbxLegacySceneReaderTest : public FbxLegacyReaderTest {
protected:
    void SetUp() override {
        FbxLegacyReaderTest::SetUp();
        mScene = FbxScene::Create(mManager, "");
    }

    FbxScene* mScene = nullptr;
};

// The two property-block forms, binary and text.
inline const char* const kLegacySceneFiles[] = {"scene6_p60_6100.fbx", "scene6_p60_ascii_6100.fbx",
                                                "scene6_p70_6100.fbx", "scene6_p70_ascii_6100.fbx"};

// A whole fixture imported through the importer, as a user reads it, into a scene of
// a manager of its own; a failed import is reported and leaves `ok` false.
struct FbxFixtureImport {
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxScene* scene = nullptr;
    bool ok = false;
    // The importer's status code after the import: a repaired scene reads with a code.
    int32_t code = eFbxSuccess;

    explicit FbxFixtureImport(const std::string& fixture) {
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
        FbxImporter* importer = FbxImporter::Create(manager, "");
        scene = FbxScene::Create(manager, "");
        ok =
            importer->InitializeByName(FixturePath(fixture).c_str(), -1, settings) && importer->Import(scene);
        code = importer->GetStatus().Code();
        EXPECT_TRUE(ok) << fixture << ": " << importer->GetStatus().MessageText();
    }
    ~FbxFixtureImport() { manager->Destroy(); }
    FbxFixtureImport(const FbxFixtureImport&) = delete;
    FbxFixtureImport& operator=(const FbxFixtureImport&) = delete;

    // The node of that name below the scene's root, or null.
    FbxNode* Node(const char* name) const {
        FbxNode* root = scene->GetRootNode();
        return root ? root->FindChildByName(name, true) : nullptr;
    }
};

// Every object's key (class and name) with its sources' keys, sorted: the formats
// connect a node's attribute at different moments, so source order is no difference.
// Objects `skip` picks are left out, as objects and as sources.
inline std::multiset<std::string> FbxCrossObjects(
    const FbxObjectManager& manager, const std::function<bool(const FbxObject&)>& skip = nullptr) {
    std::multiset<std::string> objects;
    for (int32_t i = 0; i < manager.GetObjectCount(); ++i) {
        const FbxObject& object = *manager.GetObjectAt(i);
        if (skip && skip(object)) continue;
        std::vector<std::string> sources;
        for (int32_t s = 0; s < object.GetSourceObjectCount(); ++s)
            if (!skip || !skip(*object.GetSourceObject(s)))
                sources.push_back(FbxComparisonKey(*object.GetSourceObject(s)));
        std::sort(sources.begin(), sources.end());
        std::string line = FbxComparisonKey(object) + " <-";
        for (const std::string& source : sources) line += " " + source;
        // The scene's unnamed producer cameras are the FBX 7 read's own business.
        if (line.rfind("FbxCamera/ ", 0) != 0) objects.insert(line);
    }
    return objects;
}

// The property differences of the objects the two managers match by class and name,
// one line each, empty when none. Unnamed objects pair up only once there, so objects
// and links are FbxCrossObjects' to compare.
inline std::string FbxCrossPropertyDifferences(const FbxObjectManager& a, const FbxObjectManager& b) {
    FbxComparisonRules rules;
    rules.ignoredProperties = {"SrcDocumentUrl"};  // the file names differ
    std::string text;
    for (const std::string& line : CompareManagers(a, b, rules)) {
        if (line.find(" missing on the ") == std::string::npos &&
            line.find(" sources differ") == std::string::npos)
            text += "\n  " + line;
    }
    return text;
}

}  // namespace vuvuvu::testing
