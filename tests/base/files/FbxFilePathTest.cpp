/*
 * Checks path handling in two layers: text calls compared with expected strings, and calls that
 * touch the disk run against a temporary folder. Paths come in two kinds. A path of this system
 * splits at "/" alone, while a path stored in a scene first goes through FromStoredPath, which
 * turns its backslashes into "/", and then to the calls with "Stored" in their names, where drive
 * text counts as a root. Most tests walk a table of cases and print the failing path. Some of them
 * move the process's working folder and must put it back, since later tests read it. The last test
 * covers the directory scan, through the same listing helper that the folder tests use.
 */
#include "vuvuvu/base/files/FbxFilePath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxDirectoryScan.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

using testing_support::TempFolder;

// The stream is a temporary, so the file is flushed and closed by the end of the statement and the
// next line of a test can rely on it. Its folder must already exist: a failed open is not reported
// here.
void Touch(const std::string& path) {
    std::ofstream(path) << "x";
}

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Open already stands on the first entry, so the loop reads before it calls Next; a plain while
// loop on Next would lose that entry. The set makes the result independent of the order in which
// the system lists names. A failed Open also gives an empty set, so a caller cannot tell a missing
// folder from an empty one by this result.
std::set<std::string> ListNames(const char* path, std::set<std::string>* folders = nullptr) {
    std::set<std::string> names;
    FbxDirectoryScan scan;
    if (!scan.Open(path)) return names;
    do {
        names.insert(scan.EntryName().Text());
        if (folders && scan.IsFolder()) folders->insert(scan.EntryName().Text());
    } while (scan.Next());
    return names;
}

// Drive text is a root only in a path a scene stores: there ".." cannot climb above
// it; in a path of this system it is a folder's name like any other.
TEST(FbxFilePath, NormaliseResolvesPartsAndKeepsRoots) {
    struct Case {
        const char* path;
        const char* expected;
        // Null and "" differ here: "" is a real expectation, as for "C:/../x", which is "x" on
        // this system but empty when stored because it climbs above the drive.
        const char* stored;  // null: as a path of this system
    };
    const Case cases[] = {
        {"a/./b//c/", "a/b/c", nullptr},
        {"../x/../../y", "../../y", nullptr},
        {"..", "..", nullptr},
        {"a/..", "", nullptr},
        {"", "", nullptr},
        {".", "", nullptr},
        {"C:/a/../b", "C:/b", nullptr},
        {"C:/..", "", nullptr},
        {"C:/../x", "x", ""},
        {"C:", "C:", "C:/"},
        {"a:b/../../c", "../c", ""},
        // The system takes "//" as "/": no network root.
        {"//srv/share/f", "/srv/share/f", nullptr},
        {"//srv/share/../f", "/srv/f", nullptr},
        {"//", "/", nullptr},
        {"/usr/lib", "/usr/lib", nullptr},
        {"/usr/../..", "", nullptr},
        {"/", "/", nullptr},
        {"/tmp/a:b/c", "/tmp/a:b/c", nullptr},  // a colon inside a host path is a plain character
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FbxFilePath::Normalise(c.path).Text(), c.expected) << c.path;
        // The choice tests the pointer and not the text, so a case that expects an empty stored
        // result is not mistaken for one that shares the system's result.
        EXPECT_STREQ(FbxFilePath::NormaliseStored(c.path).Text(), c.stored ? c.stored : c.expected) << c.path;
    }
    EXPECT_STREQ(FbxFilePath::Normalise(nullptr).Text(), "");
    // 20000 times "abc/" and one letter make 80001 characters, so a result cut to a fixed buffer
    // would differ from the input, which has nothing to resolve.
    const std::string deep = Repeat("abc/", 20000) + "f";
    EXPECT_EQ(std::string(FbxFilePath::Normalise(deep.c_str()).Text()), deep);
    // 5000 of the 5001 ".." each cancel one "a"; the one left over has no part to cancel and no
    // root to stop it, so it stays in front: "../z".
    EXPECT_STREQ(FbxFilePath::Normalise((Repeat("a/", 5000) + Repeat("../", 5001) + "z").c_str()).Text(),
                 "../z");
}

