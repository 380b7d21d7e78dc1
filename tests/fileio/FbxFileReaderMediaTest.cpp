// The media a read extracted stay the reader's to take back after its file is closed
// (a caller that keeps the scene frees the file first and may drop the scene later),
// and stop being its own once it opens another file. Each reader family, through the
// importer, from copies in a folder of the test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/fileio/FbxFileTreeTestSupport.h"
#include "tests/support/FbxCaseInsensitiveNames.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxKillInRunFolder.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/commit/FbxFileLock.h"
#include "vuvuvu/base/commit/internal/FbxRunFolderSteps.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxFileReader.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::reader_media_test {
namespace {

namespace fs = std::filesystem;

// Files that read whole and embed media, one per reader family.
const char* const kMediaReaderFixtures[] = {"converter7_badmapping_media_7500.fbx", "media6_6100.fbx",
                                            "media5_5800.fbx"};

class FbxFileReaderMediaTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        mFolder = fs::path(testing::ScratchPath("reader_media")) /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        mManager.reset(FbxObjectManager::Create());
        mImporter = FbxImporter::Create(mManager.get(), "");
    }
    void TearDown() override { fs::remove_all(mFolder); }

    // A copy of the fixture under the name, read whole through the importer, with its
    // media extracted beside it; the copy's path.
    std::string ImportCopy(const std::string& name) {
        const fs::path copy = mFolder / name;
        fs::copy_file(testing::FixturePath(GetParam()), copy);
        FbxIOSettings* settings = FbxIOSettings::Create(mManager.get(), "IOSRoot");
        settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
        EXPECT_TRUE(mImporter->InitializeByName(copy.string().c_str(), -1, settings))
            << mImporter->GetStatus().MessageText();
        EXPECT_TRUE(mImporter->Import(FbxScene::Create(mManager.get(), "")))
            << mImporter->GetStatus().MessageText();
        EXPECT_FALSE(testing::FilesBelow(MediaFolderOf(copy.string())).empty());
        return copy.string();
    }

    // The path opened for an import that extracts its media; whether it opened.
    bool InitializeWithMedia(const std::string& path) {
        FbxIOSettings* settings = FbxIOSettings::Create(mManager.get(), "IOSRoot");
        settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
        return mImporter->InitializeByName(path.c_str(), -1, settings);
    }

    // An import of the path in a child, killed inside its commit once the run folder
    // holds `holding`.
    void ImportKilledOnceTheCommitHolds(const std::string& path, const char* holding) {
        const pid_t child = fork();
        if (child == 0) {
            testing::KillInsideTheCommitOnceItHolds(mFolder.string(), holding);
            if (InitializeWithMedia(path)) mImporter->Import(FbxScene::Create(mManager.get(), ""));
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    static std::string MediaFolderOf(const std::string& path) {
        return path.substr(0, path.size() - 4) + ".fbm";
    }

    fs::path mFolder;
    FbxOwnedManager mManager;
    FbxImporter* mImporter = nullptr;
};

// Read by the reader itself, whose media no set of the importer's own commits.
TEST_P(FbxFileReaderMediaTest, AClosedFileStillTakesBackWhatItsReadExtracted) {
    const fs::path copy = mFolder / "scene.fbx";
    fs::copy_file(testing::FixturePath(GetParam()), copy);
    FbxIOSettings* settings = FbxIOSettings::Create(mManager.get(), "IOSRoot");
    settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
    ASSERT_TRUE(mImporter->InitializeByName(copy.string().c_str(), -1, settings))
        << mImporter->GetStatus().MessageText();
    ASSERT_TRUE(mImporter->GetReader()->Read(FbxScene::Create(mManager.get(), "")))
        << mImporter->GetStatus().MessageText();
    ASSERT_FALSE(testing::FilesBelow(MediaFolderOf(copy.string())).empty());
    ASSERT_TRUE(mImporter->CloseFile());
    EXPECT_FALSE(mImporter->GetReader()->IsFileOpen());
    EXPECT_FALSE(mImporter->CloseFile());
    mImporter->RemoveExtractedMedia();
    EXPECT_FALSE(fs::exists(MediaFolderOf(copy.string())));
    EXPECT_EQ(testing::FilesBelow(mFolder).size(), 1u);
}

// The second file's media are the reader's own again, the first's no longer: each
// read by the reader itself, whose media no set of the importer's own commits.
TEST_P(FbxFileReaderMediaTest, AnotherFileOpenedForgetsWhatTheClosedOneExtracted) {
    const fs::path first = mFolder / "first.fbx";
    const fs::path second = mFolder / "second.fbx";
    fs::copy_file(testing::FixturePath(GetParam()), first);
    fs::copy_file(testing::FixturePath(GetParam()), second);
    FbxIOSettings* settings = FbxIOSettings::Create(mManager.get(), "IOSRoot");
    settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
    ASSERT_TRUE(mImporter->InitializeByName(first.string().c_str(), -1, settings))
        << mImporter->GetStatus().MessageText();
    FbxFileReader* reader = mImporter->GetReader();
    ASSERT_TRUE(reader->Read(FbxScene::Create(mManager.get(), ""))) << mImporter->GetStatus().MessageText();
    const std::map<std::string, std::string> firstMedia = testing::FilesBelow(MediaFolderOf(first.string()));
    ASSERT_FALSE(firstMedia.empty());
    ASSERT_TRUE(mImporter->CloseFile());
    ASSERT_TRUE(reader->FileOpen(second.string().c_str())) << mImporter->GetStatus().MessageText();
    ASSERT_TRUE(reader->Read(FbxScene::Create(mManager.get(), ""))) << mImporter->GetStatus().MessageText();
    EXPECT_FALSE(testing::FilesBelow(MediaFolderOf(second.string())).empty());
    reader->RemoveExtractedMedia();
    EXPECT_FALSE(fs::exists(MediaFolderOf(second.string())));
    EXPECT_EQ(testing::FilesBelow(MediaFolderOf(first.string())), firstMedia);
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Whether any entry of the folder is a run folder (".<stem>.tarvik-...").
bool HoldsARunFolder(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".tarvik-") != std::string::npos) return true;
    }
    return false;
}

