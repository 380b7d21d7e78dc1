#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FbxFixtures.h"
#include "FbxMediaFixtures.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxPermissionBitsBind.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxEmbeddedFileHandler.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/FbxFolderLookup.h"
#include "vuvuvu/fieldfile/FbxMemoryFile.h"
#include "vuvuvu/fieldfile/internal/FbxEmbeddedMedia.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using testing::Contents;
using testing::FixtureFolder;
using testing::MediaFixture;
using testing_support::TempFolder;
using Extraction = FbxEmbeddedFileHandler::Extraction;

// Everything below a folder, links as links: folders "D", links "L" and their target,
// files "F" and their bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path& path = it->path();
        if (it->is_symlink()) {
            entries[path.string()] = "L" + fs::read_symlink(path).string();
        } else if (it->is_directory()) {
            entries[path.string()] = "D";
        } else {
            entries[path.string()] = "F" + Contents(path);
        }
    }
    return entries;
}

// Paths added, changed or removed between two snapshots that do not lie in the folder.
std::vector<std::string> ChangesOutside(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after,
                                        const std::string& folder) {
    std::vector<std::string> outside;
    // The folder itself counts as inside: making it is no write elsewhere.
    std::string self = folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    auto inside = [&](const std::string& path) { return path.rfind(folder, 0) == 0 || path == self; };
    for (const auto& [path, entry] : after) {
        auto was = before.find(path);
        if ((was == before.end() || was->second != entry) && !inside(path)) outside.push_back(path);
    }
    for (const auto& [path, entry] : before) {
        if (!after.count(path) && !inside(path)) outside.push_back(path);
    }
    return outside;
}

// A test tree: in/scene.fbx (a copy of a fixture), outside/target.png, and tmp/ as the
// temporary folder of the process while the scene lives.
class Scene {
public:
    explicit Scene(const char* fixture = "media_7400.fbx") {
        std::string fixturePath = MediaFixture(fixture);  // before the temporary folder moves
        root = temp.Path().string();
        fs::create_directories(temp.Path() / "in");
        fs::create_directories(temp.Path() / "outside");
        fs::create_directories(temp.Path() / "tmp");
        temp.Write("outside/target.png", "keep");
        const char* saved = std::getenv("TMPDIR");
        mHadTmp = saved != nullptr;
        if (saved) mSavedTmp = saved;
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        scene = root + "/in/scene.fbx";
        media = root + "/in/scene.fbm/";
        fs::copy_file(fixturePath, scene);
        file.SetVersion7Mode(true);
        opened = file.OpenProject(scene.c_str(), nullptr, true, true, nullptr);
    }
    ~Scene() {
        if (mHadTmp) {
            setenv("TMPDIR", mSavedTmp.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    // Extracts the values of a top-level field under the name; the out names are those
    // the call leaves.
    bool Extract(const char* field, const char* name, const char* folder = nullptr, bool* written = nullptr,
                 void* userData = nullptr) {
        outName = name;
        outRelative = "";
        EXPECT_TRUE(file.OpenReadFieldAt(field, 0)) << field;
        bool ok = file.ExtractEmbeddedFile(outName, outRelative, folder, written, userData);
        file.CloseReadField();
        return ok;
    }

    TempFolder temp;
    std::string root, scene, media;
    FbxErrorState status;
    FbxFieldFile file{FbxRecordWidth::eNarrow, status};
    bool opened = false;
    FbxCharString outName, outRelative;

private:
    bool mHadTmp = false;
    std::string mSavedTmp;
};

class Answering : public FbxEmbeddedFileHandler {
public:
    explicit Answering(Extraction answer) : mAnswer(answer) {}
    Extraction EmbeddedFile(void* userData, const char* name, const void* data, uint64_t size) override {
        ++calls;
        lastUserData = userData;
        lastName = name;
        lastData.assign(static_cast<const char*>(data), size);
        return mAnswer;
    }
    DataSource FileData(void*, const char*, const void*&, uint64_t&) override { return DataSource::eNone; }

    int calls = 0;
    void* lastUserData = nullptr;
    std::string lastName, lastData;

private:
    Extraction mAnswer;
};

TEST(FbxFieldFileMediaTest, SafeFileNames) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"x.png", true},     {"wood texture.jpg", true},
        {".hidden", true},   {"...", true},
        {"", false},         {".", false},
        {"..", false},       {"a:b", false},
        {"a/b", false},      {"a\\b", false},
        {"CON", false},      {"nul.txt", false},
        {"Com1.png", false}, {"lpt9", false},
        {"aux .x", false},   {"CONOUT$", false},
        {"console", true},   {"com10", true},
        {"comx", true},      {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FbxEmbeddedMedia::IsSafeFileName(c.name.data(), c.name.size()), c.safe) << c.name;
    }
    // No system takes a name past 255 bytes as one part.
    const std::string longest(255, 'a');
    const std::string tooLong(256, 'a');
    EXPECT_TRUE(FbxEmbeddedMedia::IsSafeFileName(longest.data(), longest.size()));
    EXPECT_FALSE(FbxEmbeddedMedia::IsSafeFileName(tooLong.data(), tooLong.size()));
}