// These calls work on the text as it stands, without looking at the disk. An extension runs from
// the last dot of the last part, so "b.tar.gz" loses just ".gz", and a dot in a folder's name, as
// in "a.b/c", does not count.
TEST(FbxFilePath, PartTextsAndRoots) {
    EXPECT_STREQ(FbxFilePath::FolderPart("a/b/c.txt").Text(), "a/b");
    EXPECT_STREQ(FbxFilePath::FolderPart("c.txt").Text(), "");
    EXPECT_STREQ(FbxFilePath::FolderPart(nullptr).Text(), "");
    EXPECT_STREQ(FbxFilePath::FileNamePart("a/b.tar.gz", true).Text(), "b.tar.gz");
    EXPECT_STREQ(FbxFilePath::FileNamePart("a/b.tar.gz", false).Text(), "b.tar");
    // The last dot is also the first letter, so everything from it on is extension and the stem is
    // empty.
    EXPECT_STREQ(FbxFilePath::FileNamePart("dir/.cfg", false).Text(), "");
    EXPECT_STREQ(FbxFilePath::FileNamePart("noext", false).Text(), "noext");
    EXPECT_STREQ(FbxFilePath::ExtensionPart("a.b/c").Text(), "");
    EXPECT_STREQ(FbxFilePath::ExtensionPart("c.tar.gz").Text(), "gz");
    // The name equals its folder's name, so a swap that searched the path for the text "data"
    // could change the wrong part. With no extension to replace, the new one is appended.
    EXPECT_STREQ(FbxFilePath::SwapExtension("x/data/data", ".fbm").Text(), "x/data/data.fbm");
    EXPECT_STREQ(FbxFilePath::SwapExtension("scene.fbx", ".fbm").Text(), "scene.fbm");
    EXPECT_STREQ(FbxFilePath::SwapExtension("a.b/c", ".x").Text(), "a.b/c.x");

    // Drive text roots a stored path only.
    struct RootCase {
        const char* path;
        bool hasNoRoot;
        bool storedHasNoRoot;
        // The root text runs through the colon and comes back in upper case, whatever stands
        // before it: "c:/dir/f" gives "C:" and "dir/a:b" gives "DIR/A:". A path that starts with
        // "/" gives an empty root text although it has a root, so this text cannot stand in for
        // HasNoRoot.
        const char* root;
    };
    const RootCase cases[] = {
        {"a/b", true, true, ""},
        {"/usr/lib", false, false, ""},
        {"c:/dir/f", true, false, "C:"},
        {"C:x", true, false, "C:"},
        {"//srv/share", false, false, ""},
        {"", true, true, ""},
        {"dir/a:b", true, false, "DIR/A:"},
    };
    for (const RootCase& c : cases) {
        EXPECT_EQ(FbxFilePath::HasNoRoot(c.path), c.hasNoRoot) << c.path;
        EXPECT_EQ(FbxFilePath::StoredHasNoRoot(c.path), c.storedHasNoRoot) << c.path;
        EXPECT_STREQ(FbxFilePath::RootPart(c.path).Text(), c.root) << c.path;
    }
    // Null and "" are answered differently: the empty path has no root, while null gives false
    // from both calls.
    EXPECT_FALSE(FbxFilePath::HasNoRoot(nullptr));
    EXPECT_FALSE(FbxFilePath::StoredHasNoRoot(nullptr));

    FbxCharString text("/p/q/");
    FbxDynArray<char*> parts;
    // A part starts after each separator and the call returns one less than the number of parts.
    // "/p/q/" has three separators, so three parts, the last one empty because nothing follows the
    // closing "/", and the result is 2.
    ASSERT_EQ(FbxFilePath::SplitAtSeparators(text.Data(), parts), 2);
    ASSERT_EQ(parts.Count(), 3);
    EXPECT_STREQ(parts[0], "p");
    EXPECT_STREQ(parts[1], "q");
    EXPECT_STREQ(parts[2], "");
    // Far more parts than a fixed table would hold.
    FbxCharString many(Repeat("/x", 1000).c_str());
    FbxDynArray<char*> manyParts;
    // 1000 separators give 1000 parts, so the result is 999.
    EXPECT_EQ(FbxFilePath::SplitAtSeparators(many.Data(), manyParts), 999);
}