// An import of its own commits its media at its good end: a user's file at a name it
// extracts is replaced whole, no run folder stays, and nothing is left to take back.
TEST_P(FbxFileReaderMediaTest, AnImportCommitsItsMediaAndTakesNothingBackLater) {
    const std::string copy = ImportCopy("scene.fbx");
    const std::map<std::string, std::string> extracted = testing::FilesBelow(MediaFolderOf(copy));
    WriteText(extracted.begin()->first, "the user's own");
    FbxIOSettings* settings = FbxIOSettings::Create(mManager.get(), "IOSRoot");
    settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
    ASSERT_TRUE(mImporter->InitializeByName(copy.c_str(), -1, settings));
    ASSERT_TRUE(mImporter->Import(FbxScene::Create(mManager.get(), "")))
        << mImporter->GetStatus().MessageText();
    EXPECT_EQ(testing::FilesBelow(MediaFolderOf(copy)), extracted);
    EXPECT_FALSE(HoldsARunFolder(mFolder));
    mImporter->RemoveExtractedMedia();
    EXPECT_TRUE(mImporter->TakeExtractedMedia().IsEmpty());
    EXPECT_EQ(testing::FilesBelow(MediaFolderOf(copy)), extracted);
}

// A read whose media cannot take their names (a user makes a folder at one while it
// runs) fails, and leaves the media folder as it was with what the user saved there
// meanwhile, whole; no run folder stays.
TEST_P(FbxFileReaderMediaTest, AFailedImportLeavesTheMediaFolderAsItWas) {
    const std::string copy = ImportCopy("scene.fbx");
    const fs::path media = MediaFolderOf(copy);
    const fs::path taken = fs::path(testing::FilesBelow(media).begin()->first);
    fs::remove_all(media);
    fs::create_directories(media);
    WriteText(media / "kept.txt", "there before");
    struct Listener {
        fs::path taken;
        fs::path saved;
        static bool Heard(void* self, float, const char*) {
            const Listener& listener = *static_cast<Listener*>(self);
            if (fs::exists(listener.saved)) return true;
            fs::create_directories(listener.taken);
            WriteText(listener.taken / "inner.txt", "the user's folder");
            WriteText(listener.saved, "saved while it read");
            return true;
        }
    } listener{taken, media / "saved.txt"};
    FbxIOSettings* settings = FbxIOSettings::Create(mManager.get(), "IOSRoot");
    settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
    ASSERT_TRUE(mImporter->InitializeByName(copy.c_str(), -1, settings));
    mImporter->GetProgress().SetCallback(&Listener::Heard, &listener);
    EXPECT_FALSE(mImporter->Import(FbxScene::Create(mManager.get(), "")));
    // Said by the extraction that met the folder, or by the commit.
    const std::string said = mImporter->GetStatus().MessageText();
    EXPECT_NE(said.find(fs::relative(taken, mFolder).string() + ": Is a directory"), std::string::npos)
        << said;
    EXPECT_EQ(testing::FilesBelow(media),
              (std::map<std::string, std::string>{{(media / "kept.txt").string(), "there before"},
                                                  {(media / "saved.txt").string(), "saved while it read"},
                                                  {(taken / "inner.txt").string(), "the user's folder"}}));
    EXPECT_FALSE(HoldsARunFolder(mFolder));
}