// Names as files give them: only the file-name part is used, inside the media folder,
// or the name is refused; either way nothing changes anywhere else in the tree.
TEST(FbxFieldFileMediaTest, HostileNamesNeverLeaveTheMediaFolder) {
    struct Case {
        const char* name;
        const char* written;  // below the media folder; null when refused
    };
    const Case cases[] = {
        {"../x.png", "x.png"},
        {"/etc/x", "x"},
        {"C:\\x", "x"},
        {"C:\\dir\\..\\..\\up.png", "up.png"},
        {"textures\\wood.png", "wood.png"},
        {"..\\..\\x.png", "x.png"},
        {"\\\\srv\\share\\y.png", "y.png"},
        {"../../../../../../../tmp/deep.png", "deep.png"},
        {"a:b", nullptr},
        {"C:x", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"dir/..", nullptr},
        {"dir/", nullptr},
        {"CON", nullptr},
        {"textures/nul.png", nullptr},
    };
    for (const Case& c : cases) {
        Scene s;
        ASSERT_TRUE(s.opened) << s.status.MessageText();
        auto before = Snapshot(s.root);
        bool written = false;
        bool ok = s.Extract("Chunks", c.name, nullptr, &written);
        EXPECT_EQ(ok, c.written != nullptr) << c.name;
        EXPECT_EQ(written, c.written != nullptr) << c.name;
        if (c.written) {
            EXPECT_EQ(std::string(s.outName.Text()), s.media + c.written) << c.name;
            EXPECT_EQ(std::string(s.outRelative.Text()), std::string("scene.fbm/") + c.written) << c.name;
            EXPECT_EQ(Contents(s.media + c.written), "first-second") << c.name;
        } else {
            EXPECT_STREQ(s.outName.Text(), c.name);
            EXPECT_EQ(s.status.Code(), 0) << c.name;
            EXPECT_EQ(s.status.HistoryCount(), 1) << c.name;
        }
        EXPECT_EQ(ChangesOutside(before, Snapshot(s.root), s.media), std::vector<std::string>()) << c.name;
    }
}

