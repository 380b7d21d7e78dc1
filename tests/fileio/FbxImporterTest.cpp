// The importer driven through a test format registered with the manager's registry.

#include "vuvuvu/fileio/FbxImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>

#include "FbxTestReader.h"
#include "tests/support/FbxMemoryReadStream.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu::importer_test {

using testing::TestReaderScript;

// Registers one scripted reader twice, as a plain format and as an FBX one, and gives each test a
// manager, settings, scene and importer. A test steers the reader by changing mScript before a
// call and afterwards reads back from it what the reader was asked to do. The tests open
// "scene.tst" without such a file being needed, since the script decides whether an open succeeds.
class FbxImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The address is handed over, not a copy, so a test may assign a fresh TestReaderScript to
        // mScript at any time and the reader side sees the new values.
        testing::CurrentTestScript() = &mScript;
        mManager = FbxObjectManager::Create();
        FbxFormatRegistry* registry = FbxFormatRegistry::Of(mManager);
        // Registered before the FBX format on purpose: an open by name with id -1 takes the first
        // entry for the extension, and the first test expects that to be this one.
        mPlainId =
            registry->RegisterReader(testing::MakeTestReader, testing::DescribeTestFormat<false>, nullptr)
                .firstId;
        // Shares its extension with the plain format, so a test reaches it only by passing mFbxId
        // explicitly.
        mFbxId = registry->RegisterReader(testing::MakeTestReader, testing::DescribeTestFormat<true>, nullptr)
                     .firstId;
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        mScene = FbxScene::Create(mManager, "");
        mImporter = FbxImporter::Create(mManager, "");
    }
    void TearDown() override {
        // The manager goes first, while the script is still set, because importers a test left
        // behind are destroyed with it and may still hold a scripted reader.
        mManager->Destroy();
        testing::CurrentTestScript() = nullptr;
    }

    // Spins with no time limit, so a test whose read waits on a gate must have arranged for that
    // gate to open before calling this.
    static void WaitForImport(const FbxImporter& importer) {
        while (importer.IsImportRunning()) std::this_thread::yield();
    }

    TestReaderScript mScript;
    FbxObjectManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
    FbxScene* mScene = nullptr;
    FbxImporter* mImporter = nullptr;
    // Both ids start at -1, the value that stands for no format chosen; SetUp replaces them with
    // the ids the registry hands out.
    int32_t mPlainId = -1;
    int32_t mFbxId = -1;
};

TEST_F(FbxImporterTest, TheConvertersSequenceReadsThroughTheRegisteredReader) {
    // The counts add up to 3 + 2 + 2000000000 + 2000000000 = 4000000005, past the int32 limit of
    // 2147483647. A 32-bit sum would wrap to -294967291, which the check on the progress total
    // would catch.
    mScript.counts = {
        {"Model", 3}, {"Geometry", 2}, {"AnimationCurve", 2000000000}, {"Material", 2000000000}};
    mScript.frameRate = 11;
    mScript.takes = {"Take 001", "Walk"};
    // Names a take although the plain format is used: the import below must still end with no
    // takes, since only an FBX format fills them in.
    mSettings->SetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name", "Walk");

    EXPECT_EQ(mImporter->GetFileFormat(), -1);
    ASSERT_TRUE(mImporter->InitializeByName("scene.tst", -1, mSettings));
    EXPECT_EQ(mImporter->GetFileFormat(), mPlainId);  // the first entry of the extension
    EXPECT_EQ(mImporter->GetIOSettings(), mSettings);
    EXPECT_EQ(mScript.openedNames, (std::vector<std::string>{"scene.tst"}));
    // A single entry: initializing opens the file once, with the definitions parsed, which is what
    // makes the statistics available before any import.
    EXPECT_EQ(mScript.openFlags, (std::vector<uint32_t>{eFbxOpenParseDefinitions}));
    // Axis, unit and frame rate come from the reader here. All three differ from the values an
    // importer without a file reports (Y up, cm, 0), so a value that was not taken over shows.
    EXPECT_EQ(mImporter->GetAxisFrame(), FbxAxisFrame::ZUpRightHandedA);
    EXPECT_EQ(mImporter->GetSystemUnit(), FbxUnitScale::m);
    EXPECT_EQ(mImporter->GetFrameRate(), 11);
    // Summed in 64 bits: two counts near the int32 limit do not wrap.
    EXPECT_FLOAT_EQ(mImporter->GetProgress().GetTotal(), 4000000005.0f);
    testing::TestCountList counts;
    ASSERT_TRUE(mImporter->GetStatistics(&counts));
    EXPECT_EQ(counts.GetCount(), 4);
    EXPECT_FALSE(mImporter->GetStatistics(nullptr));

    ASSERT_TRUE(mImporter->Import(mScene));
    EXPECT_EQ(mScript.readCount, 1);
    EXPECT_EQ(mImporter->GetProgress().GetPercent(), 100.0f);
    // Not an FBX format: no options refresh, no takes.
    EXPECT_EQ(mImporter->GetTakeCount(), 0);
    ASSERT_NE(mScene->GetInfo(), nullptr);
    EXPECT_STREQ(mScene->GetInfo()->SrcDocumentUrl().GetStringValue().Text(), "scene.tst");
}