// On this system a backslash is a letter of a file name: a path the user or the
// system gives is split at "/" only, so "back\slash.fbx" is one file in the working
// folder and its media folder is "back\slash.fbm" beside it.
TEST(FbxFilePath, ABackslashIsALetterOfAPathOfThisSystem) {
    // Each row gives one path and what every splitting call makes of it. The stem and the
    // extension leave out the dot between them, while the media text is the whole path with its
    // extension swapped for ".fbm", folders and all.
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* stem;
        const char* extension;
        const char* media;
        const char* normalised;
    };
    const Case cases[] = {
        {"back\\slash.fbx", "", "back\\slash.fbx", "back\\slash", "fbx", "back\\slash.fbm",
         "back\\slash.fbx"},
        {"/in\\put/a\\b.c\\d", "/in\\put", "a\\b.c\\d", "a\\b", "c\\d", "/in\\put/a\\b.fbm",
         "/in\\put/a\\b.c\\d"},
        {"dir\\./x\\..", "dir\\.", "x\\..", "x\\.", "", "dir\\./x\\..fbm", "dir\\./x\\.."},
        {"a\\..\\b/..", "a\\..\\b", "..", ".", "", "a\\..\\b/..fbm", ""},
        {"\\\\srv\\share\\f.png", "", "\\\\srv\\share\\f.png", "\\\\srv\\share\\f", "png",
         "\\\\srv\\share\\f.fbm", "\\\\srv\\share\\f.png"},
        {"\\", "", "\\", "\\", "", "\\.fbm", "\\"},
    };
    const std::string cwd = fs::current_path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(FbxFilePath::FolderPart(c.path).Text(), c.folder);
        EXPECT_STREQ(FbxFilePath::FileNamePart(c.path, true).Text(), c.name);
        EXPECT_STREQ(FbxFilePath::FileNamePart(c.path, false).Text(), c.stem);
        EXPECT_STREQ(FbxFilePath::ExtensionPart(c.path).Text(), c.extension);
        EXPECT_STREQ(FbxFilePath::SwapExtension(c.path, ".fbm").Text(), c.media);
        EXPECT_STREQ(FbxFilePath::Normalise(c.path).Text(), c.normalised);
        // A leading backslash is a letter, so the first character being "/" is the whole rule for
        // a root here.
        EXPECT_EQ(FbxFilePath::HasNoRoot(c.path), c.path[0] != '/');
        EXPECT_STREQ(FbxFilePath::RootPart(c.path).Text(), "");
        // A rooted path needs just normalising; any other is set below the working folder. The
        // empty result is handled apart, because joining it would leave a closing "/": "a\..\b/.."
        // normalises to nothing, and its absolute path is the working folder itself.
        const std::string absolute = c.path[0] == '/' ? c.normalised : cwd + "/" + c.normalised;
        EXPECT_EQ(std::string(FbxFilePath::AbsoluteOf(c.path).Text()),
                  *c.normalised ? absolute : std::string(c.path[0] == '/' ? "/" : cwd));
    }
    EXPECT_STREQ(FbxFilePath::Combine("/out\\dir", "a\\b.png", true).Text(), "/out\\dir/a\\b.png");
    // The folder ends in a backslash, which does not close it, so a "/" is still put between the
    // two.
    EXPECT_STREQ(FbxFilePath::Combine("dir\\", "a", false).Text(), "dir\\/a");
    // The name starts with a backslash and so has no root: it goes below the folder, where
    // "/etc/passwd" would replace it.
    EXPECT_STREQ(FbxFilePath::Combine("/out", "\\etc\\passwd", true).Text(), "/out/\\etc\\passwd");
    EXPECT_STREQ(FbxFilePath::WithClosingSeparator("dir\\").Text(), "dir\\/");
    EXPECT_STREQ(FbxFilePath::RelativeFilePath("/p/a\\b/in.fbx", "/p/a\\b/t\\u.png").Text(), "t\\u.png");
    // The folder "a\b" is one part and "a/b" is two, so they share just "/p": one step up leaves
    // "a\b", then the path goes down through "a" and "b".
    EXPECT_STREQ(FbxFilePath::RelativeFilePath("/p/a\\b/in.fbx", "/p/a/b/t.png").Text(), "../a/b/t.png");
    FbxCharString text("x\\y/z");
    FbxDynArray<char*> parts;
    // The single "/" gives one part, "z", hence 0; had the backslash split too, there would be two
    // parts and the result would be 1.
    ASSERT_EQ(FbxFilePath::SplitAtSeparators(text.Data(), parts), 0);
    // Splitting writes into the buffer: the "/" has become the end of the text, so what stood
    // before the first separator is what the string now reads. The parts point into the same
    // buffer, which therefore has to outlive them.
    EXPECT_STREQ(text.Text(), "x\\y");
    // A name of backslashes and dots climbs nowhere: it is one name in the folder.
    for (const char* name : {"..\\x", "\\etc\\passwd", "sub\\..\\..\\x", "\\\\srv\\share\\x"})
        EXPECT_TRUE(FbxFilePath::StaysInsideFolder("/srv/out", name)) << name;
}

