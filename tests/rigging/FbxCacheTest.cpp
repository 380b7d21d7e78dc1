/*
 * Tests how a point cache finds its file, opens it through the installed access for its format,
 * writes a header, answers channel questions and lets go again. The access is replaced by one that
 * records calls as text and answers from plain fields, so a test sets those fields, drives the
 * cache and compares the whole list of calls. Each fixture run has its own folder of small dummy
 * files, because the cache checks the disk before it calls the access. A count of living file
 * objects shows whether a failed open, a close or a destruction dropped what the access had made.
 */
#include "vuvuvu/rigging/FbxCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/rigging/FbxPointCacheAccess.h"
#include "vuvuvu/scenegraph/FbxCachedEffect.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

// An access that answers as it is told and logs every call it gets, so a test sees
// exactly what a cache hands the formats.
class LoggingCacheAccess : public FbxPointCacheAccess {
public:
    // One text per logged call, in order. Tests compare the whole list, so an extra, missing or
    // swapped call fails them. Questions such as FileVersion or FindChannel are not logged.
    std::vector<std::string> calls;
    // Answers the read side of all three formats: the PC2 open, the multi-channel description and
    // the Alembic open.
    bool openSucceeds = true;
    bool createSucceeds = true;
    // The cache accepts version 1; a test sets 2 to have the file refused after it was opened.
    int32_t pc2Version = 1;
    std::vector<std::string> channels{"points", "normals"};
    // Kept apart from the channel names so that a test can shorten this list alone and get a
    // channel that exists but has no interpretation.
    std::vector<std::string> interpretations{"position", "normal"};
    int32_t alive = 0;  // objects made and not yet dropped

    void Log(std::string call) { calls.push_back(std::move(call)); }

    class Pc2 : public FbxPc2File {
    public:
        // Keeps a reference to the access and changes its count again in the destructor, so the
        // access must outlive every object it makes. The other two classes do the same.
        explicit Pc2(LoggingCacheAccess& access) : mAccess(access) { ++mAccess.alive; }
        ~Pc2() override { --mAccess.alive; }
        bool OpenForRead(const char* path) override {
            mAccess.Log(std::string("pc2 open ") + path);
            return mAccess.openSucceeds;
        }
        int32_t FileVersion() const override { return mAccess.pc2Version; }
        bool Create(const char* path, int32_t points, int32_t frames, float start, float rate) override {
            // std::to_string prints a float with six decimals, so a start of 2.5 is logged as
            // "2.500000".
            mAccess.Log("pc2 create " + std::string(path) + " " + std::to_string(points) + " " +
                        std::to_string(frames) + " " + std::to_string(start) + " " + std::to_string(rate));
            return mAccess.createSucceeds;
        }
        bool Finish() override {
            mAccess.Log("pc2 finish");
            return true;
        }

    private:
        LoggingCacheAccess& mAccess;
    };

    class MultiChannel : public FbxMultiChannelCache {
    public:
        explicit MultiChannel(LoggingCacheAccess& access) : mAccess(access) { ++mAccess.alive; }
        ~MultiChannel() override { --mAccess.alive; }
        bool ReadDescription(const char* folder, const char* name) override {
            mAccess.Log(std::string("mc read ") + folder + " " + name);
            return mAccess.openSucceeds;
        }
        // Logged as a call of its own, so that a test can see it follow the reading of the
        // description.
        void EnableReading() override { mAccess.Log("mc enable"); }
        bool CreateDescription(const char* folder, const char* fileName, bool perFrame, const char* extension,
                               int32_t ticks) override {
            // The words "per-frame" appear just when the flag is set; their absence in an expected
            // text means one file for all frames.
            mAccess.Log(std::string("mc create ") + folder + " " + fileName + " " +
                        (perFrame ? "per-frame " : "") + extension + " " + std::to_string(ticks));
            return mAccess.createSucceeds;
        }
        bool AddChannel(const char* name, int32_t dataType, const char* interpretation) override {
            mAccess.Log(std::string("mc channel ") + name + " " + std::to_string(dataType) + " " +
                        interpretation);
            return true;
        }
        int32_t ChannelCount() const override { return int32_t(mAccess.channels.size()); }
        // Gives the position of the first channel of that name, or -1.
        int32_t FindChannel(const char* name) const override {
            for (size_t i = 0; i < mAccess.channels.size(); ++i) {
                if (mAccess.channels[i] == name) return int32_t(i);
            }
            return -1;
        }
        bool ChannelInterpretation(int32_t index, FbxCharString& interpretation) const override {
            // The cast turns a negative index into a huge one, so this single comparison refuses
            // both ends of the range.
            if (size_t(index) >= mAccess.interpretations.size()) return false;
            interpretation = mAccess.interpretations[size_t(index)].c_str();
            return true;
        }
        bool Finish() override {
            mAccess.Log("mc finish");
            return true;
        }

