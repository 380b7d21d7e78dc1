// What a run leaves of the media it extracts, from the converter's scene with two
// embedded textures (skin.png, 4 bytes; big.png, 64 KiB): both, whole, beside the
// outputs when it succeeds, a user's file of that name replaced; when it fails or is
// stopped, at any point, none of its own and no part of one, and the user's file as
// it was. And an input that is no regular file, which fails at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "converter/ConvertMain.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/converter/TarvikRenameHook.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxFolderEntries.h"
#include "tests/support/FbxKillInRunFolder.h"
#include "tests/support/FbxSignalHandlerWait.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

// The commit's renames, seen by the test: every rename (TarvikRenameHook.h) onto a
// name of the run's outputs and, at the one of that number (from 1), raises the
// signal before it renames. Off (0) it only counts; other renames pass untouched.
namespace {
std::atomic<int> gOutputRenames{0};
std::atomic<int> gSignalAtOutputRename{0};
std::atomic<int> gRenameSignal{SIGTERM};
}  // namespace

namespace {
void CountOutputRename(const char* to) {
    const char* leaf = to ? std::strrchr(to, '/') : nullptr;
    leaf = leaf ? leaf + 1 : to;
    if (leaf && std::strncmp(leaf, "in.fbx.", 7) == 0) {
        const int number = ++gOutputRenames;
        if (number == gSignalAtOutputRename) raise(gRenameSignal);
    }
}

// Every rename of the program, whichever call makes it, through the one shim.
[[maybe_unused]] const bool gCountingRenames = (tarvik::testing::gRenameHook = CountOutputRename, true);
}  // namespace

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;
using Entries = std::map<std::string, std::string>;

constexpr const char* kMediaScene = "converter7_media_7500.fbx";

// Every entry below the folder: a folder as such, a short file by its text, a longer
// one by its size and a hash of its bytes.
Entries EntriesBelow(const fs::path& folder) {
    return vuvuvu::testing_support::EntriesBelow(folder, vuvuvu::testing_support::ShortTextOrHash);
}

// The 64 KiB texture as the scene embeds it.
std::string BigTexture() {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 128; ++i)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<unsigned char>(b));
    for (int i = 0; i < 128; ++i)
        for (int b = 255; b >= 0; --b) bytes.push_back(static_cast<unsigned char>(b));
    const fs::path scratch = fs::path(vuvuvu::testing::ScratchPath("media_big")) / "big.png";
    fs::create_directories(scratch.parent_path());
    vuvuvu::testing::WriteWholeFile(scratch.string(), bytes);
    fs::path folder = scratch.parent_path();
    const std::string described = EntriesBelow(folder)["big.png"];
    fs::remove_all(folder);
    return described;
}

// A library importer of `input` that extracts its media, initialised: null where the
// initialisation failed, its status then the importer's own.
vuvuvu::FbxImporter* ExtractingImporter(vuvuvu::FbxObjectManager* manager, const std::string& input,
                                        std::string* refused = nullptr) {
    vuvuvu::FbxIOSettings* settings = vuvuvu::FbxIOSettings::Create(manager, "IOSRoot");
    settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", true);
    vuvuvu::FbxImporter* importer = vuvuvu::FbxImporter::Create(manager, "");
    if (importer->InitializeByName(input.c_str(), -1, settings)) return importer;
    if (refused) *refused = importer->GetStatus().MessageText();
    return nullptr;
}

// Folders of long names below `top`, down to where their path is `length` bytes.
fs::path FoldersDownTo(const fs::path& top, size_t length) {
    fs::path deep = top;
    while (deep.string().size() < length) {
        const size_t left = length - deep.string().size() - 1;
        deep /= std::string(left > 250 ? 200 : left, 'd');
    }
    fs::create_directories(deep);
    return deep;
}

// The input's folder and a folder of its own for TMPDIR.
struct MediaRun {
    vuvuvu::testing_support::TempFolder folder;
    vuvuvu::testing_support::TempFolder temporary;
    MediaRun() { fs::copy_file(vuvuvu::testing::FixturePath(kMediaScene), folder.Path() / "in.fbx"); }
    std::string Prelude() const { return "export TMPDIR=" + ShellQuoted(temporary.Path().string()) + "; "; }
};