// An import killed inside its own staging leaves its run folder beside the file; the
// next import on the file puts it right before it reads (under the media folder's
// lock, which the killed one left too): killed with its list written but not named
// (before its point), the folder goes and nothing at a media name is touched; killed
// with its list named (past its point), the names it had are taken. Either way the
// next import commits whole and no run folder stays.
TEST_P(FbxFileReaderMediaTest, TheNextImportPutsRightWhatAKilledOneLeft) {
    const std::string copy = ImportCopy("scene.fbx");
    const fs::path media = MediaFolderOf(copy);
    const std::map<std::string, std::string> extracted = testing::FilesBelow(media);
    for (const char* killedHolding : {"list.new", "list"}) {
        SCOPED_TRACE(std::string("killed once the run folder holds ") + killedHolding);
        fs::remove_all(media);
        fs::create_directories(media);
        WriteText(media / "kept.txt", "there before");
        ASSERT_NO_FATAL_FAILURE(ImportKilledOnceTheCommitHolds(copy, killedHolding));
        ASSERT_TRUE(HoldsARunFolder(mFolder));
        if (std::string(killedHolding) == "list.new") {
            EXPECT_EQ(testing::FilesBelow(media),
                      (std::map<std::string, std::string>{{(media / "kept.txt").string(), "there before"}}));
        }

        ASSERT_TRUE(InitializeWithMedia(copy));
        ASSERT_TRUE(mImporter->Import(FbxScene::Create(mManager.get(), "")))
            << mImporter->GetStatus().MessageText();
        // A commit it finished for the killed one is said among the warnings.
        const FbxErrorState& said = mImporter->GetStatus();
        std::string warnings;
        for (int32_t i = 0; i < said.HistoryCount(); ++i) warnings += said.HistoryAt(i);
        EXPECT_EQ(warnings.find("finished the commit of an earlier run: ") != std::string::npos,
                  std::string(killedHolding) == "list")
            << warnings;
        EXPECT_FALSE(HoldsARunFolder(mFolder));
        EXPECT_FALSE(fs::exists(media.string() + ".lock"));
        std::map<std::string, std::string> expected = extracted;
        expected[(media / "kept.txt").string()] = "there before";
        EXPECT_EQ(testing::FilesBelow(media), expected);
    }
}

// A file system that answers the removal of a folder not empty as it likes (vfat
// through FUSE: EPERM): the run folder of an import killed while it staged its media
// is removed by the next import all the same, which then commits whole. The removal is
// no reader family's: one shows it.
class FbxImportStageRemovalTest : public FbxFileReaderMediaTest {};

TEST_P(FbxImportStageRemovalTest, TheNextImportRemovesAKilledOnesFolderWhateverAFolderNotEmptyAnswers) {
    const std::string copy = ImportCopy("scene.fbx");
    const fs::path media = MediaFolderOf(copy);
    const std::map<std::string, std::string> extracted = testing::FilesBelow(media);
    fs::remove_all(media);
    ASSERT_NO_FATAL_FAILURE(ImportKilledOnceTheCommitHolds(copy, "list.new"));
    const fs::path killed = mFolder.string() + ".killed";
    fs::remove_all(killed);
    fs::copy(mFolder, killed, fs::copy_options::recursive);
    for (const int answer : {EPERM, EACCES, EBUSY}) {
        SCOPED_TRACE(platform::ErrorText(answer));
        fs::remove_all(mFolder);
        fs::copy(killed, mFolder, fs::copy_options::recursive);
        ASSERT_TRUE(HoldsARunFolder(mFolder));
        const testing_support::FolderNotEmptyAnswers fileSystem(answer);
        ASSERT_TRUE(InitializeWithMedia(copy));
        EXPECT_TRUE(mImporter->Import(FbxScene::Create(mManager.get(), "")))
            << mImporter->GetStatus().MessageText();
        EXPECT_FALSE(HoldsARunFolder(mFolder));
        EXPECT_EQ(testing::FilesBelow(media), extracted);
    }
    fs::remove_all(killed);
}

INSTANTIATE_TEST_SUITE_P(OneReader, FbxImportStageRemovalTest, ::testing::Values(kMediaReaderFixtures[0]));

// The import holds the media folder's lock while it reads, as a converter's run does,
// and lets it go at its end; where no lock file can be had (a folder at its name),
// it reads without a run folder, its media made as it goes, and says so.
TEST_P(FbxFileReaderMediaTest, AnImportHoldsTheMediaFoldersLockOrSaysWhyNot) {
    const std::string copy = ImportCopy("scene.fbx");
    const fs::path media = MediaFolderOf(copy);
    const std::map<std::string, std::string> extracted = testing::FilesBelow(media);
    const std::string lockName = media.string() + FbxFileLock::kNameLockEnding;
    for (const bool folderAtTheLock : {false, true}) {
        SCOPED_TRACE(folderAtTheLock ? "a folder at the lock's name" : "the lock to be had");
        fs::remove_all(media);
        if (folderAtTheLock) fs::create_directories(lockName);
        struct Listener {
            std::string media;
            int heard = 0;
            int heldElsewhere = 0;
            static bool Heard(void* self, float, const char*) {
                Listener& listener = *static_cast<Listener*>(self);
                FbxFileLock probe;
                ++listener.heard;
                if (!probe.TakeName(listener.media.c_str(), 0) && probe.HeldElsewhere())
                    ++listener.heldElsewhere;
                return true;
            }
        } listener{media.string()};
        ASSERT_TRUE(InitializeWithMedia(copy));
        mImporter->GetProgress().SetCallback(&Listener::Heard, &listener);
        ASSERT_TRUE(mImporter->Import(FbxScene::Create(mManager.get(), "")))
            << mImporter->GetStatus().MessageText();
        mImporter->GetProgress().SetCallback(nullptr, nullptr);
        ASSERT_GT(listener.heard, 0);
        EXPECT_EQ(testing::FilesBelow(media), extracted);
        EXPECT_FALSE(HoldsARunFolder(mFolder));
        const FbxErrorState& status = mImporter->GetStatus();
        std::string warnings;
        for (int32_t i = 0; i < status.HistoryCount(); ++i) warnings += status.HistoryAt(i);
        if (folderAtTheLock) {
            EXPECT_EQ(listener.heldElsewhere, 0);
            EXPECT_NE(warnings.find(lockName + ": a folder stands at the lock file's name"),
                      std::string::npos)
                << warnings;
            EXPECT_TRUE(fs::is_directory(lockName));
            fs::remove(lockName);
            // Made as the read went: the read's to take back.
            mImporter->RemoveExtractedMedia();
            EXPECT_FALSE(fs::exists(media));
        } else {
            EXPECT_EQ(listener.heldElsewhere, listener.heard);
            EXPECT_FALSE(fs::exists(lockName));
        }
    }
}