// A path a scene stores was often written on Windows: its backslashes separate parts,
// and once made a path of this system it normalises, splits and stays inside a media
// folder as it did there. A name that climbs out, or carries a drive or server root,
// stays refused, and one with a root is never put below the file's folder.
TEST(FbxFilePath, APathAFileStoresSplitsAtItsBackslashes) {
    // The folder and name columns are cut from the converted text before any normalising, so they
    // keep "." and ".." ("c:/Dir/."), while the normalised column has them resolved
    // ("c:/Dir/File.txt").
    struct Case {
        const char* stored;
        const char* normalised;
        const char* folder;
        const char* name;
        bool hasNoRoot;
        bool insideMedia;
        const char* besideFile;  // the name taken from the folder "/srv/scene"
    };
    const Case cases[] = {
        {"textures\\skin.png", "textures/skin.png", "textures", "skin.png", true, true,
         "/srv/scene/textures/skin.png"},
        {"textures/sub\\skin.png", "textures/sub/skin.png", "textures/sub", "skin.png", true, true,
         "/srv/scene/textures/sub/skin.png"},
        {"c:\\Dir\\.\\File.txt", "c:/Dir/File.txt", "c:/Dir/.", "File.txt", false, false, "c:/Dir/File.txt"},
        {"C:\\x.png", "C:/x.png", "C:", "x.png", false, false, "C:/x.png"},
        {"C:\\..", "", "C:", "..", false, false, ""},
        {"C:\\..\\x.png", "", "C:/..", "x.png", false, false, ""},
        {"..\\..\\x.png", "../../x.png", "../..", "x.png", true, false, "/x.png"},
        {"sub\\..\\..\\x.png", "../x.png", "sub/../..", "x.png", true, false, "/srv/x.png"},
        {"sub\\..\\x.png", "x.png", "sub/..", "x.png", true, true, "/srv/scene/x.png"},
        {"\\\\srv\\share\\..\\f", "/srv/f", "//srv/share/..", "f", false, false, "/srv/f"},
        {"\\etc\\passwd", "/etc/passwd", "/etc", "passwd", false, false, "/etc/passwd"},
        {"", "", "", "", true, false, "/srv/scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Conversion comes first: the calls below split at "/" alone and would take a stored
        // "textures\skin.png" for a single name.
        const FbxCharString path = FbxFilePath::FromStoredPath(c.stored);
        EXPECT_EQ(std::string(path.Text()).find('\\'), std::string::npos);
        EXPECT_STREQ(FbxFilePath::NormaliseStored(path.Text()).Text(), c.normalised);
        EXPECT_STREQ(FbxFilePath::FolderPart(path.Text()).Text(), c.folder);
        EXPECT_STREQ(FbxFilePath::FileNamePart(path.Text(), true).Text(), c.name);
        EXPECT_EQ(FbxFilePath::StoredHasNoRoot(path.Text()), c.hasNoRoot);
        // Judged on the resolved path: "sub/../x.png" comes back to the folder and is accepted,
        // "sub/../../x.png" ends one level above it and is refused.
        EXPECT_EQ(FbxFilePath::StaysInsideFolder("/srv/in.fbm", path.Text()), c.insideMedia);
        // A rooted name replaces the folder and any other is joined to it, then the whole is
        // normalised. Joining does not confine: "../../x.png" from "/srv/scene" ends at "/x.png",
        // so confinement rests on StaysInsideFolder.
        EXPECT_STREQ(FbxFilePath::CombineStored("/srv/scene", path.Text()).Text(), c.besideFile);
    }
    EXPECT_STREQ(FbxFilePath::FromStoredPath(nullptr).Text(), "");
    // Converting changes the separators and leaves ".." in place; the next check shows that making
    // the path absolute is what resolves it.
    EXPECT_STREQ(FbxFilePath::FromStoredPath("C:\\a\\..\\b").Text(), "C:/a/../b");
    EXPECT_STREQ(FbxFilePath::AbsoluteOfStored(FbxFilePath::FromStoredPath("C:\\a\\..\\b").Text()).Text(),
                 "C:/b");
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(std::string(FbxFilePath::AbsoluteOfStored("a/../b").Text()), cwd + "/b");
}

// On this system a colon is a letter of a file name too: "a:b.fbx" the user gives is
// a file in the working folder, found there, made and deleted there, and named
// relative to the scene beside it.
TEST(FbxFilePath, AColonIsALetterOfAPathOfThisSystem) {
    struct Case {
        const char* path;
        const char* normalised;
    };
    const Case cases[] = {
        {"a:b.fbx", "a:b.fbx"}, {"dir/a:b", "dir/a:b"}, {"c:/x", "c:/x"}, {"c:/../x", "x"}, {"C:", "C:"},
    };
    const TempFolder temp;
    // The working folder is reported with its links resolved, so the expected paths must start
    // from the resolved form too, or they would differ wherever the temporary folder lies behind a
    // link.
    const fs::path root = fs::canonical(temp.Path());
    const fs::path before = fs::current_path();
    fs::current_path(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(FbxFilePath::HasNoRoot(c.path));
        // The colon would count if the relative text were asked, as "dir/a:b" gives "DIR/A:". The
        // absolute path starts with "/", and that rules drive text out.
        EXPECT_STREQ(FbxFilePath::RootPart(FbxFilePath::AbsoluteOf(c.path).Text()).Text(), "");
        EXPECT_STREQ(FbxFilePath::Normalise(c.path).Text(), c.normalised);
        const std::string whole = (root / c.normalised).string();
        EXPECT_EQ(std::string(FbxFilePath::AbsoluteOf(c.path).Text()), whole);
        EXPECT_EQ(std::string(FbxFilePath::ResolvedOf(c.path).Text()), whole);
        EXPECT_STREQ(FbxFilePath::Combine("/out", c.path, true).Text(),
                     ("/out/" + std::string(c.normalised)).c_str());
        EXPECT_EQ(std::string(FbxFilePath::RelativeFilePath((root / "in.fbx").c_str(), whole.c_str()).Text()),
                  c.normalised);
    }
    EXPECT_TRUE(FbxFilePath::MakeFolders("c:/x"));
    EXPECT_TRUE(fs::is_directory(root / "c:" / "x"));
    EXPECT_TRUE(FbxFilePath::FolderExists("c:/x"));
    EXPECT_TRUE(FbxFilePath::DeleteFolderTree("c:"));
    EXPECT_FALSE(fs::exists(root / "c:"));
    // The working folder belongs to the whole process, and the temporary folder goes away when the
    // test ends, so it is left first. The checks above are EXPECT and not ASSERT: a failed one
    // does not return early, and this line is still reached.
    fs::current_path(before);
}

// The folder of a path is what a run flushes once it has named a file there: an entry
// of the root is in "/", not in the working folder.
TEST(FbxFilePath, TheFolderOfAPathHoldsItsEntry) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {{"/in.fbx.bin", "/"}, {"/a/in.fbx.bin", "/a"}, {"a/b/in.fbx", "a/b"}, {"in.fbx", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(FbxFolderOf(c.path), c.folder) << c.path;
        // Folder and leaf must join back to the very same path. That pins both edges: "/" gains no
        // second separator, and an empty folder puts none in front of "in.fbx".
        EXPECT_EQ(FbxJoinedPath(FbxFolderOf(c.path), FbxLeafOf(c.path)), c.path) << c.path;
    }
}

// A name with a root replaces the folder, any other is joined with exactly one "/", and an empty
// folder adds none. The flag decides whether the joined text is also resolved: "/out" with "../x"
// becomes "/x", so a combined path may lie outside its folder.
TEST(FbxFilePath, CombineAndAbsolute) {
    struct Case {
        const char* folder;
        const char* name;
        bool normalise;
        const char* expected;
    };
    const Case cases[] = {
        {"", "a.txt", false, "a.txt"},
        {"", "a.txt", true, "a.txt"},
        {"C:/x", "D:/y", false, "C:/x/D:/y"},  // drive text roots only a stored name
        {"dir", "a.txt", false, "dir/a.txt"},
        {"dir/", "a", false, "dir/a"},
        {"/out", "../x", true, "/x"},
        {"/out", "/etc/passwd", false, "/etc/passwd"},
        {"/out/./m", "sub/t.png", true, "/out/m/sub/t.png"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FbxFilePath::Combine(c.folder, c.name, c.normalise).Text(), c.expected)
            << c.folder << " + " << c.name;
    }
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(std::string(FbxFilePath::AbsoluteOf("a/../b").Text()), cwd + "/b");
    EXPECT_STREQ(FbxFilePath::AbsoluteOf("/x/./y").Text(), "/x/y");
    EXPECT_STREQ(FbxFilePath::CombineStored("C:/x", "D:/y").Text(), "D:/y");
    // Taken as a path of this system, "C:" is a plain folder name, so the path goes below the
    // working folder and ".." removes "a".
    EXPECT_EQ(std::string(FbxFilePath::AbsoluteOf("C:/a/../b").Text()), cwd + "/C:/b");
    EXPECT_EQ(std::string(FbxFilePath::WorkingFolder().Text()), cwd);
    FbxCharString temporary = FbxFilePath::TemporaryFolder();
    // The temporary folder comes with its closing "/", so a name can be appended directly.
    EXPECT_EQ(temporary.Text()[temporary.Length() - 1], '/');
}

// ".." after a link climbs from where the link leads, as the system takes it; a link
// in the last part stays (the file is named where it was linked), and a folder that
// cannot be resolved falls back to the text.
TEST(FbxFilePath, ResolvedOfTakesTheFolderAsTheSystemDoes) {
    const TempFolder folder;
    const fs::path root = fs::canonical(folder.Path());
    fs::create_directories(root / "other" / "x");
    fs::create_directory(root / "here");
    // The link is what tells the two readings apart: "here/sub/../in.fbx" is "here/in.fbx" by its
    // text, but "sub" leads to "other/x", whose parent is "other", so the system opens
    // "other/in.fbx".
    fs::create_directory_symlink(root / "other" / "x", root / "here" / "sub");
    Touch((root / "other" / "in.fbx").string());
    fs::create_symlink(root / "other" / "in.fbx", root / "here" / "linked.fbx");
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {(root / "here/sub/../in.fbx").string(), (root / "other/in.fbx").string()},
        {(root / "here/sub/in.fbx").string(), (root / "other/x/in.fbx").string()},
        {(root / "here/./linked.fbx").string(), (root / "here/linked.fbx").string()},
        {(root / "missing/../in.fbx").string(), (root / "in.fbx").string()},
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(FbxFilePath::ResolvedOf(c.path.c_str()).Text()), c.expected) << c.path;
    const fs::path before = fs::current_path();
    fs::current_path(root / "here");
    // A relative path is resolved from the working folder by the same rule, so the link "sub" is
    // followed before ".." is taken.
    EXPECT_EQ(std::string(FbxFilePath::ResolvedOf("sub/../in.fbx").Text()), (root / "other/in.fbx").string());
    fs::current_path(before);
}