    private:
        LoggingCacheAccess& mAccess;
    };

    class Alembic : public FbxAlembicCache {
    public:
        explicit Alembic(LoggingCacheAccess& access) : mAccess(access) { ++mAccess.alive; }
        ~Alembic() override { --mAccess.alive; }
        bool Open(const char* path) override {
            mAccess.Log(std::string("abc open ") + path);
            return mAccess.openSucceeds;
        }
        int32_t FindChannel(const char* name) const override {
            return std::string(name) == "points" ? 0 : -1;
        }

    private:
        LoggingCacheAccess& mAccess;
    };

    // Passes ownership to the cache. When it drops the object the destructor lowers the count,
    // which is how the tests notice a leak.
    FbxOwned<FbxPc2File> MakePc2File() override { return FbxOwned<FbxPc2File>(FbxNew<Pc2>(*this)); }
    FbxOwned<FbxMultiChannelCache> MakeMultiChannelCache() override {
        return FbxOwned<FbxMultiChannelCache>(FbxNew<MultiChannel>(*this));
    }
    FbxOwned<FbxAlembicCache> MakeAlembicCache() override {
        return FbxOwned<FbxAlembicCache>(FbxNew<Alembic>(*this));
    }
};

// Holds the manager, a folder for the running test and the logging access. The access is a member,
// so it still exists when TearDown destroys the manager.
class FbxCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        // The test's name is part of the path, so two tests do not meet each other's files.
        mFolder = fs::path(testing::ScratchPath("cache_test")) /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an interrupted run may have left; an old FIFO, for one, would make mkfifo
        // fail.
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "sub");
        // The content is no valid cache of any format. The logging access never reads it, but the
        // cache needs regular files to be there.
        for (const char* name : {"pts.pc2", "mc.xml", "anim.abc", "sub/moved.pc2"})
            std::ofstream(mFolder / name) << "cache";
    }
    void TearDown() override {
        // Destroyed while mAccess still lives, since a cache left open by a test holds objects
        // that refer to it.
        mManager->Destroy();
        fs::remove_all(mFolder);
    }

    // Installs the logging access for the cache's calls.
    void Install() { mPrevious = FbxSetPointCacheAccess(&mAccess); }
    // Puts the former access back at the end of the scope, also when an ASSERT leaves the test
    // early. The former access may be null, so mPrevious pointing at mAccess itself is the sign
    // that nothing was installed. Two installs in a row would record that same value and the
    // restore would be skipped, so each Install needs its own Uninstall.
    struct Uninstall {
        FbxCacheTest* test;
        ~Uninstall() {
            if (test->mPrevious != &test->mAccess) FbxSetPointCacheAccess(test->mPrevious);
        }
    };

    // Makes a cache that is closed and owned by the manager, with its format and both names set.
    // Nothing looks at the disk until it is opened.
    FbxCache* Cache(FbxCacheFileFormat format, const std::string& relative, const std::string& absolute) {
        FbxCache* cache = FbxCache::Create(mManager, "cache");
        cache->SetFileFormatCode(int32_t(format), nullptr);
        cache->SetCacheFileName(relative.c_str(), absolute.c_str(), nullptr);
        return cache;
    }
    // The full path of a name in the test's folder. An empty name gives the folder with a slash at
    // its end.
    std::string In(const char* name) const { return (mFolder / name).string(); }

    FbxObjectManager* mManager = nullptr;
    fs::path mFolder;
    LoggingCacheAccess mAccess;
    FbxPointCacheAccess* mPrevious = &mAccess;
};