// A file named as its own media folder ("scene.fbm", or "scene.FBM" where the file system
// takes case for none, its spellings numbered as one entry or apart) has no folder beside
// it for its media: with media to extract, its import answers false, saying so, and
// leaves the file alone in its folder; without, it reads, on the one lock of its name.
TEST(FbxFileReaderOwnNameTest, AFileNamedAsItsMediaFolderReadsOnlyWithoutMedia) {
    struct Case {
        const char* fixture;
        bool imported;
    };
    const Case cases[] = {{kMediaReaderFixtures[0], false},
                          {kMediaReaderFixtures[1], false},
                          {kMediaReaderFixtures[2], false},
                          {"converter7_7400.fbx", true}};
    using Numbers = testing_support::CaseInsensitiveNames::Numbers;
    struct Naming {
        const char* name;
        std::optional<Numbers> caseInsensitive;
    };
    const Naming namings[] = {{"scene.fbm", std::nullopt},
                              {"scene.FBM", Numbers::eOnePerEntry},
                              {"scene.FBM", Numbers::eOnePerSpelling}};
    for (const Naming& naming : namings)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.fixture);
            SCOPED_TRACE(naming.name);
            SCOPED_TRACE(!naming.caseInsensitive                            ? "case told apart"
                         : *naming.caseInsensitive == Numbers::eOnePerEntry ? "one number an entry"
                                                                            : "one number a spelling");
            const fs::path folder = fs::path(testing::ScratchPath("reader_media")) / "own_name";
            fs::remove_all(folder);
            fs::create_directories(folder);
            const fs::path copy = folder / naming.name;
            fs::copy_file(testing::FixturePath(c.fixture), copy);
            std::optional<testing_support::CaseInsensitiveNames> caseInsensitive;
            if (naming.caseInsensitive) caseInsensitive.emplace(folder.string(), *naming.caseInsensitive);
            FbxOwnedManager manager;
            manager.reset(FbxObjectManager::Create());
            FbxImporter* importer = FbxImporter::Create(manager.get(), "");
            FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
            settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
            ASSERT_TRUE(importer->InitializeByName(copy.string().c_str(), -1, settings))
                << importer->GetStatus().MessageText();
            EXPECT_EQ(importer->Import(FbxScene::Create(manager.get(), "")), c.imported)
                << importer->GetStatus().MessageText();
            if (!c.imported) {
                EXPECT_EQ(std::string(importer->GetStatus().MessageText()),
                          std::string(naming.name) +
                              ": the media folder's name is the input's own: nothing is extracted");
            }
            caseInsensitive.reset();
            std::vector<std::string> entries;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                entries.push_back(entry.path().filename().string());
            EXPECT_EQ(entries, std::vector<std::string>{naming.name});
            fs::remove_all(folder);
        }
}

// An import of the copy with `allowed` allocations (kUnlimited: all of them), on
// the calling thread or on a worker: its answer, and the allocations used when the
// read last reported progress (its end, just before the commit) and in all.
struct FbxLimitedImport {
    bool imported = false;
    int atReadEnd = 0;
    int used = 0;
};

FbxLimitedImport ImportWithAllocations(FbxObjectManager& manager, FbxImporter& importer,
                                       const std::string& copy, int allowed, bool nonBlocking) {
    FbxIOSettings* settings = FbxIOSettings::Create(&manager, "IOSRoot");
    settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
    EXPECT_TRUE(importer.InitializeByName(copy.c_str(), -1, settings)) << importer.GetStatus().MessageText();
    FbxScene* scene = FbxScene::Create(&manager, "");
    struct Counter {
        const testing::FbxAllocationLimit& limit;
        std::atomic<int> atReadEnd{0};
        static bool Heard(void* self, float, const char*) {
            Counter& counter = *static_cast<Counter*>(self);
            counter.atReadEnd = counter.limit.Used();
            return true;
        }
    };
    FbxLimitedImport result;
    {
        const testing::FbxAllocationLimit limit(allowed);
        Counter counter{limit};
        importer.GetProgress().SetCallback(&Counter::Heard, &counter);
        result.imported = importer.Import(scene, nonBlocking);
        if (nonBlocking && result.imported) {
            while (importer.IsImportRunning()) std::this_thread::yield();
            result.imported = importer.GetLastImportResult();
        }
        importer.GetProgress().SetCallback(nullptr, nullptr);
        result.atReadEnd = counter.atReadEnd;
        result.used = limit.Used();
    }
    FbxObject::Destroy(scene);
    return result;
}

