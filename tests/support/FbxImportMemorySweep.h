#pragma once
// Imports of a fixture with a limited number of allocations, for the sweeps that let
// memory run out at every point of a read. Each import has a manager of its own,
// which is torn down under the same limit: what a failed read leaves behind must go
// without memory too, and the leak checker sees whatever it did not release.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {

// An importer initialised on the file, on its own manager, decoding arrays on
// `threads` threads.
struct FbxSweptImport {
    FbxOwnedManager manager;
    FbxImporter* importer = nullptr;
    FbxScene* scene = nullptr;

    FbxSweptImport(const std::string& path, int32_t threads) : manager(FbxObjectManager::Create()) {
        FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
        EXPECT_TRUE(settings->SetIntOption("Import|AdvOptGrp|FileFormat|Fbx|ArrayDecodeThreads", threads));
        importer = FbxImporter::Create(manager.get(), "");
        scene = FbxScene::Create(manager.get(), "");
        EXPECT_TRUE(importer->InitializeByName(path.c_str(), -1, settings))
            << importer->GetStatus().MessageText();
    }
};

// The allocations of a whole import of the file (its initialisation not counted).
inline int FbxCountImportAllocations(const std::string& path, int32_t threads) {
    FbxSweptImport whole(path, threads);
    const FbxAllocationLimit limit(FbxAllocationLimit::kUnlimited);
    EXPECT_TRUE(whole.importer->Import(whole.scene)) << whole.importer->GetStatus().MessageText();
    return limit.Used();
}

// How a whole import ends of a file that does not read cleanly (damage in it,
// references it cannot resolve): it fails with this code and message, which then
// stand for a read. Null for a file that reads.
struct FbxImportFileFault {
    int32_t code = 0;
    std::string message;
};

// Whether the import read the file (or met only the file's own fault); a failed
// one must answer that memory ran out, in its code and its text.
inline bool FbxImportReadTheFile(FbxImporter& importer, bool imported, const FbxImportFileFault* fault) {
    const FbxErrorState& status = importer.GetStatus();
    if (imported) return true;
    if (fault && status.Code() == fault->code && fault->message == status.MessageText()) return true;
    EXPECT_EQ(status.Code(), eFbxInsufficientMemory) << status.MessageText();
    EXPECT_STREQ(status.MessageText(), "Insufficient memory");
    return false;
}

// The fault a whole import of the file meets, with memory enough.
inline FbxImportFileFault FbxImportFileFaultOf(const std::string& path, int32_t threads) {
    FbxSweptImport whole(path, threads);
    EXPECT_FALSE(whole.importer->Import(whole.scene)) << "the file reads without fault";
    return {whole.importer->GetStatus().Code(), whole.importer->GetStatus().MessageText()};
}

// Imports the file with `allowed` allocations and destroys the manager under the
// same limit. True when the import read the file; a failed one must answer that
// memory ran out.
inline bool FbxImportWithAllocations(const std::string& path, int32_t threads, int allowed,
                                     const FbxImportFileFault* fault = nullptr) {
    FbxSweptImport run(path, threads);
    const FbxAllocationLimit limit(allowed);
    const bool read = FbxImportReadTheFile(*run.importer, run.importer->Import(run.scene), fault);
    run.manager.reset();
    return read;
}

// What a sweep saw: the points it tried and the allowance that first read the file.
struct FbxImportSweepResult {
    int points = 0;
    int firstRead = -1;
};

// One importer imports the file again and again into a new scene, with 0, stride,
// 2 * stride ... allocations, until an import reads; the scene is destroyed under the
// same limit. Every teardownEvery-th point imports on a fresh manager instead, torn
// down under the limit. A failed import must answer
// that memory ran out, and the importer must read the file once there is memory.
// A faulty file's sweep ends at the first import that meets its fault.
inline FbxImportSweepResult FbxSweepImportAllocations(const std::string& path, int32_t threads, int stride,
                                                      int teardownEvery, bool faulty = false) {
    FbxImportSweepResult result;
    const FbxImportFileFault faultOfFile =
        faulty ? FbxImportFileFaultOf(path, threads) : FbxImportFileFault();
    const FbxImportFileFault* fault = faulty ? &faultOfFile : nullptr;
    FbxSweptImport reused(path, threads);
    // No import of these small files comes near this; a sweep that never reads stops.
    constexpr int kMostAllocations = 200000;
    for (int allowed = 0; allowed < kMostAllocations; allowed += stride, ++result.points) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(allowed) + " allowed");
        bool read = false;
        if (result.points % teardownEvery == 0) {
            read = FbxImportWithAllocations(path, threads, allowed, fault);
        } else {
            FbxScene* scene = FbxScene::Create(reused.manager.get(), "");
            const FbxAllocationLimit limit(allowed);
            read = FbxImportReadTheFile(*reused.importer, reused.importer->Import(scene), fault);
            FbxObject::Destroy(scene);
        }
        if (::testing::Test::HasFailure()) break;
        if (read) {
            result.firstRead = allowed;
            break;
        }
    }
    const bool imported = reused.importer->Import(FbxScene::Create(reused.manager.get(), ""));
    EXPECT_TRUE(FbxImportReadTheFile(*reused.importer, imported, fault));
    return result;
}

}  // namespace vuvuvu::testing