// The run fails late (a folder at the model's name), with its media beside the input or
// over a user's file of a media name; or early, a file at the media folder's name (its
// media go nowhere else) or its second texture past the file-size limit.
TEST(TarvikMedia, AFailedRunLeavesNoMediaOfItsOwn) {
    struct Case {
        const char* label;
        bool modelNameAFolder;
        std::map<std::string, std::string> userFiles;  // "" makes a folder
        std::string limit;
        const char* lastLine;
    };
    const Case cases[] = {
        {"media beside the input", true, {}, "", "Failed Convert in.fbx.bin: Is a directory"},
        {"a user's file in the media folder",
         true,
         {{"in.fbm", ""}, {"in.fbm/skin.png", "mine"}},
         "",
         "Failed Convert in.fbx.bin: Is a directory"},
        {"a file at the media folder's name",
         true,
         {{"in.fbm", "a file"}},
         "",
         "Failed Import in.fbx: in.fbm: a symbolic link or no folder, not followed: nothing is extracted "
         "into it"},
        {"past the file-size limit",
         false,
         {},
         "ulimit -f 32; ",
         "Failed Import in.fbx: in.fbm/big.png: File too large"},
        {"past the file-size limit, over a user's file",
         false,
         {{"in.fbm", ""}, {"in.fbm/skin.png", "mine"}},
         "ulimit -f 32; ",
         "Failed Import in.fbx: in.fbm/big.png: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MediaRun run;
        for (const auto& [name, bytes] : c.userFiles) {
            if (bytes.empty()) {
                fs::create_directory(run.folder.Path() / name);
            } else {
                run.folder.Write(name, bytes);
            }
        }
        if (c.modelNameAFolder) fs::create_directory(run.folder.Path() / "in.fbx.bin");
        const Entries before = EntriesBelow(run.folder.Path());
        const ProgramRun ran = RunTarvik(run.folder.Path(), {"in.fbx"}, run.Prelude() + c.limit);
        EXPECT_EQ(ran.status, kTarvikFailed) << ran.errors;
        ASSERT_FALSE(ran.lines.empty());
        EXPECT_EQ(ran.lines.back(), c.lastLine);
        EXPECT_EQ(EntriesBelow(run.folder.Path()), before);
        EXPECT_EQ(EntriesBelow(run.temporary.Path()), Entries());
    }
}

// A run that succeeds leaves both textures whole and has replaced the user's file, with
// nothing set aside left behind.
TEST(TarvikMedia, ASucceededRunReplacesAUsersFileAndKeepsItsMedia) {
    MediaRun run;
    fs::create_directory(run.folder.Path() / "in.fbm");
    run.folder.Write("in.fbm/skin.png", "mine");
    const ProgramRun ran = RunTarvik(run.folder.Path(), {"in.fbx"}, run.Prelude());
    ASSERT_EQ(ran.status, 0) << ran.errors;
    EXPECT_EQ(EntriesBelow(run.folder.Path() / "in.fbm"),
              (Entries{{"skin.png", "skin"}, {"big.png", BigTexture()}}));
    EXPECT_EQ(EntriesBelow(run.temporary.Path()), Entries());
}

// A backslash or a colon is a letter of a file name here: an input named with one
// converts where it lies, its outputs beside it under its whole name, its media in a
// folder named after it ("back\\slash.fbm", "a:b.fbm"), nothing made at "back",
// "slash.fbm" or "b.fbm". So too in a folder whose name holds one, given relative or
// whole.
TEST(TarvikMedia, AnInputNamedWithABackslashOrAColonConvertsBesideItself) {
    const struct {
        const char* folder;
        const char* input;
        bool whole;
    } cases[] = {
        {"dir\\x", "back\\slash.fbx", false},
        {"dir\\x", "dir\\x/back\\slash.fbx", false},
        {"dir\\x", "dir\\x/back\\slash.fbx", true},
        {"c:", "a:b.fbx", false},
        {"c:", "c:/a:b.fbx", false},
        {"c:", "c:/a:b.fbx", true},
    };
    for (const auto& c : cases) {
        MediaRun run;
        fs::create_directory(run.folder.Path() / c.folder);
        const std::string input = c.input;
        fs::rename(run.folder.Path() / "in.fbx", run.folder.Path() / input);
        const std::string argument = c.whole ? (run.folder.Path() / input).string() : input;
        SCOPED_TRACE(argument);
        const ProgramRun ran = RunTarvik(run.folder.Path(), {argument}, run.Prelude());
        ASSERT_EQ(ran.status, 0) << ran.errors << (ran.lines.empty() ? "" : ran.lines.back());
        const std::string stem = input.substr(0, input.size() - 4);
        std::set<std::string> expected = {
            c.folder,           input,         input + ".bin",         input + ".bin.txt",   input + ".anm",
            input + ".anm.txt", stem + ".fbm", stem + ".fbm/skin.png", stem + ".fbm/big.png"};
        EXPECT_EQ(FilesIn(run.folder.Path()), expected);
        EXPECT_EQ(EntriesBelow(run.folder.Path() / (stem + ".fbm")),
                  (Entries{{"skin.png", "skin"}, {"big.png", BigTexture()}}));
        EXPECT_EQ(EntriesBelow(run.temporary.Path()), Entries());
    }
}

// A folder is the one the system finds, whatever its spelling: doubled and closing
// slashes, "./", "x/.." through a link (where the text's "x/.." is another folder), a
// link to it, a whole path ("@" for the folder above "sub"). Each converts as the
// plain spelling does, byte for byte, its media too, and makes nothing anywhere else.
TEST(TarvikMedia, EverySpellingOfTheInputsFolderConvertsAsThePlainOne) {
    const struct {
        std::string spelling;
        bool withoutMediaToo;
    } cases[] = {{"sub//in.fbx", true},     {"sub///in.fbx", false}, {"@/sub//in.fbx", false},
                 {"./sub/./in.fbx", false}, {"hop/../in.fbx", true}, {"link//in.fbx", false}};
    for (const char* scene : {kMediaScene, "converter7_7500.fbx"}) {
        const bool media = scene == kMediaScene;
        // The input in "sub"; "hop" a link to sub/x, so that "hop/.." is sub to the
        // system; "link" a link to sub.
        const auto converted = [scene](const std::string& spelling, Entries& around) {
            MediaRun run;
            const fs::path& root = run.folder.Path();
            fs::create_directories(root / "sub" / "x");
            fs::remove(root / "in.fbx");
            fs::copy_file(vuvuvu::testing::FixturePath(scene), root / "sub" / "in.fbx");
            fs::create_directory_symlink("sub/x", root / "hop");
            fs::create_directory_symlink("sub", root / "link");
            const std::string argument = spelling[0] == '@' ? root.string() + spelling.substr(1) : spelling;
            const ProgramRun ran = RunTarvik(root, {argument}, run.Prelude());
            EXPECT_EQ(ran.status, 0) << ran.errors << (ran.lines.empty() ? "" : ran.lines.back());
            around = EntriesBelow(root);
            EXPECT_EQ(EntriesBelow(run.temporary.Path()), Entries());
            return EntriesBelow(root / "sub");
        };
        Entries plainAround;
        const Entries plain = converted("sub/in.fbx", plainAround);
        ASSERT_EQ(plain.count("in.fbx.bin"), 1u);
        ASSERT_EQ(plain.count("in.fbm/big.png"), media ? 1u : 0u);
        for (const auto& c : cases) {
            if (!media && !c.withoutMediaToo) continue;
            SCOPED_TRACE(c.spelling + (media ? "" : ", no media"));
            Entries around;
            EXPECT_EQ(converted(c.spelling, around), plain);
            EXPECT_EQ(around, plainAround);
        }
    }
}

// A library import takes its media folder's lock, and stages its media, beside the
// input as the system finds it: through "hop/.." (hop a link to sub/x) that is "sub",
// though the text names the folder holding the link, where a folder at the lock's
// name would refuse the lock.
TEST(TarvikMedia, ALibraryImportLocksItsMediaFolderWhereTheInputIs) {
    MediaRun run;
    const fs::path& root = run.folder.Path();
    fs::create_directories(root / "sub" / "x");
    fs::rename(root / "in.fbx", root / "sub" / "in.fbx");
    fs::create_directory_symlink("sub/x", root / "hop");
    fs::create_directory(root / "in.fbm.lock");
    const Entries before = EntriesBelow(root);
    const std::string input = (root / "hop" / ".." / "in.fbx").string();
    const vuvuvu::FbxOwnedManager manager(vuvuvu::FbxObjectManager::Create());
    vuvuvu::FbxImporter* importer = ExtractingImporter(manager.get(), input);
    ASSERT_NE(importer, nullptr);
    EXPECT_TRUE(importer->Import(vuvuvu::FbxScene::Create(manager.get(), "")));
    const vuvuvu::FbxErrorState& status = importer->GetStatus();
    for (int32_t i = 0; i < status.HistoryCount(); ++i)
        EXPECT_EQ(std::string(status.HistoryAt(i)).find("in.fbm.lock"), std::string::npos)
            << status.HistoryAt(i);
    Entries after = EntriesBelow(root);
    EXPECT_EQ(
        after.erase("sub/in.fbm/skin.png") + after.erase("sub/in.fbm/big.png") + after.erase("sub/in.fbm"),
        3u);
    EXPECT_EQ(after, before);
}

// A library import that can take no lock beside the input reads on, the media made as
// the read goes, and its status says so with the lock's path and the system's reason:
// where the lock's path is too long for the system (an input path of 4,091 bytes and
// more), and for the status to hold it whole, the path is shortened in its middle and
// the reason and what follows are kept.
TEST(TarvikMedia, ALibraryImportWithoutItsLockSaysWhyWhateverTheLengthOfItsPath) {
    const std::string kReadGoesOn = "; the media are made as the read goes";
    for (const size_t inputPath : {size_t(0), size_t(4091), size_t(4095)}) {
        SCOPED_TRACE(inputPath);
        const vuvuvu::testing_support::TempFolder folder;
        const fs::path deep =
            inputPath > 0 ? FoldersDownTo(folder.Path(), inputPath - std::strlen("/in.fbx")) : folder.Path();
        fs::copy_file(vuvuvu::testing::FixturePath("converter7_7400.fbx"), deep / "in.fbx");
        const std::string input = (deep / "in.fbx").string();
        const std::string lock = (deep / "in.fbm.lock").string();
        std::string expected = lock + ": File name too long" + kReadGoesOn;
        if (inputPath == 0) {
            fs::create_directory(lock);  // a folder at the lock's name
            expected = lock + ": a folder stands at the lock file's name" + kReadGoesOn;
        } else {
            ASSERT_EQ(input.size(), inputPath);
        }
        const vuvuvu::FbxOwnedManager manager(vuvuvu::FbxObjectManager::Create());
        vuvuvu::FbxImporter* importer = ExtractingImporter(manager.get(), input);
        ASSERT_NE(importer, nullptr);
        EXPECT_TRUE(importer->Import(vuvuvu::FbxScene::Create(manager.get(), "")));
        const std::string said = importer->GetStatus().MessageText();
        if (expected.size() > size_t(vuvuvu::FbxErrorState::kMaxMessageLength)) {
            const std::string after = ": File name too long" + kReadGoesOn;
            ASSERT_EQ(said.size(), size_t(vuvuvu::FbxErrorState::kMaxMessageLength)) << said;
            const size_t ellipsis = said.find("...");
            ASSERT_NE(ellipsis, std::string::npos) << said;
            EXPECT_EQ(lock.substr(0, ellipsis), said.substr(0, ellipsis));
            const std::string tail = said.substr(ellipsis + 3);
            ASSERT_TRUE(tail.ends_with(after)) << said;
            EXPECT_TRUE(lock.ends_with(tail.substr(0, tail.size() - after.size()))) << said;
        } else {
            EXPECT_EQ(said, expected);
        }
    }
}

// The library's import of `input` with its media extracted: empty where it read the
// scene, else its status's message.
std::string ImportMessage(const std::string& input) {
    const vuvuvu::FbxOwnedManager manager(vuvuvu::FbxObjectManager::Create());
    std::string refused;
    vuvuvu::FbxImporter* importer = ExtractingImporter(manager.get(), input, &refused);
    if (!importer) return refused;
    return importer->Import(vuvuvu::FbxScene::Create(manager.get(), ""))
               ? ""
               : importer->GetStatus().MessageText();
}

// The final names alone bound a run's paths, a library import's as the program's: the
// run's folder beside them, whose name and "new/" make a staged path longer than its
// final one, is reached by its descriptor. A scene whose medium's final path is as long
// as the system takes imports, the media at their names, and converts from its whole
// path; a byte longer, the import fails as too long and leaves the folder as it was.
TEST(TarvikMedia, MediaWhoseFinalPathsReachTheLimitTakeTheirNames) {
    const struct {
        const char* label;
        size_t skinPath;  // the length of in.fbm/skin.png's final path
        bool imports;
    } cases[] = {
        {"at the limit", vuvuvu::platform::kPathRoom - 1, true},
        {"a byte past it", vuvuvu::platform::kPathRoom, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MediaRun run;
        // Down to where the medium's final path is that long.
        const fs::path deep = FoldersDownTo(run.folder.Path(), c.skinPath - std::strlen("/in.fbm/skin.png"));
        fs::rename(run.folder.Path() / "in.fbx", deep / "in.fbx");
        ASSERT_EQ((deep / "in.fbm/skin.png").string().size(), c.skinPath);
        const std::string input = (deep / "in.fbx").string();
        const Entries before = EntriesBelow(deep);
        const std::string message = ImportMessage(input);
        EXPECT_EQ(message.empty(), c.imports) << message;
        if (!c.imports) {
            EXPECT_NE(message.find("File name too long"), std::string::npos) << message;
        }
        if (!c.imports) {
            EXPECT_EQ(EntriesBelow(deep), before);
            continue;
        }
        // Not in a folder the import fell back to.
        ASSERT_TRUE(fs::is_directory(deep / "in.fbm"));
        const Entries media{{"skin.png", "skin"}, {"big.png", BigTexture()}};
        EXPECT_EQ(EntriesBelow(deep / "in.fbm"), media);
        const ProgramRun ran = RunTarvik(deep, {input}, run.Prelude());
        ASSERT_EQ(ran.status, 0) << ran.errors << (ran.lines.empty() ? "" : ran.lines.back());
        EXPECT_EQ(EntriesBelow(deep / "in.fbm"), media);
        EXPECT_TRUE(fs::exists(deep / "in.fbx.bin"));
        for (const auto& [name, bytes] : EntriesBelow(deep))
            EXPECT_EQ(name.find(".tarvik-"), std::string::npos) << name;
    }
}

// Templates a read made are read back through the run's folder as media are staged:
// up to their final path's limit, a library import's as the program's, named by the
// input's whole path. The container's template (rigscene7_7500.fbx, whose
// "Rig.template" extends "Base.template", the longer name) reads whole where Base's
// final path is within the limit; a byte past it, the import fails as too long.
TEST(TarvikMedia, TemplatesWhoseFinalPathsReachTheLimitAreReadBack) {
    const struct {
        size_t basePath;  // the length of in.fbm/templates/a/b/Base.template's final path
        bool imports;
    } cases[] = {
        {4071, true},
        {vuvuvu::platform::kPathRoom - 1, true},
        {vuvuvu::platform::kPathRoom, false},
    };
    constexpr const char* kBase = "in.fbm/templates/a/b/Base.template";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.basePath);
        const vuvuvu::testing_support::TempFolder folder;
        const fs::path deep = FoldersDownTo(folder.Path(), c.basePath - std::strlen(kBase) - 1);
        fs::copy_file(vuvuvu::testing::FixturePath("rigscene7_7500.fbx"), deep / "in.fbx");
        ASSERT_EQ((deep / kBase).string().size(), c.basePath);
        const std::string input = (deep / "in.fbx").string();
        const std::string tooLong = std::string(kBase) + ": File name too long";
        EXPECT_EQ(ImportMessage(input), c.imports ? "" : tooLong);
        const ProgramRun ran = RunTarvik(deep, {input});
        EXPECT_EQ(ran.status, c.imports ? 0 : kTarvikFailed);
        EXPECT_EQ(ran.lines.empty() ? "" : ran.lines.back(),
                  c.imports ? "Finish Convert To BinaryFile." : "Failed Import " + input + ": " + tooLong);
    }
}