TEST(FbxFieldFileMediaTest, LinksPlantedInTheMediaFolderAreNeverFollowed) {
    Scene s;
    ASSERT_TRUE(s.opened) << s.status.MessageText();
    fs::create_directories(s.media);
    const fs::path outside = fs::path(s.root) / "outside";
    fs::create_symlink(outside / "target.png", s.media + "x.png");
    fs::create_symlink(outside / "new.png", s.media + "dangling.png");
    fs::create_directory_symlink(outside, s.media + "1");
    fs::create_directory_symlink(outside, s.media + "templates");
    fs::create_hard_link(outside / "target.png", s.media + "hard.png");
    auto before = Snapshot(s.root);

    // A link in the file's place: nothing is written, and the read is to fail naming
    // the file and why (the first one said stays the read's).
    EXPECT_FALSE(s.Extract("Chunks", "x.png"));
    EXPECT_STREQ(s.status.MessageText(), "scene.fbm/x.png: File exists");
    EXPECT_FALSE(FbxFieldReadProtocol::CheckMediaMade(s.file));
    const FbxMadeFiles made = FbxFieldReadProtocol::TakeMadeMedia(s.file);
    EXPECT_STREQ(made.Refusal(), "scene.fbm/x.png: File exists");
    EXPECT_FALSE(s.Extract("Chunks", "dir/dangling.png"));
    // A second file of one file name goes into "1/", which is a link: refused.
    EXPECT_TRUE(s.Extract("Chunks", "a/same.png"));
    EXPECT_FALSE(s.Extract("Other", "b/same.png"));
    EXPECT_STREQ(s.status.MessageText(), "scene.fbm/x.png: File exists");
    EXPECT_EQ(s.status.Code(), eFbxUnknownError);
    // Another name of a file elsewhere: set aside and replaced, the other name keeping
    // its bytes.
    bool written = false;
    EXPECT_TRUE(s.Extract("Chunks", "hard.png", nullptr, &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(Contents(s.media + "hard.png"), "first-second");
    // Template folders below a link are neither made nor written into.
    FbxCharString folder = s.file.MakeTemplatePath("pkg.sub.t", true);
    EXPECT_EQ(std::string(folder.Text()), s.media + "templates/pkg/sub");
    EXPECT_EQ(s.status.Code(), eFbxUnknownError);
    EXPECT_FALSE(s.Extract("Chunks", "t.template", folder.Text()));

    EXPECT_EQ(Contents(outside / "target.png"), "keep");
    EXPECT_FALSE(fs::exists(outside / "new.png"));
    EXPECT_FALSE(fs::exists(outside / "same.png"));
    EXPECT_FALSE(fs::exists(outside / "pkg"));
    EXPECT_EQ(ChangesOutside(before, Snapshot(s.root), s.media), std::vector<std::string>());
}

// A media folder that is already there as a link, to a folder or to nothing: nothing
// is written through it, templates included, and the read is to fail saying why.
TEST(FbxFieldFileMediaTest, AMediaFolderThatIsALinkIsRefused) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling);
        Scene s;
        ASSERT_TRUE(s.opened) << s.status.MessageText();
        const fs::path outside = fs::path(s.root) / "outside";
        fs::create_directory_symlink(dangling ? outside / "none" : outside, s.root + "/in/scene.fbm");
        auto before = Snapshot(s.root);
        bool written = true;
        EXPECT_FALSE(s.Extract("Chunks", "x.png", nullptr, &written)) << s.outName.Text();
        EXPECT_FALSE(written);
        EXPECT_EQ(s.status.Code(), eFbxUnknownError);
        EXPECT_TRUE(std::string(s.status.MessageText()).starts_with("scene.fbm: ")) << s.status.MessageText();
        EXPECT_FALSE(FbxFieldReadProtocol::CheckMediaMade(s.file));
        s.file.MakeTemplatePath("pkg.t", true);
        EXPECT_EQ(Snapshot(s.root), before);
    }
}