// Memory refused at each allocation from the read's end through the commit of the
// import's own set (and a little before, where the count drifts), on either path (no
// folder is read through the C library's memory): an import either answers true with
// every media file at its name, or false, saying memory ran out, with the media folder
// as it was (a user's file at a media name kept), no run folder and no lock file left.
TEST_P(FbxFileReaderMediaTest, ACommitRefusedMemoryAnswersFalseWithTheEarlierMedia) {
    const std::string copy = ImportCopy("scene.fbx");
    const fs::path media = MediaFolderOf(copy);
    const std::map<std::string, std::string> extracted = testing::FilesBelow(media);
    const fs::path userFile = extracted.begin()->first;
    std::map<std::string, std::string> committed = extracted;
    committed[(media / "kept.txt").string()] = "there before";
    const std::map<std::string, std::string> earlier = {{(media / "kept.txt").string(), "there before"},
                                                        {userFile.string(), "the user's own"}};
    for (const bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "on a worker" : "on the calling thread");
        const FbxLimitedImport whole = ImportWithAllocations(
            *mManager, *mImporter, copy, testing::FbxAllocationLimit::kUnlimited, nonBlocking);
        ASSERT_TRUE(whole.imported) << mImporter->GetStatus().MessageText();
        ASSERT_GT(whole.used, whole.atReadEnd);
        int refused = 0;
        for (int allowed = std::max(0, whole.atReadEnd - 20); allowed <= whole.used; ++allowed) {
            SCOPED_TRACE(std::to_string(allowed) + " of " + std::to_string(whole.used) +
                         " allocations allowed");
            fs::remove_all(media);
            fs::create_directories(userFile.parent_path());
            for (const auto& [path, text] : earlier) WriteText(path, text);
            if (ImportWithAllocations(*mManager, *mImporter, copy, allowed, nonBlocking).imported) {
                EXPECT_EQ(testing::FilesBelow(media), committed);
            } else {
                ++refused;
                EXPECT_EQ(mImporter->GetStatus().Code(), eFbxInsufficientMemory)
                    << mImporter->GetStatus().MessageText();
                EXPECT_STREQ(mImporter->GetStatus().MessageText(), "Insufficient memory");
                EXPECT_EQ(testing::FilesBelow(media), earlier);
            }
            EXPECT_FALSE(HoldsARunFolder(mFolder));
            EXPECT_FALSE(fs::exists(media.string() + FbxFileLock::kNameLockEnding));
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_GT(refused, 0);
    }
}

// Whether the path's last part is a run folder's name (".<stem>.tarvik-" and six letters).
bool IsARunFolderName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* leaf = slash ? slash + 1 : path;
    return leaf[0] == '.' && std::strstr(leaf, ".tarvik-") != nullptr;
}

// Before each step of a commit in gCommitFolder: once its run folder holds its list
// (past the point), memory is refused; and, with gSaveAt set, once the earlier file at
// that name has been set aside, the user saves a file there, as an editor would.
std::string gCommitFolder;
std::string gSaveAt;
void RefuseMemoryPastThePoint(int32_t) {
    for (const fs::directory_entry& entry : fs::directory_iterator(gCommitFolder)) {
        const fs::path run = entry.path();
        if (run.filename().string().find(".tarvik-") == std::string::npos || !fs::exists(run / "list"))
            continue;
        testing::gAllocationsLeft = 0;
        std::error_code noOld;
        if (!gSaveAt.empty() && !fs::is_empty(run / "old", noOld) && !noOld && !fs::exists(gSaveAt)) {
            WriteText(gSaveAt, "the user's save");
            gSaveAt.clear();
        }
    }
}