// A library import of the input, killed inside its own commit, leaves its run folder
// beside the input under the media folder's stem: the next run puts it right before it
// reads (its names finished past its point, else the folder gone), so no later import
// finishes that list over this run's media; the run then ends whole.
TEST(TarvikMedia, TheNextRunPutsRightALibraryImportKilledInItsCommit) {
    for (const char* killedHolding : {"list.new", "list"}) {
        SCOPED_TRACE(std::string("killed once its run folder holds ") + killedHolding);
        MediaRun run;
        fs::create_directory(run.folder.Path() / "in.fbm");
        run.folder.Write("in.fbm/skin.png", "mine");
        const std::string input = (run.folder.Path() / "in.fbx").string();
        const pid_t child = fork();
        if (child == 0) {
            vuvuvu::testing::KillInsideTheCommitOnceItHolds(run.folder.Path().string(), killedHolding);
            const vuvuvu::FbxOwnedManager manager(vuvuvu::FbxObjectManager::Create());
            if (vuvuvu::FbxImporter* importer = ExtractingImporter(manager.get(), input))
                importer->Import(vuvuvu::FbxScene::Create(manager.get(), ""));
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const ProgramRun ran = RunTarvik(run.folder.Path(), {"in.fbx"}, run.Prelude());
        ASSERT_EQ(ran.status, 0) << ran.errors;
        for (const fs::directory_entry& entry : fs::directory_iterator(run.folder.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".tarvik-"), std::string::npos) << entry.path();
        EXPECT_EQ(EntriesBelow(run.folder.Path() / "in.fbm"),
                  (Entries{{"skin.png", "skin"}, {"big.png", BigTexture()}}));
    }
}

// Where the system shows no /proc (a chroot, a build sandbox), no unnamed file can be
// named: the run makes its media and outputs under names beside their own, and ends
// as it does with /proc, both textures whole, the user's file replaced, nothing else
// left. The run without /proc is tarvik's main in a child of the test.
TEST(TarvikMedia, WithoutProcTheRunMakesEveryMediaFile) {
    for (const bool usersFile : {false, true}) {
        SCOPED_TRACE(usersFile ? "over a user's texture" : "no media folder");
        Entries expected;
        for (const bool withProc : {true, false}) {
            MediaRun run;
            if (usersFile) {
                fs::create_directory(run.folder.Path() / "in.fbm");
                run.folder.Write("in.fbm/skin.png", "mine");
            }
            if (withProc) {
                ASSERT_EQ(RunTarvik(run.folder.Path(), {"in.fbx"}, run.Prelude()).status, 0);
                expected = EntriesBelow(run.folder.Path());
                ASSERT_EQ(expected["in.fbm/skin.png"], "skin");
                continue;
            }
            const pid_t child = fork();
            if (child == 0) {
                const int devNull = open("/dev/null", O_WRONLY);
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
                setenv("TMPDIR", run.temporary.Path().c_str(), 1);
                if (chdir(run.folder.Path().c_str()) != 0) _exit(127);
                const vuvuvu::testing_support::WithoutOpenFilesShown withoutProc;
                const char* arguments[] = {"tarvik", "in.fbx"};
                _exit(ConvertMain(2, arguments) & 0xff);
            }
            int status = -1;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(EntriesBelow(run.folder.Path()), expected);
            EXPECT_EQ(EntriesBelow(run.temporary.Path()), Entries());
        }
    }
}

// A FIFO is refused before anything opens it, whether a writer is there or not (the
// test holds it open for writing, so a read would never see its end); standard input
// from a pipe fails as before.
TEST(TarvikMedia, AnInputThatIsNoRegularFileFailsAtOnce) {
    vuvuvu::testing_support::TempFolder folder;
    fs::copy_file(vuvuvu::testing::FixturePath("converter7_7400.fbx"), folder.Path() / "in.fbx");
    ASSERT_EQ(mkfifo((folder.Path() / "f.fbx").c_str(), 0600), 0);
    const int writer = open((folder.Path() / "f.fbx").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::vector<unsigned char> bytes =
        vuvuvu::testing::ReadWholeFile((folder.Path() / "in.fbx").string());
    ASSERT_GT(write(writer, bytes.data(), std::min<size_t>(bytes.size(), 4096)), 0);
    struct Case {
        const char* input;
        std::string prelude;
    };
    const Case cases[] = {
        {"f.fbx", "timeout 60 "},
        {"/dev/stdin", "cat in.fbx | timeout 60 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ProgramRun ran = RunTarvik(folder.Path(), {c.input}, c.prelude);
        EXPECT_EQ(ran.status, kTarvikFailed) << ran.errors;
        EXPECT_EQ(ran.lines,
                  std::vector<std::string>{std::string("Failed Import ") + c.input + ": not a regular file"});
    }
    close(writer);
    EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"f.fbx", "in.fbx"}));
}