// The first path names a file, so steps are counted from its folder. From "C:/p/q/file.fbx" to
// "C:/p/r/s/" the shared folder is "C:/p": one ".." leaves "q", then "r/s/" follows with its
// closing "/" kept. Paths on different drives share nothing, and the target comes back whole. The
// same folder gives an empty text.
TEST(FbxFilePath, RelativePaths) {
    struct Case {
        const char* from;
        const char* to;
        const char* expected;
    };
    const Case folders[] = {
        {"C:/p/q/file.fbx", "C:/p/r/s/", "../r/s/"},
        {"C:/p/file.fbx", "D:/y/", "D:/y/"},
        {"/home/u/a.fbx", "/home/u/tex/", "tex/"},
        {"/home/u/a.fbx", "/home/v/w/b.png", "../v/w/b.png"},
        {"/home/u/a.fbx", "/home/u/", ""},
        {"/Home/a.fbx", "/home/x/", "../home/x/"},  // host names are case-sensitive
    };
    for (const Case& c : folders) {
        EXPECT_STREQ(FbxFilePath::RelativeFolderPath(c.from, c.to).Text(), c.expected)
            << c.from << " -> " << c.to;
    }
    const Case files[] = {
        {"/home/u/a.fbx", "/home/u/tex/b.png", "tex/b.png"},
        {"/home/u/a.fbx", "/home/u/b.png", "b.png"},
        {"/home/u/sub/a.fbx", "/home/t.png", "../../t.png"},
        {"C:/p/a.fbx", "D:/q/t.png", "D:/q/t.png"},
    };
    for (const Case& c : files) {
        EXPECT_STREQ(FbxFilePath::RelativeFilePath(c.from, c.to).Text(), c.expected)
            << c.from << " -> " << c.to;
    }
}