// Past its point a commit takes no memory, what it has to say included: with memory
// refused from the point on, on either path, an import whose run folder cannot be
// removed has its media in place, answers true and says what stays; one whose media
// name the user took meanwhile answers false, naming it, not as memory running out.
TEST_P(FbxFileReaderMediaTest, PastItsPointACommitSaysWhatStaysWithoutMemory) {
    const std::string copy = ImportCopy("scene.fbx");
    const fs::path media = MediaFolderOf(copy);
    const std::map<std::string, std::string> extracted = testing::FilesBelow(media);
    const std::string userFile = extracted.begin()->first;
    const struct {
        const char* label;
        bool removalRefused;
        bool saved;
        bool imported;
        std::vector<std::string> said;
    } cases[] = {
        {"the run folder's removal refused",
         true,
         false,
         true,
         {"could not remove ", ": Permission denied (the next run removes it)"}},
        {"a media name taken meanwhile",
         false,
         true,
         false,
         {"Unable to put the extracted media in place: " + userFile + " was made meanwhile and stays"}},
    };
    for (const bool nonBlocking : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (nonBlocking ? ", on a worker" : ", on the calling thread"));
            WriteText(userFile, "the user's own");
            FbxIOSettings* settings = FbxIOSettings::Create(mManager.get(), "IOSRoot");
            settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
            ASSERT_TRUE(mImporter->InitializeByName(copy.c_str(), -1, settings));
            gCommitFolder = mFolder.string();
            gSaveAt = c.saved ? userFile : "";
            bool imported = false;
            {
                // The removal of a run folder (".<stem>.tarvik-" and six letters),
                // by its path or by its name in the folder holding it, refused as in
                // a folder the user may not write.
                const bool refuse = c.removalRefused;
                const auto refused = testing_support::Refused<&platform::SystemCalls::rmdir>(
                    EACCES, [refuse](const char* path) { return refuse && IsARunFolderName(path); });
                const auto refusedAt = testing_support::Refused<&platform::SystemCalls::unlinkat>(
                    EACCES, [refuse](int, const char* name, int flags) {
                        return refuse && (flags & AT_REMOVEDIR) && IsARunFolderName(name);
                    });
                const testing::FbxAllocationLimit limit(testing::FbxAllocationLimit::kUnlimited);
                FbxSetRunFolderStepHook(RefuseMemoryPastThePoint);
                imported = mImporter->Import(FbxScene::Create(mManager.get(), ""), nonBlocking);
                while (nonBlocking && mImporter->IsImportRunning()) std::this_thread::yield();
                if (nonBlocking) imported = imported && mImporter->GetLastImportResult();
                FbxSetRunFolderStepHook(nullptr);
                EXPECT_EQ(testing::gAllocationsLeft, 0) << "refused from the point, and none asked for after";
            }
            const FbxErrorState& status = mImporter->GetStatus();
            std::string said = status.MessageText();
            for (int32_t i = 0; i < status.HistoryCount(); ++i)
                said += std::string("\n") + status.HistoryAt(i);
            EXPECT_EQ(imported, c.imported) << said;
            EXPECT_EQ(status.Code(), c.imported ? eFbxSuccess : eFbxUnknownError) << said;
            for (const std::string& part : c.said) EXPECT_NE(said.find(part), std::string::npos) << said;
            std::map<std::string, std::string> expected = extracted;
            if (c.saved) expected[userFile] = "the user's save";
            EXPECT_EQ(testing::FilesBelow(media), expected);
            for (const fs::directory_entry& entry : fs::directory_iterator(mFolder)) {
                if (entry.path().filename().string().find(".tarvik-") != std::string::npos)
                    fs::remove_all(entry.path());
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachReader, FbxFileReaderMediaTest, ::testing::ValuesIn(kMediaReaderFixtures));

// Imports the file with its media extracted under a memory line of that limit in a
// process of its own whose every block the line counts (import_under_line); whether
// it read the file, and then the line's peak.
bool ImportUnderLine(const fs::path& path, int64_t limit, int64_t& peak) {
    const std::string command = std::string(IMPORT_UNDER_LINE_PROGRAM) + " '" + path.string() + "' " +
                                std::to_string(limit) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char line[64] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    long long read = 0;
    if (!got || status != 0 || std::sscanf(line, "read %lld", &read) != 1) return false;
    peak = read;
    return true;
}

// A read the memory line refuses, at limits stepped below the peak of a whole read,
// leaves none of the media it extracted before the refusal: the scene still holds the
// line at its limit when they are taken back, which needs no memory.
TEST(FbxFileReaderMediaLineTest, AReadTheLineRefusesLeavesNoMedia) {
    for (const char* fixture : {"media5_5800.fbx", "camera_extras7_ascii_7400.fbx", "rigscene7_7500.fbx"}) {
        SCOPED_TRACE(fixture);
        const fs::path folder = fs::path(testing::ScratchPath("reader_media_line")) / fixture;
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path copy = folder / "scene.fbx";
        fs::copy_file(testing::FixturePath(fixture), copy);
        int64_t peak = 0;
        ASSERT_TRUE(ImportUnderLine(copy, INT64_MAX, peak));
        ASSERT_GT(testing::FilesBelow(folder).size(), 1u) << "the read extracts media";
        fs::remove_all(folder / "scene.fbm");
        // The media are written late in these reads: the limits that refuse after them
        // lie just below the peak, a thousandth of it apart.
        int refused = 0;
        for (int step = 1; step <= 60; ++step) {
            const int64_t limit = peak - peak * step / 1000;
            SCOPED_TRACE("limit " + std::to_string(limit) + " of a peak of " + std::to_string(peak));
            int64_t ignored = 0;
            if (ImportUnderLine(copy, limit, ignored)) continue;
            ++refused;
            EXPECT_FALSE(fs::exists(folder / "scene.fbm"));
            EXPECT_EQ(testing::FilesBelow(folder).size(), 1u);
            fs::remove_all(folder / "scene.fbm");
        }
        EXPECT_GT(refused, 0);
        fs::remove_all(folder);
    }
}

// A scene whose one large embedded file (a video's content, a container's template, a
// file of the "Embedding" section) the read gathers whole before writing it, under
// lines below the peak of a whole read: each read either fails, leaving no media, or
// has the file whole. A gathering the line refuses is no file to leave out of a read
// that succeeds.
TEST(FbxFileReaderMediaLineTest, AGatheringTheLineRefusesFailsTheRead) {
    const fs::path folder = fs::path(testing::ScratchPath("reader_media_gathered"));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Three chunks, the last a short one.
    constexpr size_t kBytes = 2100000;
    const std::pair<const char*, const char*> cases[] = {
        {"media7_text", "big.mov"},
        {"media6_text", "big.mov"},
        {"media7_binary", "big.mov"},
        {"template7_text", "templates/pkg/Big.template"},
        {"template6_text", "templates/pkg/Big.template"},
        {"embedding7_text", "big.mov"},
    };
    // The cases' scenes alone.
    std::string write = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/fbxbigmedia.py\" " +
                        std::to_string(kBytes) + " '" + folder.string() + "'";
    for (const auto& [name, written] : cases) write += " " + std::string(name) + ".fbx";
    ASSERT_EQ(std::system(write.c_str()), 0);
    for (const auto& [name, written] : cases) {
        SCOPED_TRACE(name);
        const fs::path scene = folder / (std::string(name) + ".fbx");
        const fs::path media = folder / (std::string(name) + ".fbm");
        int64_t peak = 0;
        ASSERT_TRUE(ImportUnderLine(scene, INT64_MAX, peak));
        const std::string whole = testing::FileText(media / written);
        ASSERT_EQ(whole.size(), kBytes);
        fs::remove_all(media);
        int refused = 0;
        for (const int percent : {90, 75, 60}) {
            const int64_t limit = peak / 100 * percent;
            SCOPED_TRACE("limit " + std::to_string(limit) + " of a peak of " + std::to_string(peak));
            int64_t ignored = 0;
            if (ImportUnderLine(scene, limit, ignored)) {
                EXPECT_TRUE(testing::FileText(media / written) == whole) << "the file is missing or cut";
            } else {
                ++refused;
                EXPECT_FALSE(fs::exists(media));
            }
            fs::remove_all(media);
        }
        EXPECT_GT(refused, 0);
    }
    fs::remove_all(folder);
}

// A scene that is mostly one embedded file holds its bytes no more often than
// its form needs while the read gathers them into one file: a binary scene the
// record's bytes and the file gathered, twice the file; a text scene its base64 twice
// as the block is parsed (the gathered text, in room at most twice its size, and the
// values), 4 x the file at most, then the values and the file gathered. Each read's
// line peak against the same scene's with a file of a few bytes. The file is just past
// 2 MiB, where a buffer that doubled as the bytes came in would hold 4 MiB.
TEST(FbxFileReaderMediaLineTest, AGatheredFileIsHeldOnce) {
    // A video in each reader's family: FBX 7 and 6.1 binary, FBX 7 and 5.8 text; and
    // the same file in the FBX 7 "Embedding" section, binary and text.
    const std::pair<const char*, double> cases[] = {{"media7_binary", 2.25},     {"media6_binary", 2.25},
                                                    {"media7_text", 4.25},       {"media5_text", 4.25},
                                                    {"embedding7_binary", 2.25}, {"embedding7_text", 4.25}};
    const fs::path folder = fs::path(testing::ScratchPath("reader_media_held"));
    fs::remove_all(folder);
    constexpr size_t kBytes = 2100000;
    for (const auto& [size, below] : {std::pair<size_t, const char*>{kBytes, "big"}, {1000, "small"}}) {
        fs::create_directories(folder / below);
        std::string write = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/fbxbigmedia.py\" " +
                            std::to_string(size) + " '" + (folder / below).string() + "'";
        for (const auto& [name, most] : cases) write += " " + std::string(name) + ".fbx";
        ASSERT_EQ(std::system(write.c_str()), 0);
    }
    for (const auto& [name, most] : cases) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".fbx";
        int64_t big = 0, small = 0;
        ASSERT_TRUE(ImportUnderLine(folder / "big" / file, INT64_MAX, big));
        ASSERT_TRUE(ImportUnderLine(folder / "small" / file, INT64_MAX, small));
        EXPECT_LE(double(big - small), most * double(kBytes));
    }
    fs::remove_all(folder);
}