// ---- stopped or refused at every point of a run, inside the test program

// The allocations of a whole run of the scene in its own folder, over a user's file in
// the media folder and from that folder, as the runs stopped below find it and run.
int AllocationsOfAWholeRun() {
    MediaRun run;
    fs::create_directory(run.folder.Path() / "in.fbm");
    run.folder.Write("in.fbm/skin.png", "mine");
    const fs::path working = fs::current_path();
    fs::current_path(run.folder.Path());
    const char* arguments[] = {"tarvik", "in.fbx"};
    ::testing::internal::CaptureStdout();
    int status = -1;
    int used = 0;
    {
        const vuvuvu::testing::FbxAllocationLimit counting(vuvuvu::testing::FbxAllocationLimit::kUnlimited);
        status = ConvertMain(2, arguments);
        used = counting.Used();
    }
    ::testing::internal::GetCapturedStdout();
    fs::current_path(working);
    EXPECT_EQ(status, 0);
    return used;
}

// The allocation of that number (from 0) raises SIGTERM, in a child process. With a
// second signal, the child's thread that starts then holds the undo list first, so
// that the handler waits for it, and sends the second signal to the handler's thread
// meanwhile. The signal is raised on the main thread where it is open, at that
// allocation or the first after it.
std::atomic<int> gAllocationsBeforeSignal{-1};
std::atomic<int> gSecondSignal{0};
std::atomic<pid_t> gMainThread{0};
std::atomic<bool> gHolderGo{false};
std::atomic<bool> gHolderHolding{false};