TEST_F(FbxCacheTest, IsRegisteredWithItsThreeProperties) {
    EXPECT_EQ(FbxObjectManager::FindClassByName("FbxCache"), FbxCache::ClassId);
    FbxCache* cache = FbxCache::Create(mManager, "points");
    ASSERT_NE(cache, nullptr);
    // Without a container there is no manager to create the object in, and the answer is null.
    EXPECT_EQ(FbxCache::CreateInContainer(nullptr, "none"), nullptr);
    const struct {
        const char* name;
        const FbxPropertyRef& handle;
        const char* dataType;
    } properties[] = {{"CacheFileName", cache->CacheFileName(), "KString"},
                      {"CacheAbsoluteFileName", cache->CacheAbsoluteFileName(), "KString"},
                      {"CacheFileType", cache->CacheFileType(), "Enum"}};
    for (const auto& p : properties) {
        SCOPED_TRACE(p.name);
        // The handle the cache keeps must be the very property that a search by name finds below
        // its root, not a second one.
        EXPECT_TRUE(p.handle.IsSameAs(cache->RootProperty().FindChildByName(p.name, FbxNameMatch::eExact)));
        EXPECT_STREQ(p.handle.GetDataType().GetNameText(), p.dataType);
        EXPECT_TRUE(p.handle.TestFlag(eFbxPropertyDeclared));
    }
    // The format property is an enum without listed entries, and a new cache reads as code 0.
    EXPECT_EQ(cache->CacheFileType().GetEnumCount(), 0);
    EXPECT_EQ(cache->FileFormatCode(), 0);
    EXPECT_FALSE(cache->IsOpen());

    FbxErrorState status;
    // Starts from an error, so the success checked below can come only from the call resetting the
    // status.
    status.SetCodeDefault(eFbxInvalidFile);
    cache->SetCacheFileName("rel.pc2", "/abs/rel.pc2", &status);
    EXPECT_EQ(status.Code(), eFbxSuccess);
    cache->SetFileFormatCode(int32_t(FbxCacheFileFormat::eAlembic), &status);
    FbxCharString relative, absolute;
    cache->GetCacheFileName(relative, absolute);
    EXPECT_STREQ(relative.Text(), "rel.pc2");
    EXPECT_STREQ(absolute.Text(), "/abs/rel.pc2");
    // Pins the number behind eAlembic to 3, as the code is stored as a plain integer.
    EXPECT_EQ(cache->FileFormatCode(), 3);
}