// An embedded file whose bytes are not all there as its file says fails the read,
// naming the file and the field, and nothing of it is left; a file of no bytes is
// extracted empty. A text chunk whose quote nothing closes (at its line's end, before
// a comma or a brace) is damage as in a numeric list. Each case in every form that can carry it
// (fbxbigmedia.py
// --damaged): videos of FBX 7.4, 6.1 and 5.8, templates of FBX 7 and 6.1, and the
// FBX 7 "Embedding" section, text and binary.
TEST(FbxFileReaderDamagedMediaTest, AnEmbeddedFileIsWholeOrTheReadFails) {
    struct Scene {
        const char* name;
        bool text;
        bool embedding;     // in the "Embedding" section, its chunks "BinaryData"
        const char* below;  // where the file goes below the media folder
    };
    const Scene scenes[] = {
        {"media7_text", true, false, "big.mov"},
        {"media6_text", true, false, "big.mov"},
        {"media5_text", true, false, "big.mov"},
        {"template7_text", true, false, "templates/pkg/Big.template"},
        {"template6_text", true, false, "templates/pkg/Big.template"},
        {"embedding7_text", true, true, "big.mov"},
        {"media7_binary", false, false, "big.mov"},
        {"media6_binary", false, false, "big.mov"},
        {"embedding7_binary", false, true, "big.mov"},
    };
    enum class Forms { eText, eEvery, eEmbedding };
    struct Case {
        const char* name;
        Forms forms;
        // What the read says after "its": of the chunk, after "value" or "chunk" (the
        // field's word), else the whole; null for both: a sound file of no bytes.
        const char* chunk;
        const char* whole;
    };
    const Case cases[] = {
        {"middle_not_base64", Forms::eText, "2 of 3 holds a character that is no base64", nullptr},
        {"padding_inside", Forms::eText, "2 of 3 holds padding before its end", nullptr},
        {"lone_not_base64", Forms::eText, "1 of 1 holds a character that is no base64", nullptr},
        {"lone_length", Forms::eText, "1 of 1 has a length that is no multiple of 4", nullptr},
        // A NUL inside the quotes is one of the value's bytes, not its end.
        {"lone_nul", Forms::eText, "1 of 1 holds a character that is no base64", nullptr},
        {"first_nul", Forms::eText, "1 of 2 holds a character that is no base64", nullptr},
        // Whole base64 up to the line's end or the next quote, but not the chunk written.
        {"lone_open_quote", Forms::eText, "1 of 1 has a quote left open or text beside its quotes", nullptr},
        {"middle_open_quote", Forms::eText, "2 of 3 has a quote left open or text beside its quotes",
         nullptr},
        {"last_open_quote", Forms::eText, "3 of 3 has a quote left open or text beside its quotes", nullptr},
        {"middle_beside_quotes", Forms::eText, "2 of 3 has a quote left open or text beside its quotes",
         nullptr},
        {"empty_after", Forms::eEvery, "2 of 2 is empty", nullptr},
        {"empty_between", Forms::eEvery, "2 of 3 is empty", nullptr},
        {"declared_less", Forms::eEmbedding, nullptr, "\"Content\" declares 60 bytes and holds 2500"},
        {"declared_zero", Forms::eEmbedding, nullptr, "\"Content\" declares 0 bytes and holds 2500"},
        {"declared_more", Forms::eEmbedding, nullptr, "\"Content\" declares 2600 bytes and holds 2500"},
        {"declared_text", Forms::eEmbedding, nullptr, "\"Content\" declares no byte count"},
        {"empty_file", Forms::eEvery, nullptr, nullptr},
        {"no_chunks", Forms::eEmbedding, nullptr, nullptr},
    };
    const fs::path folder = fs::path(testing::ScratchPath("reader_media_damaged"));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string write = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/fbxbigmedia.py\" --damaged '" +
                              folder.string() + "'";
    ASSERT_EQ(std::system(write.c_str()), 0);
    for (const Scene& scene : scenes) {
        for (const Case& c : cases) {
            if ((c.forms == Forms::eText && !scene.text) ||
                (c.forms == Forms::eEmbedding && !scene.embedding))
                continue;
            const std::string stem = std::string(scene.name) + "_" + c.name;
            SCOPED_TRACE(stem);
            const fs::path path = folder / (stem + ".fbx");
            ASSERT_TRUE(fs::exists(path));
            FbxOwnedManager manager;
            manager.reset(FbxObjectManager::Create());
            FbxImporter* importer = FbxImporter::Create(manager.get(), "");
            FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
            ASSERT_TRUE(importer->InitializeByName(path.string().c_str(), -1, settings))
                << importer->GetStatus().MessageText();
            const bool read = importer->Import(FbxScene::Create(manager.get(), ""));
            const fs::path written = folder / (stem + ".fbm") / scene.below;
            if (!c.chunk && !c.whole) {
                EXPECT_TRUE(read) << importer->GetStatus().MessageText();
                EXPECT_TRUE(fs::exists(written) && fs::file_size(written) == 0);
                continue;
            }
            // The name as the file gives it; a template's, as the path the reader made.
            const std::string named =
                scene.below[0] == 't' ? stem + ".fbm/" + scene.below : std::string(scene.below);
            const std::string reason =
                c.chunk
                    ? std::string(scene.embedding ? "\"BinaryData\" chunk " : "\"Content\" value ") + c.chunk
                    : std::string(c.whole);
            EXPECT_FALSE(read);
            EXPECT_EQ(importer->GetStatus().Code(), eFbxUnknownError);
            EXPECT_EQ(std::string(importer->GetStatus().MessageText()),
                      "Embedded file '" + named + "': its " + reason);
            EXPECT_FALSE(fs::exists(written));
        }
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vuvuvu::reader_media_test
