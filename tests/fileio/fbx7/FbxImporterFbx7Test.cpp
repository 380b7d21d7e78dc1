// A program that knows only the importer opens FBX 7 files: the factory's probe
// table hands them to the FBX 7 reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/fileio/FbxTestReader.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxImportMemorySweep.h"
#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/objects/FbxUnitScale.h"
#include "vuvuvu/scenegraph/FbxAxisFrame.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::fbx7_importer_test {

TEST(FbxImporterFbx7Test, AnFbx7FileOpensThroughTheImporterInEveryForm) {
    for (const char* file : {"scene7_7400.fbx", "scene7_7500.fbx", "scene7_ascii_7400.fbx"}) {
        SCOPED_TRACE(file);
        const FbxOwnedManager manager(FbxObjectManager::Create());
        FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
        FbxImporter* importer = FbxImporter::Create(manager.get(), "");
        importer->SetParseGlobalSettings(true);
        ASSERT_TRUE(importer->InitializeByName(testing::FixturePath(file).c_str(), -1, settings))
            << importer->GetStatus().MessageText();
        int32_t major = 0, minor = 0, revision = 0;
        importer->GetFileVersion(major, minor, revision);
        EXPECT_EQ(major, 7);
        EXPECT_EQ(importer->GetAxisFrame(), FbxAxisFrame::ZUpRightHandedA);
        EXPECT_DOUBLE_EQ(importer->GetSystemUnit().GetScaleFactor(), 2.54);
        EXPECT_EQ(importer->GetFrameRate(), 11);
        testing::TestCountList counts;
        ASSERT_TRUE(importer->GetStatistics(&counts));
        EXPECT_EQ(counts.GetCount(), 15);
    }
}

// The names a file brings (its models' and its user property's) leave the name
// pool with the scene that holds them: files of fresh names imported and dropped
// again and again leave the pool where the first left it (which keeps the class
// templates the first import made).
TEST(FbxImporterFbx7Test, ImportedNamesLeaveThePoolWithTheirScene) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    int32_t settledNames = -1;
    int32_t settledObjects = -1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int file = 0; file < 3; ++file) {
            SCOPED_TRACE("pass " + std::to_string(pass) + ", file " + std::to_string(file));
            const std::string path =
                testing::FixturePath("fresh_names7_" + std::to_string(file) + "_ascii_7400.fbx");
            FbxImporter* importer = FbxImporter::Create(manager.get(), "");
            FbxScene* scene = FbxScene::Create(manager.get(), "");
            ASSERT_TRUE(importer->InitializeByName(path.c_str(), -1, nullptr));
            ASSERT_TRUE(importer->Import(scene)) << importer->GetStatus().MessageText();
            EXPECT_EQ(scene->GetNodeCount(), 21);  // the root and the file's twenty
            FbxObject::Destroy(importer);
            FbxObject::Destroy(scene, true);
            if (settledNames < 0) {
                settledNames = FbxNamePool::Count();
                settledObjects = manager->GetObjectCount();
            }
            EXPECT_EQ(manager->GetObjectCount(), settledObjects);
            EXPECT_EQ(FbxNamePool::Count(), settledNames);
        }
    }
}