// Follows what an FBX format adds to an import: the camera is known from the open alone, while
// takes and scene information are checked after the import, which merges the latter into the
// scene's own.
TEST_F(FbxImporterTest, AnFbxFormatRefreshesTakesAndSceneInformationBeforeTheRead) {
    mScript.takes = {"Take 001", "Walk"};
    mScript.sceneTitle = "From the header";
    mScript.hasCamera = true;
    mSettings->SetStringOption("Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name", "Walk");
    // The path is deliberately untidy. Dropping "." and cancelling "sub/.." leaves
    // "folder/scene.tst", the source URL expected at the end.
    ASSERT_TRUE(mImporter->InitializeByName("folder/./sub/../scene.tst", mFbxId, mSettings));
    const FbxCameraResolution& camera = mImporter->GetHeaderSummary()->cameraResolution;
    EXPECT_TRUE(camera.valid);
    EXPECT_STREQ(camera.resolutionMode.Text(), "Fixed Ratio");
    EXPECT_EQ(camera.height, 480.0);

    // The scene gets its own information with an embedded URL before the import. The title must
    // then come from the file while this URL survives, so replacing the whole object would break
    // the check below.
    mScene->SetInfo(FbxDocumentInfo::Create(mManager, "own"));
    const FbxCharString embedded("embedded.fbm");
    mScene->GetInfo()->DocumentEmbeddedUrl().SetValueTyped(&embedded, FbxValueType::String, true);
    ASSERT_TRUE(mImporter->Import(mScene));

    // Two takes give the valid indices 0 and 1; index 2 answers null instead of failing.
    ASSERT_EQ(mImporter->GetTakeCount(), 2);
    EXPECT_STREQ(mImporter->GetTakeInfo(1)->name.Text(), "Walk");
    EXPECT_EQ(mImporter->GetTakeInfo(2), nullptr);
    EXPECT_STREQ(mImporter->GetCurrentTakeName().Text(), "Walk");
    ASSERT_NE(mImporter->GetSceneInfo(), nullptr);
    FbxDocumentInfo* info = mScene->GetInfo();
    EXPECT_STREQ(info->Texts().title.Text(), "From the header");
    EXPECT_STREQ(info->DocumentEmbeddedUrl().GetStringValue().Text(), "embedded.fbm");
    EXPECT_STREQ(info->SrcDocumentUrl().GetStringValue().Text(), "folder/scene.tst");
}