// What an open for reading hands the access, or the message it fails with, by the
// cache's names and format; the built-in access is used where the case says so.
TEST_F(FbxCacheTest, OpenForReadFindsTheFileByItsNames) {
    const std::string folder = mFolder.string();
    // The same file with a backslash before its name. The call logged for it must show a slash.
    std::string backslashed = folder + "\\pts.pc2";
    // One open for reading: the names given, the calls expected in order and the message on
    // failure. An empty list of calls means the access was not reached. The multi-channel case
    // shows "mc.xml" split into its folder and "mc", and a file found nowhere is reported with
    // both places tried, the absolute name first.
    const struct Case {
        const char* label;
        FbxCacheFileFormat format;
        std::string relative, absolute;
        bool opened;
        std::vector<std::string> calls;
        std::string message;
    } cases[] = {
        {"unspecified",
         FbxCacheFileFormat::eUnspecified,
         "",
         In("pts.pc2"),
         false,
         {},
         "Invalid/unspecified cache format"},
        {"pc2 by absolute name",
         FbxCacheFileFormat::ePC2,
         "",
         In("pts.pc2"),
         true,
         {"pc2 open " + In("pts.pc2")},
         ""},
        {"backslashes", FbxCacheFileFormat::ePC2, "", backslashed, true, {"pc2 open " + In("pts.pc2")}, ""},
        {"multi-channel",
         FbxCacheFileFormat::eMultiChannel,
         "",
         In("mc.xml"),
         true,
         {"mc read " + folder + " mc", "mc enable"},
         ""},
        {"alembic",
         FbxCacheFileFormat::eAlembic,
         "",
         In("anim.abc"),
         true,
         {"abc open " + In("anim.abc")},
         ""},
        {"found nowhere",
         FbxCacheFileFormat::ePC2,
         "gone.pc2",
         In("gone.pc2"),
         false,
         {},
         "Cache file not found: " + In("gone.pc2") + ", " + FbxFilePath::AbsoluteOf("gone.pc2").Text()},
    };
    Install();
    Uninstall uninstall{this};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The access is shared by all cases, so the calls of the one before must go first.
        mAccess.calls.clear();
        FbxCache* cache = Cache(c.format, c.relative, c.absolute);
        FbxErrorState status;
        EXPECT_EQ(cache->OpenCacheForRead(&status), c.opened);
        EXPECT_EQ(mAccess.calls, c.calls);
        EXPECT_EQ(status.MessageText(), c.message);
        // The code follows from the message: an empty one means success, and each failure listed
        // here is an unknown error.
        EXPECT_EQ(status.Code(), c.message.empty() ? eFbxSuccess : eFbxUnknownError);
        EXPECT_EQ(cache->IsOpen(), c.opened);
        FbxObject::Destroy(cache);
        // The opened cases are never closed, so this also shows that destroying the cache drops
        // its file object.
        EXPECT_EQ(mAccess.alive, 0);
    }
}

// Cache names come from files: one naming a FIFO, a device or a folder must neither
// block nor reach the access, whichever name leads there.
TEST_F(FbxCacheTest, OpenForReadTakesOnlyRegularFiles) {
    // Opening a FIFO for reading waits until someone writes to it, so a cache that did not check
    // the kind of file first would hang here.
    const fs::path fifo = mFolder / "pipe.pc2";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((mFolder / "pipe.xml").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((mFolder / "pipe.abc").c_str(), 0600), 0);
    fs::create_directories(mFolder / "folder.pc2");
    const struct Case {
        const char* label;
        FbxCacheFileFormat format;
        std::string relative, absolute;
    } cases[] = {
        {"pc2 fifo", FbxCacheFileFormat::ePC2, "", In("pipe.pc2")},
        {"multi-channel fifo", FbxCacheFileFormat::eMultiChannel, "", In("pipe.xml")},
        {"alembic fifo", FbxCacheFileFormat::eAlembic, "", In("pipe.abc")},
        {"fifo by the relative name", FbxCacheFileFormat::ePC2, fifo.string(), "/nowhere/pipe.pc2"},
        {"folder", FbxCacheFileFormat::ePC2, "", In("folder.pc2")},
        {"device", FbxCacheFileFormat::ePC2, "/dev/zero", "/dev/zero"},
        // The expected "pts.pc2" is a regular file, but PC2 opens the name itself.
        {"fifo beside its regular expected file", FbxCacheFileFormat::ePC2, "", In("pts")},
        {"alembic fifo beside its regular expected file", FbxCacheFileFormat::eAlembic, "", In("anim")},
    };
    // These two FIFOs have no extension and stand beside the regular files pts.pc2 and anim.abc.
    // The check must look at the name that will be opened, not at a neighbour with the usual
    // extension.
    ASSERT_EQ(mkfifo((mFolder / "pts").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((mFolder / "anim").c_str(), 0600), 0);
    Install();
    Uninstall uninstall{this};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mAccess.calls.clear();
        FbxCache* cache = Cache(c.format, c.relative, c.absolute);
        FbxErrorState status;
        EXPECT_FALSE(cache->OpenCacheForRead(&status));
        // The refusal must come before the access sees the path, since by then an open could
        // already block.
        EXPECT_TRUE(mAccess.calls.empty());
        EXPECT_EQ(status.Code(), eFbxUnknownError);
        EXPECT_FALSE(cache->IsOpen());
        FbxObject::Destroy(cache);
        EXPECT_EQ(mAccess.alive, 0);
    }
}