void RaiseStop() {
    if (gSecondSignal != 0) {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        if (gettid() != gMainThread || sigismember(&mask, SIGTERM) == 1) {
            gAllocationsBeforeSignal = 0;
            return;
        }
        gHolderGo = true;
        while (!gHolderHolding) sched_yield();
    }
    raise(SIGTERM);
}
void* SignallingMalloc(size_t size) {
    if (gAllocationsBeforeSignal-- == 0) RaiseStop();
    return std::malloc(size);
}
void* SignallingRealloc(void* block, size_t size) {
    if (gAllocationsBeforeSignal-- == 0) RaiseStop();
    return std::realloc(block, size);
}

void HoldTheUndoListAndSendTheSecondSignal() {
    while (!gHolderGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const vuvuvu::platform::UndoHold hold;
    gHolderHolding = true;
    vuvuvu::testing::WaitUntilInsideHandlerFor(gMainThread, SIGTERM);
    tgkill(getpid(), gMainThread, gSecondSignal);
}

// Runs tarvik's main in a child in the folder, stopped by SIGTERM at the allocation
// of that number (-1: at none) and by a second signal (0: none) during the undo; the
// status waitpid reports. A child still running after 60 s is killed.
int RunStoppedAt(const fs::path& folder, int allocation, int secondSignal = 0) {
    const pid_t child = fork();
    if (child == 0) {
        gSecondSignal = secondSignal;
        gMainThread = gettid();
        if (secondSignal != 0) {
            // Started with the ending signals blocked, as the library's threads are.
            const vuvuvu::platform::EndingSignalsBlocked blocked;
            std::thread(HoldTheUndoListAndSendTheSecondSignal).detach();
        }
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        // As a shell starts a job and tarvik's main starts the process.
        for (const int stopSignal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) signal(stopSignal, SIG_DFL);
        vuvuvu::platform::InstallUndoOnSignal();
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(folder.c_str()) != 0) _exit(127);
        gAllocationsBeforeSignal = allocation;
        vuvuvu::FbxSetMemoryHandlers({SignallingMalloc, nullptr, SignallingRealloc, nullptr});
        const char* arguments[] = {"tarvik", "in.fbx"};
        _exit(ConvertMain(2, arguments) & 0xff);
    }
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "tarvik still ran after 60 s: killed";
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// Stopped at allocations spread over the whole run, from the first to past the last,
// with a user's file in the media folder: the folder is as it was each time.
TEST(TarvikMedia, ASignalAtAnyPointLeavesNoMediaOfItsOwn) {
    const int whole = AllocationsOfAWholeRun();
    ASSERT_GT(whole, 0);
    const int stride = std::max(1, whole / 150);
    int stopped = 0;
    for (int allocation = 0; allocation <= whole + stride; allocation += stride) {
        SCOPED_TRACE("stopped at allocation " + std::to_string(allocation) + " of " + std::to_string(whole));
        MediaRun run;
        fs::create_directory(run.folder.Path() / "in.fbm");
        run.folder.Write("in.fbm/skin.png", "mine");
        const Entries before = EntriesBelow(run.folder.Path());
        const int status = RunStoppedAt(run.folder.Path(), allocation);
        if (allocation >= whole) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        ++stopped;
        EXPECT_EQ(EntriesBelow(run.folder.Path()), before);
    }
    EXPECT_GT(stopped, 100);
}

// A second ending signal while the first one's handler runs (the handler waiting for
// another thread's hold, the second sent to its own thread, which the system gives it
// first were the handler to return): the run still ends killed by the first, with the
// folder as it was.
TEST(TarvikMedia, ASecondSignalDuringTheUndoEndsTheRunByTheFirst) {
    const int whole = AllocationsOfAWholeRun();
    ASSERT_GT(whole, 0);
    const std::pair<int, int> cases[] = {
        {SIGINT, whole / 4}, {SIGHUP, whole / 2}, {SIGINT, whole * 3 / 4}, {SIGHUP, whole * 9 / 10}};
    for (const auto& [second, allocation] : cases) {
        SCOPED_TRACE(std::string(strsignal(second)) + " at allocation " + std::to_string(allocation) +
                     " of " + std::to_string(whole));
        MediaRun run;
        fs::create_directory(run.folder.Path() / "in.fbm");
        run.folder.Write("in.fbm/skin.png", "mine");
        const Entries before = EntriesBelow(run.folder.Path());
        const int status = RunStoppedAt(run.folder.Path(), allocation, second);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_EQ(EntriesBelow(run.folder.Path()), before);
        if (::testing::Test::HasFailure()) break;
    }
}

// Every allocation from that number on refused, the teardown's too: the run fails
// with its line and the folder is as it was, a user's file in the media folder too.
TEST(TarvikMedia, MemoryRefusedAtAnyPointLeavesNoMediaOfItsOwn) {
    const int whole = AllocationsOfAWholeRun();
    ASSERT_GT(whole, 0);
    const int stride = std::max(1, whole / 150);
    for (int allowed = 0; allowed < whole; allowed += stride) {
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed) + " of " + std::to_string(whole));
        MediaRun run;
        fs::create_directory(run.folder.Path() / "in.fbm");
        run.folder.Write("in.fbm/skin.png", "mine");
        const Entries before = EntriesBelow(run.folder.Path());
        const std::string input = (run.folder.Path() / "in.fbx").string();
        const char* arguments[] = {"tarvik", input.c_str()};
        ::testing::internal::CaptureStdout();
        int status = 0;
        bool refused = false;
        {
            const vuvuvu::testing::FbxAllocationLimit limit(allowed);
            status = ConvertMain(2, arguments);
            refused = limit.Refused();
        }
        const std::string output = ::testing::internal::GetCapturedStdout();
        // What an earlier refused run left made for the whole process spares later
        // runs some allocations: one that never met the limit converts.
        if (!refused) {
            EXPECT_EQ(status, 0) << output;
            continue;
        }
        EXPECT_EQ(status, -1);
        EXPECT_NE(output.rfind("Failed "), std::string::npos) << output;
        EXPECT_EQ(EntriesBelow(run.folder.Path()), before);
        if (::testing::Test::HasFailure()) break;
    }
}