TEST_F(FbxImporterTest, EveryFailureReportsItsCodeAndMessage) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything; they
        // reach the script through the argument.
        void (*arrange)(TestReaderScript& script);
        const char* fileName;  // null: the stream road
        bool fbx;
        int32_t code;
        const char* message;
    };
    const auto none = [](TestReaderScript&) {};
    const Case cases[] = {
        {"no file name", none, "", false, 1, "Uninitialized filename"},
        {"no stream", none, nullptr, false, 1, "Uninitialized filename"},
        {"a format without reader", none, "scene.obj", false, 1,
         "None of the registered readers can process the file"},
        {"the reader's open failed",
         [](TestReaderScript& s) {
             s.opens = false;
             s.openCode = 5;
             s.openMessage = "Wrong password";
         },
         "scene.tst", false, 5, "Wrong password"},
        {"an FBX file of major 8", [](TestReaderScript& s) { s.version[0] = 8; }, "scene.tst", true, 6,
         "FBX File version 8 is not supported in this product"},
    };
    const std::string bytes = "bytes";
    testing::FbxMemoryReadStream stream(bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from a default script; otherwise the refused open or the version 8 of
        // one case would carry over into the next.
        mScript = TestReaderScript();
        c.arrange(mScript);
        // Only ".tst" names get an explicit id. "scene.obj" and the empty name go in with -1, so
        // the importer looks for the format itself. A null name is turned into "" first, because a
        // std::string must not be built from null.
        const int32_t id =
            std::string(c.fileName ? c.fileName : "").ends_with(".tst") ? (c.fbx ? mFbxId : mPlainId) : -1;
        const bool opened = c.fileName ? mImporter->InitializeByName(c.fileName, id, mSettings)
                                       : mImporter->InitializeByStream(nullptr, nullptr, mPlainId, mSettings);
        EXPECT_FALSE(opened);
        EXPECT_EQ(mImporter->GetStatus().Code(), c.code);
        EXPECT_STREQ(mImporter->GetStatus().MessageText(), c.message);
        // Nothing of the file is kept.
        EXPECT_EQ(mImporter->GetReader(), nullptr);
        // These are the values of an importer that has no file. They must be back even for the
        // version 8 case, where the reader did open before the importer refused the file.
        EXPECT_EQ(mImporter->GetAxisFrame(), FbxAxisFrame::YUpRightHandedA);
        EXPECT_EQ(mImporter->GetSystemUnit(), FbxUnitScale::cm);
        EXPECT_EQ(mImporter->GetFrameRate(), 0);
    }

    // Streams need a reader that reads them; that reader stays until the next clear.
    mScript = TestReaderScript();
    // Here the stream is a real one and only the reader's lack of stream support stands in the
    // way, unlike the "no stream" row above, where the stream is null.
    mScript.supportsStreams = false;
    EXPECT_FALSE(mImporter->InitializeByStream(&stream, nullptr, mPlainId, mSettings));
    EXPECT_STREQ(mImporter->GetStatus().MessageText(), "Reader doesn't support streams");
    EXPECT_NE(mImporter->GetReader(), nullptr);

    // Major 7 is the newest an FBX format opens.
    mScript = TestReaderScript();
    mScript.version[0] = 7;
    EXPECT_TRUE(mImporter->InitializeByName("scene.tst", mFbxId, mSettings));
    EXPECT_FALSE(mImporter->GetStatus().IsError());
}