// A cache moved with its scene: the absolute name points nowhere, the relative one
// (written on Windows) leads from the working folder to the file. The working folder's
// own name may hold a backslash, a letter here.
TEST_F(FbxCacheTest, OpenForReadRetriesFromTheWorkingFolder) {
    // On POSIX a backslash is an ordinary character, so this makes a single folder named "w\d"
    // with "sub" in it, not three nested ones.
    fs::create_directories(mFolder / "w\\d" / "sub");
    fs::copy_file(In("sub/moved.pc2"), In("w\\d/sub/moved.pc2"), fs::copy_options::overwrite_existing);
    for (const char* below : {"", "w\\d/"}) {
        SCOPED_TRACE(below);
        // With an empty name this ends in a slash as well, so the expected path below can be put
        // together by plain appending.
        const std::string folder = In(below);
        // The working folder belongs to the whole process, so it is kept here and set back right
        // after the open, before anything is checked.
        const FbxCharString working = FbxFilePath::WorkingFolder();
        FbxFilePath::ChangeWorkingFolder(folder.c_str());
        mAccess.calls.clear();
        Install();
        Uninstall uninstall{this};
        // The backslash in the relative name separates folders and has to become a slash, while
        // the one in the working folder's name must stay. In the second round the path therefore
        // ends in "w\d/sub/moved.pc2".
        FbxCache* cache = Cache(FbxCacheFileFormat::ePC2, "sub\\moved.pc2", "/nowhere/moved.pc2");
        FbxErrorState status;
        const bool opened = cache->OpenCacheForRead(&status);
        FbxFilePath::ChangeWorkingFolder(working.Text());
        EXPECT_TRUE(opened) << status.MessageText();
        // One call and no more: the absolute name that leads nowhere is passed over without
        // reaching the access.
        EXPECT_EQ(mAccess.calls, std::vector<std::string>{"pc2 open " + folder + "sub/moved.pc2"});
        FbxObject::Destroy(cache);
    }
}

TEST_F(FbxCacheTest, OpenCacheRefusesAndFailsWithTheFormatsAnswers) {
    Install();
    Uninstall uninstall{this};
    FbxErrorState status;
    // This one cache goes through every PC2 failure below, which also shows that a failed open
    // leaves it closed and ready for another try.
    FbxCache* cache = Cache(FbxCacheFileFormat::ePC2, "", In("pts.pc2"));

    FbxCacheOpenRequest tooSlow;
    // Zero, a negative rate and one as tiny as 1e-17 are refused. The writing test opens with
    // 1e-12, so the limit lies between those two.
    for (double rate : {0.0, 1e-17, -1.0}) {
        tooSlow.samplingRate = rate;
        EXPECT_FALSE(cache->OpenCache(tooSlow, &status)) << rate;
        EXPECT_STREQ(status.MessageText(), "Invalid sampling rate") << rate;
    }

    // Here the open itself succeeds and the version is refused afterwards, so the file object
    // exists already and must be dropped again.
    mAccess.pc2Version = 2;
    EXPECT_FALSE(cache->OpenCacheForRead(&status));
    EXPECT_STREQ(status.MessageText(), "Unsupported file version");
    EXPECT_FALSE(cache->IsOpen());
    EXPECT_EQ(mAccess.alive, 0);

    // The version is made good again, so that the failure can come only from the open.
    mAccess.pc2Version = 1;
    mAccess.openSucceeds = false;
    EXPECT_FALSE(cache->OpenCacheForRead(&status));
    EXPECT_FALSE(cache->IsOpen());
    EXPECT_EQ(mAccess.alive, 0);

    mAccess.createSucceeds = false;
    FbxCacheOpenRequest write;
    write.mode = FbxCacheOpenMode::eWrite;
    EXPECT_FALSE(cache->OpenCache(write, &status));
    // The message names the path the cache tried to create, made from the absolute name.
    EXPECT_EQ(status.MessageText(), "Cache file could not be created: " + mFolder.string() + "/pts.pc2");

    FbxCache* alembic = Cache(FbxCacheFileFormat::eAlembic, "", In("anim.abc"));
    mAccess.calls.clear();
    EXPECT_FALSE(alembic->OpenCache(write, &status));
    EXPECT_STREQ(status.MessageText(), "Alembic Cache file write is not supported");
    // The refusal depends on the format alone, so no Alembic object is asked for anything.
    EXPECT_TRUE(mAccess.calls.empty());
}