// The name is resolved against the folder and the end result is judged, not the steps on the way.
// A shared beginning is not enough: "/srv/outside/a" starts with the text "/srv/out" but is
// another folder. The folder itself is not inside itself, so "", "." and "a/.." are refused, and
// so is drive text, even without a slash after it.
TEST(FbxFilePath, StaysInsideFolderRefusesEscapingNames) {
    struct Case {
        std::string name;
        bool inside;
    };
    const Case cases[] = {
        {"a.png", true},
        {"sub/a.png", true},
        {"a/../b.png", true},
        {"sub/../../out/x", true},  // leaves and comes back in
        {"/srv/out/a", true},
        {"//srv/out/a", true},
        {Repeat("deep/", 4000) + "f", true},
        {"../x", false},
        {"a/../../b", false},
        {"/etc/passwd", false},
        {"/srv/outside/a", false},
        {"C:/x", false},
        {"C:x", false},
        {"//srv/share/x", false},
        {"", false},
        {".", false},
        {"a/..", false},
        {Repeat("../", 4000) + "etc/passwd", false},
        {Repeat("a/", 100) + Repeat("../", 101) + "x", false},
    };
    for (const Case& c : cases) {
        // Some names are thousands of characters long, so the failure message shows the first 60.
        EXPECT_EQ(FbxFilePath::StaysInsideFolder("/srv/out", c.name.c_str()), c.inside)
            << c.name.substr(0, 60);
    }
    EXPECT_TRUE(FbxFilePath::StaysInsideFolder("media.fbm", "t.png"));
    EXPECT_FALSE(FbxFilePath::StaysInsideFolder("media.fbm", "../t.png"));
    // The root already ends in its separator, so a check that looked for one more after the
    // folder's text would refuse everything below "/".
    EXPECT_TRUE(FbxFilePath::StaysInsideFolder("/", "etc"));
    // An empty folder is not read as the working folder here: with no folder named, no name is
    // inside.
    EXPECT_FALSE(FbxFilePath::StaysInsideFolder("", "t.png"));
    EXPECT_FALSE(FbxFilePath::StaysInsideFolder(nullptr, "t.png"));
    EXPECT_FALSE(FbxFilePath::StaysInsideFolder("/srv/out", nullptr));
}