// Memory running out anywhere in an import fails it with code 2, blocking or not,
// instead of throwing to the caller or ending the process from the worker thread.
// The scene keeps what the read had made, as after any failed read, and the
// importer reads the file again once there is memory.
TEST(FbxImporterFbx7Test, RunningOutOfMemoryFailsTheImportInEitherMode) {
    const std::string path = testing::FixturePath("scene7_7400.fbx");
    const FbxOwnedManager manager(FbxObjectManager::Create());
    const int32_t emptyScene = FbxScene::Create(manager.get(), "")->GetMemberCount();
    int allocations = 0;
    // Counted on the second import: the first makes what later ones find made.
    for (int pass = 0; pass < 2; ++pass) {
        FbxImporter* importer = FbxImporter::Create(manager.get(), "");
        FbxScene* scene = FbxScene::Create(manager.get(), "");
        ASSERT_TRUE(importer->InitializeByName(path.c_str(), -1, nullptr));
        const testing::FbxAllocationLimit limit(testing::FbxAllocationLimit::kUnlimited);
        ASSERT_TRUE(importer->Import(scene));
        allocations = limit.Used();
    }
    ASSERT_GT(allocations, 10);

    struct Case {
        const char* what;
        bool nonBlocking;
        int allowed;
        bool threadStarts;
    };
    const Case cases[] = {
        {"blocking, halfway", false, allocations / 2, false},
        {"blocking, near the end", false, allocations * 9 / 10, false},
        {"non-blocking, before the thread starts", true, 0, false},
        {"non-blocking, near the end", true, allocations * 9 / 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FbxImporter* importer = FbxImporter::Create(manager.get(), "");
        FbxScene* scene = FbxScene::Create(manager.get(), "");
        ASSERT_TRUE(importer->InitializeByName(path.c_str(), -1, nullptr));
        {
            const testing::FbxAllocationLimit limit(c.allowed);
            EXPECT_EQ(importer->Import(scene, c.nonBlocking), c.threadStarts);
            while (importer->IsImportRunning()) std::this_thread::yield();
        }
        EXPECT_FALSE(importer->GetLastImportResult());
        EXPECT_EQ(importer->GetStatus().Code(), eFbxInsufficientMemory);
        if (c.allowed > allocations / 2) {
            EXPECT_GT(scene->GetMemberCount(), emptyScene);
        }

        ASSERT_TRUE(importer->Import(scene)) << importer->GetStatus().MessageText();
        EXPECT_GT(scene->GetMemberCount(), emptyScene);
    }
}

// Memory running out at any point of an import of compressed arrays and curves, on
// one decode thread or several, and staying short while the manager is torn down:
// each import fails with code 2 (or, given enough, reads), the teardown neither
// throws nor ends the process, and the leak checker finds nothing left behind.
TEST(FbxImporterFbx7Test, MemoryRunningOutAnywhereInAnImportFailsItCleanly) {
    const std::string path = testing::FixturePath("converter7_packed_7500.fbx");
    const int allocations = testing::FbxCountImportAllocations(path, 1);
    ASSERT_GT(allocations, 1000);

    // Every early allocation, then a stride over the rest.
    std::vector<int> allowances;
    for (int allowed = 0; allowed < 24; ++allowed) allowances.push_back(allowed);
    constexpr int kStrides = 48;
    for (int step = 1; step <= kStrides; ++step) allowances.push_back(allocations * step / kStrides - 1);
    for (const int32_t threads : {1, 4}) {
        int failures = 0;
        for (const int allowed : allowances) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(allowed) + " allowed");
            if (!testing::FbxImportWithAllocations(path, threads, allowed)) ++failures;
        }
        EXPECT_GE(failures, int(allowances.size()) - 2);
    }
}

// How a read ended and what its meshes hold: their points and corners, hashed.
std::string ReadWithDecodeThreads(const std::string& path, int32_t threads) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    EXPECT_TRUE(settings->SetIntOption("Import|AdvOptGrp|FileFormat|Fbx|ArrayDecodeThreads", threads));
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "");
    EXPECT_TRUE(importer->InitializeByName(path.c_str(), -1, settings))
        << importer->GetStatus().MessageText();
    const bool read = importer->Import(scene);
    std::string out = std::string(read ? "read" : "failed") + ", code " +
                      std::to_string(importer->GetStatus().Code()) + " " +
                      importer->GetStatus().MessageText();
    for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
        FbxObject* member = scene->GetMember(i);
        if (!member->IsA(FbxMesh::ClassId)) continue;
        auto* mesh = static_cast<FbxMesh*>(member);
        uint64_t hash = 1469598103934665603u;
        auto mix = [&](const void* data, size_t bytes) {
            for (size_t k = 0; k < bytes; ++k)
                hash = (hash ^ static_cast<const unsigned char*>(data)[k]) * 1099511628211u;
        };
        if (mesh->ControlPointData())
            mix(mesh->ControlPointData(), sizeof(FbxVec4) * size_t(mesh->ControlPointCount()));
        if (mesh->PolygonVertexData())
            mix(mesh->PolygonVertexData(), sizeof(int32_t) * size_t(mesh->PolygonVertexCount()));
        out += "; " + std::to_string(mesh->ControlPointCount()) + " points, " +
               std::to_string(mesh->PolygonVertexCount()) + " corners #" + std::to_string(hash);
    }
    return out;
}

// Compressed arrays are inflated on as many threads as "ArrayDecodeThreads" says; on
// one, two or eight the read ends alike: whole, or, with the streams of the normals
// and of the UV indices cut among good ones, failed with the same status and message
// (the file is damaged, whatever the layer checks found after) and the same meshes.
TEST(FbxImporterFbx7Test, ArraysReadAlikeOnAnyNumberOfThreads) {
    struct Case {
        const char* file;
        const char* outcome;
    };
    for (const Case& c : {Case{"converter7_packed_7500.fbx", "read, code 0 ;"},
                          Case{"converter7_packed_damaged_7500.fbx",
                               "failed, code 7 File is corrupted: 'converter7_packed_damaged_7500.fbx';"}}) {
        SCOPED_TRACE(c.file);
        const std::string path = testing::FixturePath(c.file);
        const std::string serial = ReadWithDecodeThreads(path, 1);
        EXPECT_EQ(serial.rfind(c.outcome, 0), 0u) << serial;
        EXPECT_NE(serial.find(" points, "), std::string::npos) << serial;
        for (int32_t threads : {2, 8}) EXPECT_EQ(ReadWithDecodeThreads(path, threads), serial) << threads;
    }
}

}  // namespace vuvuvu::fbx7_importer_test