// An import answers what the read answered: a finding the read went on from (the
// options not filled, a repair) leaves its code in the status of a successful
// import; damaged data the read went on past (code 7) fails it. A warning leaves the
// code alone, and the next import starts without the last one's error.
TEST_F(FbxImporterTest, ReadFailuresAndOptionFailuresShowInTheStatus) {
    mScript.fillsOptions = false;
    ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mFbxId, mSettings));
    // The options could not be filled, and the read runs all the same.
    EXPECT_TRUE(mImporter->Import(mScene));
    EXPECT_EQ(mScript.readCount, 1);
    EXPECT_EQ(mImporter->GetStatus().Code(), 1);
    EXPECT_STREQ(mImporter->GetStatus().MessageText(), "Unknown error");

    mScript.fillsOptions = true;
    // Pairs a code the read leaves behind while still answering success with what the import then
    // answers.
    struct ReadOnPast {
        int32_t code;
        bool imported;
    };
    for (const ReadOnPast c : {ReadOnPast{eFbxUnknownError, true}, ReadOnPast{eFbxInvalidParameter, true},
                               ReadOnPast{eFbxIndexOutOfRange, true}, ReadOnPast{eFbxMalformedScene, true},
                               ReadOnPast{eFbxInvalidFile, false}}) {
        SCOPED_TRACE(c.code);
        mScript.readOnPastCode = c.code;
        // Initializes again in every round, so each import starts from a fresh open and its code
        // can only come from the current script.
        ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mFbxId, mSettings));
        EXPECT_EQ(mImporter->Import(mScene), c.imported);
        EXPECT_EQ(mImporter->GetStatus().Code(), c.code);
        EXPECT_STREQ(mImporter->GetStatus().MessageText(), "Read on past it");
    }
    mScript.readOnPastCode = 0;
    mScript.readWarning = "only noted";
    // The last round of the loop failed with damaged data. This import follows without a new
    // initialize, so it shows both that the old error is dropped and that an importer can be used
    // again after a failure.
    EXPECT_TRUE(mImporter->Import(mScene));
    EXPECT_FALSE(mImporter->GetStatus().IsError());
    // The warning goes into the history only, and as its single entry: the errors of the earlier
    // rounds are not found there.
    ASSERT_EQ(mImporter->GetStatus().HistoryCount(), 1);
    EXPECT_STREQ(mImporter->GetStatus().HistoryAt(0), "only noted");
    mScript.readWarning = nullptr;

    mScript.fillsOptions = true;
    mScript.reads = false;
    ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mFbxId, mSettings));
    EXPECT_FALSE(mImporter->Import(mScene));
    // The same code left an import standing in the loop above. Here the reader itself answers
    // false, and that alone makes the import fail.
    EXPECT_EQ(mImporter->GetStatus().Code(), eFbxMalformedScene);
    EXPECT_STREQ(mImporter->GetStatus().MessageText(), "Scripted read failure");
    // The source is noted even when the read fails.
    EXPECT_STREQ(mScene->GetInfo()->SrcDocumentUrl().GetStringValue().Text(), "scene.tst");
}

// Follows ownership by counting the manager's objects: settings the importer makes add one object
// and vanish when replaced, while settings from the caller outlive the importer.
TEST_F(FbxImporterTest, SettingsTheImporterMadeAreItsOwnUntilTheCallerGivesSome) {
    const int32_t objectsBefore = mManager->GetObjectCount();
    ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mPlainId, nullptr));
    FbxIOSettings* own = mImporter->GetIOSettings();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, mSettings);
    EXPECT_STREQ(own->GetName(), "IOSRoot");
    ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mPlainId, nullptr));
    EXPECT_EQ(mImporter->GetIOSettings(), own);  // made once, then kept
    EXPECT_EQ(mManager->GetObjectCount(), objectsBefore + 1);

    ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mPlainId, mSettings));
    EXPECT_EQ(mImporter->GetIOSettings(), mSettings);
    EXPECT_EQ(mManager->GetObjectCount(), objectsBefore);  // its own went

    // The caller's settings are only forgotten, never destroyed.
    mImporter->SetIOSettings(nullptr);
    EXPECT_EQ(mImporter->GetIOSettings(), nullptr);
    FbxObject::Destroy(mImporter);
    mImporter = nullptr;
    EXPECT_TRUE(mManager->IsRegistered(mSettings));
    EXPECT_EQ(mSettings->GetIntOption("Import|AdvOptGrp|Cache|CacheSize", 0), 8);

    // An importer that goes takes its own settings with it.
    FbxImporter* importer = FbxImporter::Create(mManager, "");
    ASSERT_TRUE(importer->InitializeByName("scene.tst", mPlainId, nullptr));
    const int32_t withOwn = mManager->GetObjectCount();
    FbxObject::Destroy(importer);
    // Two fewer: the importer and the settings it had made for itself.
    EXPECT_EQ(mManager->GetObjectCount(), withOwn - 2);
}