// The entries a whole run leaves, and how many renames onto an output name its commit
// made.
Entries EntriesOfAWholeRun(int& outputRenames) {
    MediaRun run;
    fs::create_directory(run.folder.Path() / "in.fbm");
    run.folder.Write("in.fbm/skin.png", "mine");
    const fs::path working = fs::current_path();
    fs::current_path(run.folder.Path());
    const char* arguments[] = {"tarvik", "in.fbx"};
    ::testing::internal::CaptureStdout();
    gOutputRenames = 0;
    const int status = ConvertMain(2, arguments);
    outputRenames = gOutputRenames;
    ::testing::internal::GetCapturedStdout();
    fs::current_path(working);
    EXPECT_EQ(status, 0);
    return EntriesBelow(run.folder.Path());
}

// A signal that lands while the outputs take their names waits for the commit: the
// run then ends as killed by it with its outputs in place and its media standing
// with them (the user's file replaced, the new texture kept), never new outputs
// beside the user's old file and without the media they name.
TEST(TarvikMedia, ASignalDuringTheCommitLeavesTheWholeRun) {
    int renames = 0;
    const Entries whole = EntriesOfAWholeRun(renames);
    ASSERT_GE(renames, 2);
    ASSERT_EQ(whole.count("in.fbm/big.png"), 1u);
    for (const int stopSignal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        for (const int at : {1, renames}) {
            SCOPED_TRACE(std::string(strsignal(stopSignal)) + " at output rename " + std::to_string(at) +
                         " of " + std::to_string(renames));
            MediaRun run;
            fs::create_directory(run.folder.Path() / "in.fbm");
            run.folder.Write("in.fbm/skin.png", "mine");
            gOutputRenames = 0;
            gSignalAtOutputRename = at;
            gRenameSignal = stopSignal;
            const int status = RunStoppedAt(run.folder.Path(), -1);
            gSignalAtOutputRename = 0;
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stopSignal) << status;
            EXPECT_EQ(EntriesBelow(run.folder.Path()), whole);
        }
    }
}

}  // namespace
}  // namespace tarvik::testing
