#include "vuvuvu/base/commit/FbxInputNames.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxCaseInsensitiveNames.h"
#include "tests/support/FbxSystemCallFaults.h"

namespace vuvuvu {
namespace {

// Each name beside an input, from its path as given: the media folder by the extension
// of the file's name alone, the folder "/" at the root, and a media folder whose name
// is the input's own told, with no second lock to take.
TEST(FbxInputNames, EachNameComesFromThePathAsGiven) {
    struct Case {
        const char* path;
        const char* folder;
        const char* leaf;
        const char* mediaName;
        const char* mediaPath;
        bool mediaIsInput;
    };
    const Case cases[] = {
        {"in.fbx", "", "in.fbx", "in.fbm", "in.fbm", false},
        {"dir/in.fbx", "dir", "in.fbx", "in.fbm", "dir/in.fbm", false},
        {"/in.fbx", "/", "in.fbx", "in.fbm", "/in.fbm", false},
        {"/a/b/in.bak.fbx", "/a/b", "in.bak.fbx", "in.bak.fbm", "/a/b/in.bak.fbm", false},
        {"a.d/scene", "a.d", "scene", "scene.fbm", "a.d/scene.fbm", false},
        {"sub/../back\\slash.fbx", "sub/..", "back\\slash.fbx", "back\\slash.fbm", "sub/../back\\slash.fbm",
         false},
        {"scene.FBM", "", "scene.FBM", "scene.fbm", "scene.fbm", false},
        {"scene.fbm", "", "scene.fbm", "scene.fbm", "scene.fbm", true},
        {"/data/scene.fbm", "/data", "scene.fbm", "scene.fbm", "/data/scene.fbm", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FbxInputNames names(c.path);
        EXPECT_STREQ(names.Path(), c.path);
        EXPECT_STREQ(names.Folder(), c.folder);
        EXPECT_STREQ(names.Leaf(), c.leaf);
        EXPECT_STREQ(names.MediaFolderName(), c.mediaName);
        EXPECT_STREQ(names.MediaFolderPath(), c.mediaPath);
        EXPECT_EQ(names.MediaFolderIsInput(), c.mediaIsInput);
        EXPECT_STREQ(names.InputLockName(), c.path);
        EXPECT_STREQ(names.MediaFolderLockName(), c.mediaIsInput ? nullptr : c.mediaPath);
    }
}

// Taken as stored, where the file system takes case for none: the input's name and its
// media folder's are those its folder holds, whatever the spelling given, so that every
// spelling takes the same locks and run folder stem, and a media folder whose name
// reaches the input is the input's own; so too where each spelling shows a number of its
// own, as through a FUSE driver. Where case tells names apart (no stand-in), two
// spellings are two inputs, each as given; an input not there keeps its path's names.
TEST(FbxInputNames, TakenAsStoredEverySpellingOfOneInputHasItsNames) {
    struct Case {
        const char* label;
        bool caseInsensitive;
        const char* given;  // below the folder
        const char* leaf;
        const char* mediaName;
        bool mediaIsInput;
    };
    const Case cases[] = {
        {"another spelling", true, "SCENE.FBX", "Scene.fbx", "Scene.fbm", false},
        {"the stored spelling", true, "Scene.fbx", "Scene.fbx", "Scene.fbm", false},
        {"a media folder stored in its own spelling", true, "hero.FBX", "Hero.fbx", "HERO.FBM", false},
        {"a media folder's name reaching the input", true, "clip.fbm", "clip.FBM", "clip.FBM", true},
        {"the input spelt as its media folder", true, "clip.FBM", "clip.FBM", "clip.FBM", true},
        {"not there", true, "none.FBX", "none.FBX", "none.fbm", false},
        {"case told apart: not there", false, "SCENE.FBX", "SCENE.FBX", "SCENE.fbm", false},
        {"case told apart: a second input", false, "hero.fbx", "hero.fbx", "hero.fbm", false},
        {"case told apart: the input and a media folder's name", false, "clip.FBM", "clip.FBM", "clip.fbm",
         false},
    };
    using Numbers = testing_support::CaseInsensitiveNames::Numbers;
    for (const Numbers numbers : {Numbers::eOnePerEntry, Numbers::eOnePerSpelling})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            SCOPED_TRACE(numbers == Numbers::eOnePerEntry ? "one number an entry" : "one number a spelling");
            const testing_support::TempFolder folder;
            for (const char* file : {"Scene.fbx", "Hero.fbx", "clip.FBM"}) folder.Write(file, "x");
            std::filesystem::create_directory(folder.Path() / "HERO.FBM");
            // Where case tells names apart, a second input beside the first.
            if (!c.caseInsensitive) folder.Write("hero.fbx", "x");
            std::optional<testing_support::CaseInsensitiveNames> caseInsensitive;
            if (c.caseInsensitive) caseInsensitive.emplace(folder.Path().string(), numbers);
            const std::string given = folder.File(c.given);
            const FbxInputNames names(given.c_str(), FbxInputNames::Spelling::eAsStored);
            EXPECT_EQ(names.Refusal(), 0);
            EXPECT_STREQ(names.Path(), folder.File(c.leaf).c_str());
            EXPECT_STREQ(names.Folder(), folder.Path().string().c_str());
            EXPECT_STREQ(names.Leaf(), c.leaf);
            EXPECT_STREQ(names.MediaFolderName(), c.mediaName);
            EXPECT_STREQ(names.MediaFolderPath(), folder.File(c.mediaName).c_str());
            EXPECT_EQ(names.MediaFolderIsInput(), c.mediaIsInput);
            EXPECT_STREQ(names.InputLockName(), folder.File(c.leaf).c_str());
            if (c.mediaIsInput) {
                EXPECT_STREQ(names.MediaFolderLockName(), nullptr);
            } else {
                EXPECT_STREQ(names.MediaFolderLockName(), folder.File(c.mediaName).c_str());
            }
            // Taken as given, the path's text alone.
            EXPECT_STREQ(FbxInputNames(given.c_str()).Leaf(), c.given);
        }
}

// A folder of the input's path spelt otherwise than the folder above holds it ("SUB"
// where the listing holds "sub"): the lock names are the whole path from the root as
// stored, so that every spelling of the folder locks one lock file; spelt as held, they
// are the path's own.
TEST(FbxInputNames, AFolderSpeltOtherwiseIsLockedByItsStoredPath) {
    const testing_support::TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "SUB");
    folder.Write("SUB/Scene.fbx", "x");
    const std::string resolved = std::filesystem::canonical(folder.Path()).string();
    using Numbers = testing_support::CaseInsensitiveNames::Numbers;
    for (const Numbers numbers : {Numbers::eOnePerEntry, Numbers::eOnePerSpelling}) {
        for (const bool listedLower : {true, false}) {
            SCOPED_TRACE(listedLower ? "held as sub" : "held as SUB");
            const testing_support::CaseInsensitiveNames caseInsensitive(folder.Path().string(), numbers);
            // The folder's listing shows the name as the file system holds it.
            const testing_support::SystemCallStandIn<&platform::SystemCalls::getdents64> listing(
                [listedLower](auto passOn, int descriptor, void* bytes, size_t size) {
                    const ssize_t read = passOn(descriptor, bytes, size);
                    for (ssize_t at = 0; listedLower && at < read;) {
                        auto* entry = reinterpret_cast<dirent64*>(static_cast<char*>(bytes) + at);
                        if (std::strcmp(entry->d_name, "SUB") == 0) std::memcpy(entry->d_name, "sub", 3);
                        at += entry->d_reclen;
                    }
                    return read;
                });
            const std::string given = folder.File("SUB/SCENE.FBX");
            const FbxInputNames names(given.c_str(), FbxInputNames::Spelling::eAsStored);
            EXPECT_EQ(names.Refusal(), 0);
            EXPECT_STREQ(names.Path(), folder.File("SUB/Scene.fbx").c_str());
            const std::string lockFolder = listedLower ? resolved + "/sub/" : folder.File("SUB/");
            EXPECT_STREQ(names.InputLockName(), (lockFolder + "Scene.fbx").c_str());
            EXPECT_STREQ(names.MediaFolderLockName(), (lockFolder + "Scene.fbm").c_str());
        }
    }
}

// A look the spelling needs refused (the folder's opening or listing, a look at the
// name with its case turned or at the media folder's) is no answer: the names stay as
// given, and the refusal is the caller's to say.
TEST(FbxInputNames, ARefusedLookAtTheSpellingIsSaidNotTakenForNone) {
    using platform::SystemCalls;
    const testing_support::TempFolder folder;
    folder.Write("Scene.fbx", "x");
    const std::string folderPath = folder.Path().string();
    const auto expectRefused = [](const std::string& given, int error) {
        const FbxInputNames names(given.c_str(), FbxInputNames::Spelling::eAsStored);
        EXPECT_EQ(names.Refusal(), error);
        EXPECT_STREQ(names.Path(), given.c_str());
    };
    const auto isName = [](const char* path, const char* name) {
        const char* slash = std::strrchr(path, '/');
        return std::strcmp(slash ? slash + 1 : path, name) == 0;
    };
    {
        SCOPED_TRACE("the listing");
        const testing_support::CaseInsensitiveNames caseInsensitive(folderPath);
        const auto refused = testing_support::Refused<&SystemCalls::getdents64>(EACCES);
        expectRefused(folder.File("SCENE.FBX"), EACCES);
    }
    {
        SCOPED_TRACE("the folder's opening");
        const auto refused = testing_support::Refused<&SystemCalls::open>(
            EACCES, [&folderPath](const char* path, int, mode_t) { return folderPath == path; });
        expectRefused(folder.File("Scene.fbx"), EACCES);
    }
    for (const char* looked : {"sCENE.FBX", "Scene.fbm"}) {
        SCOPED_TRACE(looked);
        const auto refused = testing_support::Refused<&SystemCalls::fstatat>(
            EIO,
            [&isName, looked](int, const char* name, struct stat*, int) { return isName(name, looked); });
        expectRefused(folder.File("Scene.fbx"), EIO);
    }
    // Answered, where case is none.
    const testing_support::CaseInsensitiveNames caseInsensitive(folderPath);
    const FbxInputNames names(folder.File("SCENE.FBX").c_str(), FbxInputNames::Spelling::eAsStored);
    EXPECT_EQ(names.Refusal(), 0);
    EXPECT_STREQ(names.Leaf(), "Scene.fbx");
}

}  // namespace
}  // namespace vuvuvu