// A stored major below 5 is reported as 5.0.0 with minor and revision dropped, so 4.9.9 becomes
// 5.0.0 and not 5.9.9. From 5 on, all three numbers pass unchanged.
TEST_F(FbxImporterTest, VersionsBelowFiveAreReportedAsFive) {
    struct Case {
        int32_t stored[3];
        int32_t reported[3];
    };
    const Case cases[] = {{{1, 2, 3}, {5, 0, 0}}, {{3, 1, 0}, {5, 0, 0}}, {{4, 9, 9}, {5, 0, 0}},
                          {{5, 1, 2}, {5, 1, 2}}, {{7, 4, 0}, {7, 4, 0}}, {{8, 0, 1}, {8, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored[0]);
        std::copy(std::begin(c.stored), std::end(c.stored), mScript.version);
        // A format that is not FBX keeps any major, 8 included.
        ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mPlainId, mSettings));
        // Preset to -1 so that a number the call does not write fails the comparison.
        int32_t version[3] = {-1, -1, -1};
        mImporter->GetFileVersion(version[0], version[1], version[2]);
        EXPECT_EQ(version[0], c.reported[0]);
        EXPECT_EQ(version[1], c.reported[1]);
        EXPECT_EQ(version[2], c.reported[2]);
    }
}

TEST_F(FbxImporterTest, ResetForgetsEverythingLearntFromTheFile) {
    mScript.counts = {{"Model", 4}};
    mScript.takes = {"Take 001"};
    mScript.sceneTitle = "Info";
    mScript.hasCamera = true;
    ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mFbxId, mSettings));
    ASSERT_TRUE(mImporter->Import(mScene));
    ASSERT_EQ(mImporter->GetTakeCount(), 1);
    ASSERT_NE(mImporter->GetSceneInfo(), nullptr);
    // Counted after the import, when the scene information exists, so that the objects Reset
    // destroys can be told from the difference.
    const int32_t objects = mManager->GetObjectCount();

    mImporter->Reset();
    EXPECT_EQ(mImporter->GetReader(), nullptr);
    EXPECT_EQ(mImporter->GetTakeCount(), 0);
    EXPECT_EQ(mImporter->GetSceneInfo(), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), objects - 2);  // the scene information copy and the reader's
    EXPECT_TRUE(mImporter->GetFileName().IsEmpty());
    EXPECT_FALSE(mImporter->GetHeaderSummary()->cameraResolution.valid);
    testing::TestCountList counts;
    mImporter->GetStatistics(&counts);
    EXPECT_EQ(counts.GetCount(), 0);
    int32_t major = -1, minor = -1, revision = -1;
    mImporter->GetFileVersion(major, minor, revision);
    // Starting from -1 each, a sum of 0 shows they were written. With no file the version is
    // 0.0.0; the rule that reports low majors as 5 does not apply.
    EXPECT_EQ(major + minor + revision, 0);
    EXPECT_EQ(mImporter->GetIOSettings(), mSettings);  // settings are no file's

    // With no name left, an import cannot open anything.
    EXPECT_FALSE(mImporter->Import(mScene));
    EXPECT_STREQ(mImporter->GetStatus().MessageText(), "Uninitialized filename");
}

// With true as second argument, Import answers only that the work was started. The outcome must be
// read from GetLastImportResult and the status, and only after the worker has ended.
TEST_F(FbxImporterTest, ANonBlockingImportReportsThroughItsFlagsOnceTheWorkerEnds) {
    ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mFbxId, mSettings));
    ASSERT_TRUE(mImporter->Import(mScene, true));
    WaitForImport(*mImporter);
    EXPECT_TRUE(mImporter->GetLastImportResult());
    EXPECT_EQ(mScript.readCount, 1);

    // An import that cannot even open answers true at once; the worker reports.
    mImporter->Reset();
    ASSERT_TRUE(mImporter->Import(mScene, true));
    WaitForImport(*mImporter);
    EXPECT_FALSE(mImporter->GetLastImportResult());
    EXPECT_STREQ(mImporter->GetStatus().MessageText(), "Uninitialized filename");
}