TEST_F(FbxCacheTest, AnOpenCacheIsNotOpenedAgain) {
    Install();
    Uninstall uninstall{this};
    FbxCache* cache = Cache(FbxCacheFileFormat::ePC2, "", In("pts.pc2"));
    FbxErrorState status;
    ASSERT_TRUE(cache->OpenCacheForRead(&status));
    // Opening for reading once more succeeds without doing anything: the log checked below still
    // holds a single open.
    EXPECT_TRUE(cache->OpenCacheForRead(&status));
    FbxCacheOpenRequest write;
    write.mode = FbxCacheOpenMode::eWrite;
    // A cache open for reading does not change to writing; it has to be closed first. The refusal
    // leaves the open file as it was.
    EXPECT_FALSE(cache->OpenCache(write, &status));
    EXPECT_EQ(mAccess.calls, std::vector<std::string>{"pc2 open " + In("pts.pc2")});
    EXPECT_EQ(mAccess.alive, 1);

    EXPECT_TRUE(cache->CloseCache(&status));
    EXPECT_FALSE(cache->IsOpen());
    EXPECT_EQ(mAccess.alive, 0);
    // A closed cache can be opened again, here so that it is open when it gets destroyed.
    ASSERT_TRUE(cache->OpenCacheForRead(&status));
    // Destroying an open cache closes it.
    FbxObject::Destroy(cache);
    EXPECT_EQ(mAccess.alive, 0);
}