// Making folders accepts ones that already exist, so a repeated call succeeds, but a file in the
// way fails it, whether as the last part or on the way. Deleting takes the whole tree but treats a
// link as an entry to remove and not as a folder to enter.
TEST(FbxFilePath, MakeAndDeleteFolders) {
    TempFolder temp;
    const std::string cwd = fs::current_path().string();
    const std::string deep = temp.File("a/b/c/./d");
    EXPECT_FALSE(FbxFilePath::FolderExists(deep.c_str()));
    ASSERT_TRUE(FbxFilePath::MakeFolders(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(temp.Path() / "a/b/c/d"));
    EXPECT_TRUE(FbxFilePath::FolderExists(deep.c_str()));
    EXPECT_TRUE(FbxFilePath::MakeFolders(deep.c_str()));  // already there
    // A backslash is a letter of a folder's name.
    ASSERT_TRUE(FbxFilePath::MakeFolders(temp.File("b\\s/in").c_str()));
    EXPECT_TRUE(fs::is_directory(temp.Path() / "b\\s" / "in"));
    EXPECT_FALSE(fs::exists(temp.Path() / "b"));
    EXPECT_EQ(ListNames(temp.File("b\\s").c_str()), std::set<std::string>{"in"});
    // Making the folders must leave the working folder as it was, since relative paths elsewhere
    // in the process depend on it.
    EXPECT_EQ(fs::current_path().string(), cwd);
    EXPECT_FALSE(FbxFilePath::MakeFolders(""));
    EXPECT_FALSE(FbxFilePath::MakeFolders(nullptr));
    Touch(temp.File("file"));
    EXPECT_FALSE(FbxFilePath::MakeFolders(temp.File("file/sub").c_str()));
    EXPECT_FALSE(FbxFilePath::MakeFolders(temp.File("file").c_str()));  // a file is no folder
    EXPECT_FALSE(FbxFilePath::FolderExists(temp.File("file").c_str()));

    // A link inside the tree points at a folder outside it; deleting the tree removes
    // the link and leaves the outside folder's file alone.
    fs::create_directories(temp.Path() / "outside");
    Touch(temp.File("outside/keep.txt"));
    Touch(temp.File("a/b/f1.txt"));
    Touch(temp.File("a/b/c/d/f2.txt"));
    fs::create_directory_symlink(temp.Path() / "outside", temp.Path() / "a/b/link");
    fs::create_symlink(temp.Path() / "outside/keep.txt", temp.Path() / "a/filelink");
    EXPECT_TRUE(FbxFilePath::DeleteFolderTree(temp.File("a").c_str()));
    EXPECT_FALSE(fs::exists(temp.Path() / "a"));
    EXPECT_TRUE(fs::exists(temp.Path() / "outside/keep.txt"));
    // A top folder that is itself a link is not entered.
    fs::create_directory_symlink(temp.Path() / "outside", temp.Path() / "toplink");
    EXPECT_FALSE(FbxFilePath::DeleteFolderTree(temp.File("toplink").c_str()));
    EXPECT_TRUE(fs::exists(temp.Path() / "outside/keep.txt"));

    EXPECT_FALSE(FbxFilePath::DeleteFolderTree("x"));
    // "//" and "/.." are both other spellings of the root, and deleting is refused for each.
    EXPECT_FALSE(FbxFilePath::DeleteFolderTree("//"));
    EXPECT_FALSE(FbxFilePath::DeleteFolderTree("/.."));
    EXPECT_FALSE(FbxFilePath::DeleteFolderTree(nullptr));
    EXPECT_FALSE(FbxFilePath::DeleteFolderTree(temp.File("missing").c_str()));
}

// The call creates the file as well as choosing its name, so the second call with the same prefix
// finds the first name taken and has to pick another.
TEST(FbxFilePath, UniqueTempNameCreatesAPrivateFile) {
    TempFolder temp;
    FbxCharString first = FbxFilePath::UniqueTempName(temp.Path().c_str(), "tolp");
    FbxCharString second = FbxFilePath::UniqueTempName(temp.Path().c_str(), "tolp");
    ASSERT_FALSE(first.IsEmpty());
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_NE(std::string(first.Text()), std::string(second.Text()));
    EXPECT_EQ(fs::path(first.Text()).parent_path(), temp.Path());
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // name begins with the prefix.
    EXPECT_EQ(fs::path(first.Text()).filename().string().rfind("tolp", 0), 0u);
    struct stat info;
    ASSERT_EQ(stat(first.Text(), &info), 0);
    // The mask drops the file type and keeps the permission bits: 0600 lets the owner read and
    // write and gives nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A folder that does not exist gives an empty name; no file is made in some other folder
    // instead.
    EXPECT_TRUE(FbxFilePath::UniqueTempName(temp.File("missing").c_str(), "tolp").IsEmpty());
}

// When the last part holds a wildcard it is a pattern for names in the folder before it; otherwise
// the whole path is the folder to list. "?.*" wants one letter before the dot and so leaves out
// "noext", but "*.*" takes every name, even "inner", which has no dot.
TEST(FbxDirectoryScan, ListsATemporaryTree) {
    TempFolder temp;
    fs::create_directories(temp.Path() / "sub/inner");
    Touch(temp.File("a.txt"));
    Touch(temp.File("b.xlf"));
    Touch(temp.File("noext"));
    Touch(temp.File("sub/c.xlf"));
    fs::create_directory_symlink(temp.Path() / "sub", temp.Path() / "link");

    std::set<std::string> folders;
    EXPECT_EQ(ListNames(temp.Path().c_str(), &folders),
              (std::set<std::string>{"a.txt", "b.xlf", "noext", "sub", "link"}));
    // The link to "sub" is listed as an entry but not reported as a folder, so a caller that goes
    // down into folders does not follow links.
    EXPECT_EQ(folders, std::set<std::string>{"sub"});
    EXPECT_EQ(ListNames((temp.Path().string() + "/").c_str()).size(), 5u);
    EXPECT_EQ(ListNames(temp.File("*.xlf").c_str()), std::set<std::string>{"b.xlf"});
    EXPECT_EQ(ListNames(temp.File("?.*").c_str()), (std::set<std::string>{"a.txt", "b.xlf"}));
    EXPECT_EQ(ListNames(temp.File("sub/*.*").c_str()), (std::set<std::string>{"c.xlf", "inner"}));
    EXPECT_TRUE(ListNames(temp.File("missing").c_str()).empty());
    EXPECT_TRUE(ListNames(temp.File("sub/inner").c_str()).empty());

    std::set<std::string> working;
    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
        working.insert(entry.path().filename().string());
    }
    // An empty path lists the working folder. The standard iterator leaves out "." and "..", so
    // equal sets also show that the scan does.
    EXPECT_EQ(ListNames(""), working);

    FbxDirectoryScan* scan = FbxDirectoryScan::Create();
    ASSERT_TRUE(scan->Open(temp.File("b.*").c_str()));
    EXPECT_STREQ(scan->EntryExtension(), "xlf");
    // "b.xlf" is the one match for "b.*", and Open already stood on it, so there is nothing to
    // move to.
    EXPECT_FALSE(scan->Next());
    EXPECT_FALSE(scan->Open(temp.File("noext").c_str()));  // a file, not a folder
    // The same scan is opened again after a finished listing and after a failed Open; neither may
    // leave anything behind that affects the next one.
    ASSERT_TRUE(scan->Open(temp.File("n*").c_str()));
    EXPECT_STREQ(scan->EntryExtension(), "");
    FbxDirectoryScan::Destroy(scan);
}

}  // namespace
}  // namespace vuvuvu