// Holds a read open with a gate to check that both a second import and the importer's destruction
// wait for the worker instead of running beside it.
TEST_F(FbxImporterTest, AnImportDuringARunningOneWaitsForItFirst) {
    std::atomic<bool> gate{false};
    mScript.readGate = &gate;
    ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mFbxId, mSettings));
    ASSERT_TRUE(mImporter->Import(mScene, true));
    // Certain at this point and not a matter of timing, because the gate is still closed and the
    // read cannot end.
    EXPECT_TRUE(mImporter->IsImportRunning());

    // The gate needs a thread of its own, since the main thread blocks inside the next Import. The
    // short sleep gives that call time to start waiting; an earlier opening would not change the
    // expected results.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.store(true, std::memory_order_release);
    });
    // Blocks until the running read has ended, then reads again.
    EXPECT_TRUE(mImporter->Import(mScene));
    opener.join();
    // The gate stays open after the first read, so the second one passes straight through.
    EXPECT_EQ(mScript.readCount, 2);
    EXPECT_FALSE(mImporter->IsImportRunning());
    EXPECT_TRUE(mImporter->GetLastImportResult());

    // Destroying the importer while a read runs waits for it as well.
    gate.store(false);
    ASSERT_TRUE(mImporter->Import(mScene, true));
    std::thread late([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.store(true, std::memory_order_release);
    });
    // Returns only when the worker is done. The worker uses the gate and the script, which both
    // belong to this test, so a destruction that did not wait would leave it reading them after
    // they are gone.
    FbxObject::Destroy(mImporter);
    mImporter = nullptr;
    late.join();
    EXPECT_EQ(mScript.readCount, 3);
}

TEST_F(FbxImporterTest, AFileObjectGoesToTheReaderWhichOwnsItFromThen) {
    bool destroyed = false;
    // Reports its own destruction through a flag outside the object, which can still be read once
    // the object is gone. It reads as an empty file: Read delivers 0 bytes and Seek succeeds.
    struct TrackedFile : FbxDiskFile {
        explicit TrackedFile(bool* flag) : destroyed(flag) {}
        ~TrackedFile() override { *destroyed = true; }
        uint64_t Read(void*, uint64_t) override { return 0; }
        int Seek(int64_t, FbxSeekOrigin) override { return 0; }
        bool* destroyed;
    };
    ASSERT_TRUE(mImporter->InitializeByName("scene.tst", mPlainId, mSettings));
    ASSERT_TRUE(mImporter->OpenWithReader(FbxMakeOwned<TrackedFile>(&destroyed)));
    EXPECT_TRUE(destroyed);  // the reader copied it and let it go
    EXPECT_EQ(mImporter->GetFileObject(), nullptr);
    // The first name is from the initialize by name, the second is the file the reader was given
    // for the object's content.
    ASSERT_EQ(mScript.openedNames.size(), 2u);
    // Kept as a string of its own because the name is needed after Reset, to check that the file
    // has been removed.
    const std::string copy = mScript.openedNames[1];
    EXPECT_NE(copy.find("ruradadido"), std::string::npos);
    mImporter->Reset();
    EXPECT_FALSE(FbxFileExists(copy.c_str()));  // went with the reader

    // Without any reader for the format the object is destroyed at once.
    destroyed = false;
    // Leaves the importer without a reader, so the next call has nobody to hand the object to.
    // Ownership passes all the same, and the caller has nothing to free after the refusal.
    EXPECT_FALSE(mImporter->InitializeByName("scene.obj", -1, mSettings));
    EXPECT_FALSE(mImporter->OpenWithReader(FbxMakeOwned<TrackedFile>(&destroyed)));
    EXPECT_TRUE(destroyed);
}

}  // namespace vuvuvu::importer_test