TEST(FbxFieldFileMediaTest, OneTargetPerEmbeddedFile) {
    Scene s;
    ASSERT_TRUE(s.opened) << s.status.MessageText();
    auto before = Snapshot(s.root);
    bool written = false;
    // Two files of one file name: the second goes into "1/", a third into "2/".
    ASSERT_TRUE(s.Extract("Chunks", "d1/a.png", nullptr, &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(std::string(s.outName.Text()), s.media + "a.png");
    ASSERT_TRUE(s.Extract("Other", "d2/a.png", nullptr, &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(std::string(s.outName.Text()), s.media + "1/a.png");
    EXPECT_STREQ(s.outRelative.Text(), "scene.fbm/1/a.png");
    ASSERT_TRUE(s.Extract("Big", "d3/a.png"));
    EXPECT_EQ(std::string(s.outName.Text()), s.media + "2/a.png");
    // The same name again: the file it became, nothing written.
    ASSERT_TRUE(s.Extract("Other", "d1/a.png", nullptr, &written));
    EXPECT_FALSE(written);
    EXPECT_EQ(std::string(s.outName.Text()), s.media + "a.png");
    // A name differing in letter case only is another file: its bytes are its own, in a
    // folder of its own, since many disks take "A.PNG" and "a.png" for one file.
    ASSERT_TRUE(s.Extract("Other", "D1/A.PNG", nullptr, &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(std::string(s.outName.Text()), s.media + "3/A.PNG");
    EXPECT_EQ(Contents(s.media + "3/A.PNG"), "other bytes");
    EXPECT_EQ(Contents(s.media + "a.png"), "first-second");
    EXPECT_EQ(Contents(s.media + "1/a.png"), "other bytes");
    std::string big = Contents(s.media + "2/a.png");
    ASSERT_EQ(big.size(), 300000u);
    for (size_t k = 0; k < big.size(); k += 997) ASSERT_EQ((unsigned char)big[k], (k * 7) % 251) << k;
    EXPECT_TRUE(s.file.WasMediaExtracted());

    // No chunks are a file of no bytes; an empty chunk after others is damage: nothing
    // is kept, and the read is to fail saying so.
    EXPECT_TRUE(s.Extract("NoValues", "n.png"));
    EXPECT_TRUE(fs::exists(s.media + "n.png") && fs::file_size(s.media + "n.png") == 0);
    EXPECT_TRUE(FbxFieldReadProtocol::CheckMediaMade(s.file));
    EXPECT_FALSE(s.Extract("EmptyLast", "e.png"));
    EXPECT_FALSE(fs::exists(s.media + "e.png"));
    EXPECT_STREQ(s.status.MessageText(), "Embedded file 'e.png': its \"Content\" value 2 of 2 is empty");
    EXPECT_FALSE(FbxFieldReadProtocol::CheckMediaMade(s.file));
    EXPECT_EQ(ChangesOutside(before, Snapshot(s.root), s.media), std::vector<std::string>());

    // Closing forgets the names and the folder.
    s.file.Close();
    EXPECT_FALSE(s.file.WasMediaExtracted());
    EXPECT_STREQ(s.file.MediaFolder(false).Text(), "");
}

// A file that cannot be written whole (past the file-size limit) is left out, and the
// read is to fail saying so; in a child, whose files may not pass 64 KiB.
TEST(FbxFieldFileMediaTest, AFileThatCannotBeWrittenWholeIsSaid) {
    Scene s;
    ASSERT_TRUE(s.opened) << s.status.MessageText();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // Past the limit a write fails with EFBIG instead of stopping the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool extracted = s.Extract("Big", "big.png");
        const bool said = std::string(s.status.MessageText()) == "scene.fbm/big.png: File too large" &&
                          !FbxFieldReadProtocol::CheckMediaMade(s.file);
        _exit(!extracted && said && !fs::exists(s.media + "big.png") ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(FbxFieldFileMediaTest, CallbackAnswers) {
    struct Case {
        Extraction answer;
        bool ok, written, fileWritten;
    };
    const Case cases[] = {
        {Extraction::eNotHandled, false, false, false},
        {Extraction::eWriteFile, true, true, true},
        {Extraction::eHandled, true, true, false},
        {Extraction(7), false, false, false},
    };
    for (const Case& c : cases) {
        Scene s;
        ASSERT_TRUE(s.opened) << s.status.MessageText();
        Answering callback(c.answer);
        s.file.SetMediaHandler(&callback);
        EXPECT_TRUE(s.file.HasMediaHandler());
        auto before = Snapshot(s.root);
        int userData = 0;
        bool written = false;
        EXPECT_EQ(s.Extract("Chunks", "tex/a.png", nullptr, &written, &userData), c.ok) << int(c.answer);
        EXPECT_EQ(written, c.written) << int(c.answer);
        EXPECT_EQ(callback.calls, 1);
        EXPECT_EQ(callback.lastUserData, &userData);
        EXPECT_EQ(callback.lastName, "tex/a.png");
        EXPECT_EQ(callback.lastData, "first-second");
        EXPECT_EQ(fs::exists(s.media + "a.png"), c.fileWritten) << int(c.answer);
        if (c.fileWritten) {
            EXPECT_EQ(Contents(s.media + "a.png"), "first-second");
        }

        // A second call for the name: handled names answer at once, written ones name
        // their file; neither asks the callback again.
        bool again = s.Extract("Other", "tex/a.png", nullptr, &written);
        EXPECT_EQ(again, c.ok) << int(c.answer);
        EXPECT_EQ(callback.calls, c.ok ? 1 : 2) << int(c.answer);
        // Damaged bytes reach no callback: the read fails before.
        const int calls = callback.calls;
        EXPECT_FALSE(s.Extract("EmptyLast", "e.png"));
        EXPECT_EQ(callback.calls, calls);
        EXPECT_FALSE(FbxFieldReadProtocol::CheckMediaMade(s.file));
        EXPECT_EQ(ChangesOutside(before, Snapshot(s.root), s.media), std::vector<std::string>());
    }
}

TEST(FbxFieldFileMediaTest, TextFilesAndWideRecordsExtractAlike) {
    for (const char* fixture : {"media_ascii_7400.fbx", "media_7500.fbx"}) {
        Scene s(fixture);
        s.file.Close();
        FbxFieldFile wide(std::string(fixture).find("7500") != std::string::npos ? FbxRecordWidth::eWide
                                                                                 : FbxRecordWidth::eNarrow,
                          s.status);
        wide.SetVersion7Mode(true);
        ASSERT_TRUE(wide.OpenProject(s.scene.c_str(), nullptr, true, true, nullptr)) << fixture;
        ASSERT_TRUE(wide.OpenReadField("Chunks"));
        FbxCharString name("a.png"), relative;
        ASSERT_TRUE(wide.ExtractEmbeddedFile(name, relative, nullptr, nullptr, nullptr)) << fixture;
        EXPECT_EQ(Contents(s.media + "a.png"), "first-second") << fixture;
    }
}

TEST(FbxFieldFileMediaTest, TemplatePaths) {
    Scene s;
    ASSERT_TRUE(s.opened) << s.status.MessageText();
    EXPECT_STREQ(s.file.MakeTemplatePath("a.b.c", false).Text(), "");  // no media folder yet
    EXPECT_EQ(std::string(s.file.MakeTemplatePath("a.b.c", true).Text()), s.media + "templates/a/b");
    EXPECT_TRUE(fs::is_directory(s.media + "templates/a/b"));
    EXPECT_EQ(std::string(s.file.MakeTemplatePath("plain", true).Text()), s.media + "templates");
    for (const char* bad : {"", "a..c", "..", "a.", ".a", "x.:.y", "a/b.c", "a\\b.c", "con.t", "../up"}) {
        EXPECT_STREQ(s.file.MakeTemplatePath(bad, true).Text(), "") << bad;
    }
    EXPECT_EQ(s.status.Code(), 0);
    FbxCharString folder = s.file.MakeTemplatePath("pkg.sub.t", true);
    ASSERT_TRUE(s.Extract("Chunks", "t.template", folder.Text()));
    EXPECT_EQ(std::string(s.outName.Text()), s.media + "templates/pkg/sub/t.template");
    EXPECT_EQ(Contents(s.outName.Text()), "first-second");
}

// A template the read made is read back from where it is staged until the commit,
// opened from the run folder open: whatever the length of its staged path (the final
// path, shorter by the run folder's name, within the system's limit). A staged file
// the system then refuses fails the read with the system's reason, naming the file,
// rather than read on as if the template were missing.
TEST(FbxFieldFileMediaTest, AStagedTemplateIsReadBackThroughTheRunFolder) {
    const struct {
        const char* label;
        size_t finalPath;
    } cases[] = {
        {"its staged path within a path's reach", PATH_MAX - 64},
        {"its staged path past it", PATH_MAX - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        const size_t folderLength = c.finalPath - std::strlen("/in.fbm/templates/pkg/t.template");
        fs::path deep = temp.Path();
        while (deep.string().size() < folderLength) {
            const size_t left = folderLength - deep.string().size() - 1;
            deep /= std::string(left > 250 ? 200 : left, 'd');
        }
        fs::create_directories(deep);
        fs::copy_file(MediaFixture("media_7400.fbx"), deep / "in.fbx");
        FbxReplacingFileSet set;
        set.RunFolderStem("in.fbm");
        set.StageMediaIn(deep.c_str(), "in.fbm");
        FbxErrorState status;
        FbxFieldFile file{FbxRecordWidth::eNarrow, status};
        file.SetVersion7Mode(true);
        file.SetMediaStage(&set);
        ASSERT_TRUE(file.OpenProject((deep / "in.fbx").c_str(), nullptr, true, true, nullptr))
            << status.MessageText();
        const FbxCharString folder = file.MakeTemplatePath("pkg.t", true);
        FbxCharString name("t.template");
        FbxCharString relative;
        ASSERT_TRUE(file.OpenReadFieldAt("Chunks", 0));
        ASSERT_TRUE(file.ExtractEmbeddedFile(name, relative, folder.Text(), nullptr, nullptr))
            << status.MessageText();
        file.CloseReadField();
        ASSERT_EQ(std::string(name.Text()), (deep / "in.fbm/templates/pkg/t.template").string());
        EXPECT_FALSE(fs::exists(name.Text()));  // staged, its name not yet taken
        {
            FbxDiskFile staged;
            ASSERT_TRUE(file.OpenStagedMedia(name.Text(), staged));
            std::string bytes(64, '\0');
            bytes.resize(size_t(staged.Read(bytes.data(), bytes.size())));
            EXPECT_EQ(bytes, "first-second");
            EXPECT_TRUE(FbxFieldReadProtocol::CheckMediaMade(file)) << status.MessageText();
        }
        FbxDiskFile unstaged;
        EXPECT_FALSE(file.OpenStagedMedia((deep / "in.fbx").c_str(), unstaged));
        EXPECT_FALSE(unstaged.IsOpen());
        // Where a path reaches it, the staged file is taken away behind the read.
        const char* stagedPath = set.StagedMediaPath(name.Text());
        ASSERT_NE(stagedPath, nullptr);
        if (!*stagedPath) continue;
        ASSERT_EQ(::unlink(stagedPath), 0);
        FbxDiskFile gone;
        EXPECT_TRUE(file.OpenStagedMedia(name.Text(), gone));
        EXPECT_FALSE(gone.IsOpen());
        EXPECT_FALSE(FbxFieldReadProtocol::CheckMediaMade(file));
        EXPECT_STREQ(status.MessageText(), "in.fbm/templates/pkg/t.template: No such file or directory");
    }
}

class Folders : public FbxFolderLookup {
public:
    const char* FindPath(const char* name) const override {
        auto found = entries.find(name);
        return found == entries.end() ? nullptr : found->second.c_str();
    }
    std::map<std::string, std::string> entries;
};

std::string ChecksumFolder(const std::string& path) {
    std::string lower = path;
    for (char& c : lower) c = char(std::tolower((unsigned char)c));
    unsigned long sum = adler32(adler32(0, nullptr, 0), (const Bytef*)lower.data(), uInt(lower.size()));
    char hex[24];
    std::snprintf(hex, sizeof hex, "%lX", sum);
    return hex;
}

using testing::PermissionBitsBind;

TEST(FbxFieldFileMediaTest, ChoosingTheMediaFolder) {
    {
        Scene s;
        ASSERT_TRUE(s.opened) << s.status.MessageText();
        EXPECT_STREQ(s.file.MediaFolder(false).Text(), "");
        EXPECT_EQ(std::string(s.file.MediaFolder(true).Text()), s.media);
        EXPECT_TRUE(fs::is_directory(s.media));
        // Kept: a later request changes nothing.
        EXPECT_EQ(std::string(s.file.MediaFolder(true, (s.root + "/req").c_str()).Text()), s.media);
    }
    {
        Scene s;
        EXPECT_EQ(std::string(s.file.MediaFolder(true, (s.root + "/req/./x/..").c_str()).Text()),
                  s.root + "/req/scene.fbm/");
        s.file.SetMediaFolder((s.root + "/direct").c_str());
        EXPECT_EQ(std::string(s.file.MediaFolder(false).Text()), s.root + "/direct/");
    }
    {
        Scene s;
        Folders folders;
        folders.entries["EmbeddedFileProject"] = s.root + "/project";
        s.file.SetReadContext(&folders);
        EXPECT_EQ(std::string(s.file.MediaFolder(true).Text()),
                  s.root + "/project/" + ChecksumFolder(s.scene) + "/scene.fbm/");
    }
    {
        // Every candidate that cannot be made passes to the next; the temporary
        // folder's is said. The folder beside the file cannot be made in a folder the
        // user may not write.
        Scene s;
        Folders folders;
        s.temp.Write("blocked", "a file");
        folders.entries["EmbeddedFileProject"] = s.root + "/blocked";
        folders.entries["TemporaryFileProject"] = s.root + "/temporary";
        s.file.SetReadContext(&folders);
        fs::permissions(s.root + "/in", fs::perms(0555));
        {
            const PermissionBitsBind bind;
            EXPECT_EQ(std::string(s.file.MediaFolder(true).Text()),
                      s.root + "/temporary/" + ChecksumFolder(s.scene) + "/scene.fbm/");
            s.file.Close();
            folders.entries.erase("TemporaryFileProject");
            s.file.SetReadContext(&folders);
            ASSERT_TRUE(s.file.OpenProject(s.scene.c_str(), nullptr, true, true, nullptr));
            EXPECT_EQ(std::string(s.file.MediaFolder(true).Text()), s.root + "/tmp/scene.fbm/");
            EXPECT_EQ(std::string(s.status.MessageText()),
                      "Embedded files of 'scene.fbx' went to '" + s.root +
                          "/tmp/scene.fbm': 'scene.fbm' could not be made "
                          "(Permission denied)");
            // Without a context, the folder beside the file, reported when it cannot be made.
            s.file.Close();
            s.file.SetReadContext(nullptr);
            ASSERT_TRUE(s.file.OpenProject(s.scene.c_str(), nullptr, true, true, nullptr));
            EXPECT_EQ(std::string(s.file.MediaFolder(true).Text()), s.media);
            EXPECT_EQ(s.status.Code(), eFbxUnknownError);
            EXPECT_EQ(std::string(s.status.MessageText()), "Unable to create directory '" + s.media + "'");
        }
        fs::permissions(s.root + "/in", fs::perms(0755));
    }
    {
        // What stands at a candidate's name and is no folder is the user's, as is a
        // folder in the temporary folder that others may write, or one whose look is
        // refused (nothing is known of it): refused, never passed over for another.
        struct Case {
            const char* label;
            const char* file;      // made beside the scene, or null
            bool sharedTemporary;  // the temporary folder's candidate made writable by all
            bool unreadable;       // the folder beside there, which the user may not read
            const char* why;
        };
        const Case cases[] = {
            {"a file at the name beside", "in/scene.fbm", false, false,
             "scene.fbm: a symbolic link or no folder, not followed: nothing is extracted into it"},
            {"a folder others may write in the temporary folder", nullptr, true, false,
             "a folder others may write or own, not used: nothing is extracted into it"},
            {"a folder beside that the user may not read", nullptr, false, true,
             "scene.fbm: Permission denied"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            Scene s;
            Folders folders;
            s.file.SetReadContext(&folders);
            if (c.file) s.temp.Write(c.file, "a file");
            if (c.sharedTemporary) {
                fs::create_directory(s.root + "/tmp/scene.fbm");
                fs::permissions(s.root + "/tmp/scene.fbm", fs::perms(0777));
                fs::permissions(s.root + "/in", fs::perms(0555));
            }
            if (c.unreadable) {
                fs::create_directory(s.media);
                fs::permissions(s.media, fs::perms(0300));
            }
            {
                const PermissionBitsBind bind;
                EXPECT_EQ(std::string(s.file.MediaFolder(true).Text()), "");
            }
            fs::permissions(s.root + "/in", fs::perms(0755));
            EXPECT_TRUE(std::string(s.status.MessageText()).ends_with(c.why)) << s.status.MessageText();
            EXPECT_EQ(fs::is_directory(s.media), c.unreadable);
        }
    }
}

// A file read from memory has no folder of its own: its media go to the temporary
// folder, as new files only.
TEST(FbxFieldFileMediaTest, FilesWithoutAPathWriteOnlyNewTemporaryFiles) {
    Scene s;
    s.file.Close();
    std::vector<unsigned char> bytes = testing::ReadWholeFile(s.scene);
    s.temp.Write("tmp/taken.png", "someone else's");
    auto before = Snapshot(s.root);
    for (const char* name : {"fresh.png", "taken.png"}) {
        FbxMemoryFile memory(bytes.data(), int64_t(bytes.size()));
        ASSERT_TRUE(s.file.OpenFile(&memory, nullptr, true, true, nullptr)) << s.status.MessageText();
        ASSERT_TRUE(s.file.OpenReadField("Chunks"));
        FbxCharString out(name), relative;
        bool ok = s.file.ExtractEmbeddedFile(out, relative, nullptr, nullptr, nullptr);
        EXPECT_EQ(ok, std::string(name) == "fresh.png") << name;
        s.file.Close();
    }
    EXPECT_EQ(Contents(s.root + "/tmp/fresh.png"), "first-second");
    EXPECT_EQ(Contents(s.root + "/tmp/taken.png"), "someone else's");
    EXPECT_EQ(ChangesOutside(before, Snapshot(s.root), s.root + "/tmp/fresh.png"),
              std::vector<std::string>());
}

}  // namespace
}  // namespace vuvuvu