TEST_F(FbxCacheTest, WritingHandsTheHeaderAndFinishesOnClose) {
    Install();
    Uninstall uninstall{this};
    FbxErrorState status;
    // This file does not exist. Writing, unlike reading, does not need one to be there.
    FbxCache* pc2 = Cache(FbxCacheFileFormat::ePC2, "", In("new.pc2"));
    FbxCacheOpenRequest write;
    write.mode = FbxCacheOpenMode::eWrite;
    write.pointCount = 4;
    write.frameCount = 10;
    write.startTime = 2.5;
    ASSERT_TRUE(pc2->OpenCache(write, &status)) << status.MessageText();
    // The finish call is made by the close, so the log is compared after it. The header logged is
    // points, frames, start and rate, where the rate of 1 is the request's default.
    EXPECT_TRUE(pc2->CloseCache(&status));
    EXPECT_EQ(mAccess.calls, (std::vector<std::string>{
                                 "pc2 create " + In("new.pc2") + " 4 10 2.500000 1.000000", "pc2 finish"}));

    // The ticks per sample are 6000 divided by the rate: 4 gives 1500, and 1e-12 gives 6e15, which
    // is held at INT32_MAX. Wide data picks the extension mcx and narrow data mcc. A channel name
    // that is null or empty becomes the file's name without extension, "mc", and a missing
    // interpretation becomes "Points".
    const struct {
        const char* label;
        double rate;
        bool wide;
        bool perFrame;
        const char* channel;
        const char* interpretation;
        std::string create, channelCall;
    } cases[] = {
        {"defaults", 1.0, true, false, nullptr, nullptr, "mc create " + mFolder.string() + " mc.xml mcx 6000",
         "mc channel mc 3 Points"},
        {"named", 4.0, false, true, "pointsShape", "normal",
         "mc create " + mFolder.string() + " mc.xml per-frame mcc 1500", "mc channel pointsShape 3 normal"},
        {"rate near the floor", 1e-12, true, false, "", "",
         "mc create " + mFolder.string() + " mc.xml mcx " + std::to_string(INT32_MAX),
         "mc channel mc 3 Points"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        mAccess.calls.clear();
        FbxCache* cache = Cache(FbxCacheFileFormat::eMultiChannel, "", In("mc.xml"));
        // Starts from the PC2 request above, so point count, frame count and start time are set as
        // well; the multi-channel calls do not show them.
        FbxCacheOpenRequest request = write;
        request.samplingRate = c.rate;
        request.wideData = c.wide;
        request.perFrameFiles = c.perFrame;
        request.channelName = c.channel;
        request.channelInterpretation = c.interpretation;
        ASSERT_TRUE(cache->OpenCache(request, &status)) << status.MessageText();
        // The close also takes no status at all, and the last expected call, "mc finish", depends
        // on it.
        cache->CloseCache(nullptr);
        EXPECT_EQ(mAccess.calls, (std::vector<std::string>{c.create, c.channelCall, "mc finish"}));
    }
}

// Install is not called here, so the cache works with whatever access is in place by default. The
// files exist, so a missing file is not the reason for the refusals.
TEST_F(FbxCacheTest, WithoutAnAccessNoFormatOpens) {
    FbxErrorState status;
    FbxCacheOpenRequest write;
    write.mode = FbxCacheOpenMode::eWrite;
    for (FbxCacheFileFormat format :
         {FbxCacheFileFormat::ePC2, FbxCacheFileFormat::eMultiChannel, FbxCacheFileFormat::eAlembic}) {
        SCOPED_TRACE(int32_t(format));
        const char* file = format == FbxCacheFileFormat::ePC2            ? "pts.pc2"
                           : format == FbxCacheFileFormat::eMultiChannel ? "mc.xml"
                                                                         : "anim.abc";
        FbxCache* cache = Cache(format, "", In(file));
        EXPECT_FALSE(cache->OpenCacheForRead(&status));
        EXPECT_FALSE(cache->IsOpen());
        EXPECT_FALSE(cache->OpenCache(write, &status));
        EXPECT_EQ(status.Code(), eFbxUnknownError);
        EXPECT_FALSE(cache->IsOpen());
    }
}

TEST_F(FbxCacheTest, ChannelsOfTheOpenCache) {
    Install();
    Uninstall uninstall{this};
    FbxErrorState status;
    FbxCache* pc2 = Cache(FbxCacheFileFormat::ePC2, "", In("pts.pc2"));
    // A channel can be looked up only while the cache is open. Before that the answer is -1, the
    // same as for an unknown name, and the message tells the two apart.
    EXPECT_EQ(pc2->FindChannelIndex("points", &status), -1);
    EXPECT_STREQ(status.MessageText(), "Cache file not open!");
    ASSERT_TRUE(pc2->OpenCacheForRead(&status));
    // For PC2 any name, even an empty one, leads to channel 0, so a result of 0 does not prove
    // that the name exists.
    for (const char* name : {"points", "anything", ""})
        EXPECT_EQ(pc2->FindChannelIndex(name, &status), 0) << name;
    FbxCharString interpretation;
    // PC2 has no interpretations to give, even for the index its own lookup returns, and it takes
    // no further channels either.
    EXPECT_FALSE(pc2->ChannelInterpretation(0, interpretation, &status));
    EXPECT_STREQ(status.MessageText(), "Invalid/unspecified cache format");
    EXPECT_FALSE(pc2->AddCacheChannel("extra", 3, "Points", &status));
    EXPECT_EQ(status.Code(), eFbxInvalidParameter);

    FbxCache* mc = Cache(FbxCacheFileFormat::eMultiChannel, "", In("mc.xml"));
    EXPECT_FALSE(mc->ChannelInterpretation(0, interpretation, &status));
    // The wording differs from the "Cache file not open!" of the lookup, so the two messages are
    // not interchangeable.
    EXPECT_STREQ(status.MessageText(), "Cache file not opened");
    ASSERT_TRUE(mc->OpenCacheForRead(&status));
    // A null name stands for the first channel, while a name that is not there gives -1.
    const struct {
        const char* name;
        int32_t index;
    } lookups[] = {{"points", 0}, {"normals", 1}, {"missing", -1}, {nullptr, 0}};
    for (const auto& l : lookups) EXPECT_EQ(mc->FindChannelIndex(l.name, &status), l.index) << l.index;
    ASSERT_TRUE(mc->ChannelInterpretation(1, interpretation, &status));
    EXPECT_STREQ(interpretation.Text(), "normal");
    // The nearest indices outside the two channels. Both are reported as out of range, not as a
    // failed retrieval.
    for (int32_t index : {-1, 2}) {
        EXPECT_FALSE(mc->ChannelInterpretation(index, interpretation, &status)) << index;
        EXPECT_EQ(status.Code(), eFbxIndexOutOfRange) << index;
    }
    // Leaves two channels but one interpretation. Index 1 now passes the range check and fails in
    // the access, which has a message of its own.
    mAccess.interpretations.pop_back();
    EXPECT_FALSE(mc->ChannelInterpretation(1, interpretation, &status));
    EXPECT_STREQ(status.MessageText(), "Error retrieving channel interpretation data");
    mAccess.calls.clear();
    EXPECT_TRUE(mc->AddCacheChannel("extra", 2, "velocity", &status));
    // An empty interpretation is refused before the access is called, so the log below holds just
    // the first channel.
    EXPECT_FALSE(mc->AddCacheChannel("extra", 2, "", &status));
    EXPECT_EQ(mAccess.calls, std::vector<std::string>{"mc channel extra 2 velocity"});

    FbxCache* alembic = Cache(FbxCacheFileFormat::eAlembic, "", In("anim.abc"));
    ASSERT_TRUE(alembic->OpenCacheForRead(&status));
    EXPECT_EQ(alembic->FindChannelIndex("points", &status), 0);
    // Unlike PC2, Alembic passes the name on to the access, so an unknown one is not found.
    EXPECT_EQ(alembic->FindChannelIndex("missing", &status), -1);
}

// The deformer and the cached effect find their cache by its class.
TEST_F(FbxCacheTest, DeformersAndEffectsFindTheCache) {
    FbxVertexCacheDeformer* deformer = FbxVertexCacheDeformer::Create(mManager, "deformer");
    FbxCache* first = FbxCache::Create(mManager, "first");
    FbxCache* second = FbxCache::Create(mManager, "second");
    FbxObject* plain = FbxObject::Create(mManager, "plain");
    // An object of another class is connected first, so ConnectedCache has to pass over it instead
    // of taking the first source.
    ASSERT_TRUE(deformer->AttachSourceObject(plain));
    EXPECT_EQ(deformer->ConnectedCache(), nullptr);
    EXPECT_FALSE(deformer->AttachCache(plain));
    ASSERT_TRUE(deformer->AttachSourceObject(first));
    EXPECT_EQ(deformer->ConnectedCache(), first);
    // Attaching a second cache replaces the first, which is no longer a source afterwards. Sources
    // of other classes stay connected.
    EXPECT_TRUE(deformer->AttachCache(second));
    EXPECT_EQ(deformer->ConnectedCache(), second);
    EXPECT_FALSE(deformer->IsSourceObject(first));
    EXPECT_TRUE(deformer->IsSourceObject(plain));

    FbxCachedEffect* effect = FbxCachedEffect::Create(mManager, "effect");
    EXPECT_EQ(effect->GetCache(), nullptr);
    EXPECT_TRUE(effect->SetCache(first, 1));
    EXPECT_EQ(effect->GetCache(), first);
    // Destroying the cache also ends its connection, so the effect answers null and not a pointer
    // to a dead object.
    FbxObject::Destroy(first);
    EXPECT_EQ(effect->GetCache(), nullptr);
}

}  // namespace
}  // namespace vuvuvu
