/*
 * Exercises a registry of named folders and the path lookups built on it: ordered storage, path
 * lists held in a string property, folders worked out from a document's URLs, and searches on
 * disk. The search tests lay out real files under a fresh temporary root, register some of its
 * folders and compare the answer with that root plus a relative path. The fixture prepares the
 * name pool and the object class before a test creates an object, and destroys the created objects
 * before the class is unregistered. Several failing lookups have their output text checked too,
 * because callers get text back even then.
 */
#include "vuvuvu/objects/FbxRefPathRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxPropertyTable.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// A tree of folders and files below a fresh temporary folder; the registry sees
// paths as normalised text, so the root is normalised too.
class Tree {
public:
    Tree() : root(FbxFilePath::Normalise(mTemp.Path().string().c_str()).Text()) {}
    // Makes the parent folders first, so a nested path such as "scenes/a.fbm/wood.jpg" needs no
    // preparation by the test. The returned path is the normalised root joined with "/", the form
    // in which the registry's answers are compared; a test that only needs the file to exist
    // ignores it.
    std::string Add(const std::string& relative) const {
        fs::create_directories((mTemp.Path() / relative).parent_path());
        mTemp.Write(relative, "x");
        return root + "/" + relative;
    }
    // Makes a folder whatever the name looks like. With "c/wood.jpg" a search meets an entry that
    // fits by name but is no file.
    std::string Folder(const std::string& relative) const {
        fs::create_directories(mTemp.Path() / relative);
        return root + "/" + relative;
    }

private:
    TempFolder mTemp;  // made before root, which is read from it

public:
    const std::string root;
};

// Information objects of documents are plain objects with the three URL texts.
class FbxRefPathRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        FbxNamePool::Create();
        // ClassId is a static of FbxObject and outlives the fixture, while the record it refers to
        // was added through this fixture's own mClasses. That is why TearDown has to reset it.
        FbxObject::ClassId =
            mClasses.AddClassRecord(mTypes, "FbxObject", FbxClassHandle(), FbxObject::Allocate, "Object");
    }
    // The order matters: objects go while their class is still registered, and the static id is
    // reset once the class is gone. gtest builds a new fixture for each test, so the next SetUp
    // starts from a cleared id.
    void TearDown() override {
        for (FbxObject* object : mLive) FbxObject::Destroy(object);
        FbxObjectFilterCache::Destroy();
        mClasses.UnregisterClasses();
        FbxObject::ClassId.Reset();
    }

    // Builds an object with the three URL texts and notes it in mLive, so TearDown destroys it and
    // a test must not. A URL left out is still written, as an empty text, so the property exists
    // on each object made here.
    FbxObject* Info(const char* url, const char* sourceUrl = "", const char* embeddedUrl = "") {
        FbxObject* info = FbxObject::Create(static_cast<FbxObjectManager*>(nullptr), "info");
        mLive.push_back(info);
        SetText(info, "DocumentUrl", url);
        SetText(info, "SrcDocumentUrl", sourceUrl);
        SetText(info, "DocumentEmbeddedUrl", embeddedUrl);
        return info;
    }
    // A test body is a class derived from the fixture and cannot reach the private SetText; this
    // protected wrapper passes the call on and hands back the property.
    static FbxPropertyRef Text(FbxObject* object, const char* name, const char* value) {
        return SetText(object, name, value);
    }
    FbxObject* Plain() {
        FbxObject* object = FbxObject::Create(static_cast<FbxObjectManager*>(nullptr), "plain");
        mLive.push_back(object);
        return object;
    }

private:
    static FbxPropertyRef SetText(FbxObject* object, const char* name, const char* value) {
        FbxPropertyTable* table = object->GetPropertyTable();
        const FbxPropertyRef property(table, table->AddCodedChild(0, name, FbxValueType::String));
        const FbxCharString text(value);
        // The text goes in by address together with its type tag, so the pointer must be to the
        // FbxCharString that the tag names. A refused write marks the test as failed, but the
        // property is still returned.
        EXPECT_TRUE(property.SetValueTyped(&text, FbxValueType::String, false));
        return property;
    }

    FbxClassRegistry mClasses;
    FbxClassTypeTree mTypes;
    // Objects made by the running test, destroyed in the order of their creation.
    std::vector<FbxObject*> mLive;
};

TEST_F(FbxRefPathRegistryTest, EntriesKeepTheirOrderAndAnEqualNameReplacesTheFolder) {
    FbxRefPathRegistry registry;
    // The folder is cleaned on its way in: "/data//tex/./" is read back as "/data/tex", without
    // the doubled slash, the "." step and the slash at the end.
    EXPECT_TRUE(registry.AddPath("Textures", "shared textures", "/data//tex/./"));
    // A folder of this system: its backslash is a letter of a name.
    EXPECT_TRUE(registry.AddNamedPath("Caches", "/cache\\x/./y/../"));
    EXPECT_TRUE(registry.AddNamedPath("Videos", "/video"));
    ASSERT_EQ(registry.PathCount(), 3);
    EXPECT_STREQ(registry.PathAt(0)->folder.Text(), "/data/tex");
    EXPECT_STREQ(registry.PathAt(0)->description.Text(), "shared textures");
    // The literal's "\\" is one backslash. In "/cache\x/./y/../" the "." drops out and "y/.."
    // cancels, which leaves "/cache\x".
    EXPECT_STREQ(registry.FindPath("Caches"), "/cache\\x");

    // An equal name updates the entry where it stands: the count stays 3, and index 0 now has both
    // the new folder and the new description.
    EXPECT_TRUE(registry.AddPath("Textures", "moved", "/elsewhere"));
    ASSERT_EQ(registry.PathCount(), 3);
    EXPECT_STREQ(registry.PathAt(0)->folder.Text(), "/elsewhere");
    EXPECT_STREQ(registry.PathAt(0)->description.Text(), "moved");
    // Names compare byte-wise.
    EXPECT_EQ(registry.FindPath("textures"), nullptr);

    // Removing the middle entry closes the gap, so "Videos" moves from index 2 to 1 and index 2
    // answers null. Removing the same name again reports false.
    EXPECT_TRUE(registry.RemovePath("Caches"));
    EXPECT_FALSE(registry.RemovePath("Caches"));
    ASSERT_EQ(registry.PathCount(), 2);
    EXPECT_STREQ(registry.PathAt(0)->name.Text(), "Textures");
    EXPECT_STREQ(registry.PathAt(1)->name.Text(), "Videos");
    EXPECT_EQ(registry.PathAt(2), nullptr);
    EXPECT_EQ(registry.PathAt(-1), nullptr);

    registry.Clear();
    EXPECT_EQ(registry.PathCount(), 0);
    EXPECT_EQ(registry.FindPath("Videos"), nullptr);
}

TEST_F(FbxRefPathRegistryTest, AnswersTheFieldFilesNamedFolders) {
    FbxRefPathRegistry registry;
    // Asks through the base interface, as a caller that knows nothing of the registry would. The
    // reference is to the live registry, so it sees the two folders that are registered after the
    // first, unanswered, questions.
    const FbxFolderLookup& lookup = registry;
    EXPECT_EQ(lookup.FindPath("EmbeddedFileProject"), nullptr);
    EXPECT_EQ(lookup.FindPath("TemporaryFileProject"), nullptr);
    registry.AddNamedPath("EmbeddedFileProject", "/projects/media/");
    registry.AddNamedPath("TemporaryFileProject", "/scratch/./tmp");
    EXPECT_STREQ(lookup.FindPath("EmbeddedFileProject"), "/projects/media");
    EXPECT_STREQ(lookup.FindPath("TemporaryFileProject"), "/scratch/tmp");
}

TEST_F(FbxRefPathRegistryTest, PathListsInAStringProperty) {
    // count is the number of items that are not empty; paths and relative hold one element for
    // each of them, so their sizes must equal count.
    struct Case {
        const char* list;
        int32_t count;
        std::vector<std::string> paths;
        std::vector<bool> relative;
    };
    // Empty items between bars are skipped and use up no index: "a|b||c" counts 3 and "|||" counts
    // 0. In the last row "C:\maps\..\x.png" becomes "C:/x.png", so here a backslash separates and
    // a drive letter makes the path rooted, while "rel/../y" shrinks to "y" and stays relative.
    const Case cases[] = {
        {"a|b||c", 3, {"a", "b", "c"}, {true, true, true}},
        {"", 0, {}, {}},
        {"|||", 0, {}, {}},
        {"|/tex/./wood.jpg||C:\\maps\\..\\x.png|rel/../y",
         3,
         {"/tex/wood.jpg", "C:/x.png", "y"},
         {false, false, true}},
    };
    FbxObject* object = Plain();
    for (const Case& c : cases) {
        // The list text serves as the property's name too, which gives each case a property of its
        // own on the one shared object.
        const FbxPropertyRef property = Text(object, c.list, c.list);
        EXPECT_EQ(FbxRefPathRegistry::PathListCount(property), c.count) << c.list;
        for (int32_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(FbxRefPathRegistry::NormalisedPathAt(property, i).Text(), c.paths[i]) << c.list;
            EXPECT_EQ(FbxRefPathRegistry::IsRelativePathAt(property, i), c.relative[i]) << c.list;
        }
        // The index one past the end and -1 both give empty text. For the rows with count 0 this
        // asks an empty list for its item 0.
        EXPECT_STREQ(FbxRefPathRegistry::NormalisedPathAt(property, c.count).Text(), "") << c.list;
        EXPECT_STREQ(FbxRefPathRegistry::NormalisedPathAt(property, -1).Text(), "") << c.list;
    }
}

TEST_F(FbxRefPathRegistryTest, DocumentFoldersFromTheInformationObject) {
    using Kind = FbxDocumentFolderKind;
    // The media folder is the file's folder plus its name with ".fbm/" in place of the extension,
    // so "C:\scenes\a.fbx" gives "C:/scenes/a.fbm/". The upper-case extension of "b.FBX" is
    // replaced as well. The plain folder has no slash at its end, the media and embedded folders
    // do.
    const FbxObject* info = Info("C:\\scenes\\a.fbx", "/src/models/b.FBX", "/media/./embedded/");
    EXPECT_STREQ(FbxRefPathRegistry::MediaFolderOf(info, Kind::eFolder).Text(), "C:/scenes");
    EXPECT_STREQ(FbxRefPathRegistry::MediaFolderOf(info, Kind::eMediaFolder).Text(), "C:/scenes/a.fbm/");
    EXPECT_STREQ(FbxRefPathRegistry::SourceMediaFolderOf(info, Kind::eFolder).Text(), "/src/models");
    EXPECT_STREQ(FbxRefPathRegistry::SourceMediaFolderOf(info, Kind::eMediaFolder).Text(),
                 "/src/models/b.fbm/");
    EXPECT_STREQ(FbxRefPathRegistry::EmbeddedMediaFolderOf(info).Text(), "/media/embedded/");
    // The path the importer read is one of this system, a backslash a letter of it;
    // the URLs the file stores split at theirs.
    const FbxObject* read = Info("D:\\made\\a.fbx", "/src/back\\slash.fbx", "C:\\media\\x\\");
    // Only "/" splits this path, so "back\slash.fbx" is one file name: its folder is "/src", and
    // the media folder keeps the backslash.
    EXPECT_STREQ(FbxRefPathRegistry::SourceMediaFolderOf(read, Kind::eFolder).Text(), "/src");
    EXPECT_STREQ(FbxRefPathRegistry::SourceMediaFolderOf(read, Kind::eMediaFolder).Text(),
                 "/src/back\\slash.fbm/");
    EXPECT_STREQ(FbxRefPathRegistry::MediaFolderOf(read, Kind::eMediaFolder).Text(), "D:/made/a.fbm/");
    EXPECT_STREQ(FbxRefPathRegistry::EmbeddedMediaFolderOf(read).Text(), "C:/media/x/");
    // A colon is a letter of it too: "a:b.fbx" read lies in the working folder.
    const FbxObject* colon = Info("C:\\made\\a.fbx", "a:b.fbx");
    // Without a "/" there is no folder part, and "a:" is not taken for a drive, so the folder is
    // empty and the whole "a:b" goes in front of ".fbm/".
    EXPECT_STREQ(FbxRefPathRegistry::SourceMediaFolderOf(colon, Kind::eFolder).Text(), "");
    EXPECT_STREQ(FbxRefPathRegistry::SourceMediaFolderOf(colon, Kind::eMediaFolder).Text(), "a:b.fbm/");

    // Empty texts, no information, and a file at the top of the host root.
    const FbxObject* empty = Info("");
    // An object with empty URLs and a null object must answer alike, with empty text rather than
    // "/" or ".fbm/". The cast gives both elements one type, without which the element type of the
    // braced list could not be deduced.
    for (const FbxObject* none : {empty, static_cast<const FbxObject*>(nullptr)}) {
        EXPECT_STREQ(FbxRefPathRegistry::MediaFolderOf(none, Kind::eFolder).Text(), "");
        EXPECT_STREQ(FbxRefPathRegistry::MediaFolderOf(none, Kind::eMediaFolder).Text(), "");
        EXPECT_STREQ(FbxRefPathRegistry::SourceMediaFolderOf(none, Kind::eFolder).Text(), "");
        EXPECT_STREQ(FbxRefPathRegistry::EmbeddedMediaFolderOf(none).Text(), "");
    }
    // Directly below the root the folder stays "/". Cutting that slash off would give empty text,
    // which is the answer for a bare file name.
    EXPECT_STREQ(FbxRefPathRegistry::MediaFolderOf(Info("/top.fbx"), Kind::eFolder).Text(), "/");
    // A bare file name lies in the working folder, not at the host root.
    EXPECT_STREQ(FbxRefPathRegistry::MediaFolderOf(Info("bare.fbx"), Kind::eFolder).Text(), "");
    EXPECT_STREQ(FbxRefPathRegistry::MediaFolderOf(Info("bare.fbx"), Kind::eMediaFolder).Text(), "bare.fbm/");
}

TEST_F(FbxRefPathRegistryTest, ResolvePathTriesRegisteredFoldersInOrderThenTheBareName) {
    Tree tree;
    tree.Add("first/tex/wood.jpg");
    tree.Add("second/tex/wood.jpg");
    tree.Add("second/stone.png");
    tree.Add("first/stone.png");
    tree.Add("flat/bark.jpg");
    FbxRefPathRegistry registry;
    // "A" points at a folder that does not exist, so the hits below also show that such a folder
    // is passed over. "B" and "C" both hold tex/wood.jpg, and "B" must win because it was
    // registered earlier.
    registry.AddNamedPath("A", (tree.root + "/nowhere").c_str());
    registry.AddNamedPath("B", (tree.root + "/first").c_str());
    registry.AddNamedPath("C", (tree.root + "/second").c_str());
    registry.AddNamedPath("D", (tree.root + "/flat").c_str());

    FbxCharString out;
    EXPECT_TRUE(registry.ResolvePath("tex/wood.jpg", out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/first/tex/wood.jpg");
    // Backslashes in a request separate and the "." step drops out, so this is "tex/wood.jpg"
    // again.
    EXPECT_TRUE(registry.ResolvePath("tex\\.\\wood.jpg", out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/first/tex/wood.jpg");
    // Only the bare name exists anywhere.
    EXPECT_TRUE(registry.ResolvePath("old/maps/bark.jpg", out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/flat/bark.jpg");
    // Folders resolve as well as files.
    EXPECT_TRUE(registry.ResolvePath("tex", out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/first/tex");

    // A failed search still writes out: "some/where/./missing.jpg" leaves the bare "missing.jpg".
    // Callers must go by the return value and not by whether there is text.
    EXPECT_FALSE(registry.ResolvePath("some/where/./missing.jpg", out));
    EXPECT_STREQ(out.Text(), "missing.jpg");
    EXPECT_FALSE(registry.ResolvePath("missing.jpg", out));
    EXPECT_STREQ(out.Text(), "missing.jpg");

    // A rooted path is normalised and found at its own place. When it does not exist, out keeps
    // the whole path, unlike the bare name left by a relative request.
    const std::string rooted = tree.root + "/second/./stone.png";
    EXPECT_TRUE(registry.ResolvePath(rooted.c_str(), out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/second/stone.png");
    EXPECT_FALSE(registry.ResolvePath((tree.root + "/second/none.png").c_str(), out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/second/none.png");
    EXPECT_FALSE(registry.ResolvePath(nullptr, out));
}

TEST_F(FbxRefPathRegistryTest, ResolveInDocumentSearchesTheDocumentFoldersFirst) {
    Tree tree;
    tree.Add("scenes/a.fbm/wood.jpg");
    tree.Add("src/b.fbm/wood.jpg");
    tree.Add("src/stone.jpg");
    tree.Add("embedded/stone.jpg");
    tree.Add("registered/only.jpg");
    FbxRefPathRegistry registry;
    registry.AddNamedPath("R", (tree.root + "/registered").c_str());
    // The two objects share their document and source URLs and differ only in the embedded folder,
    // so a different answer for "stone.jpg" can come only from that folder.
    const FbxObject* info = Info((tree.root + "/scenes/a.fbx").c_str(), (tree.root + "/src/b.fbx").c_str());
    const FbxObject* withEmbedded =
        Info((tree.root + "/scenes/a.fbx").c_str(), (tree.root + "/src/b.fbx").c_str(),
             (tree.root + "/embedded").c_str());

    FbxCharString out;
    // The document's media folder comes before the source's.
    EXPECT_TRUE(registry.ResolveInDocument("wood.jpg", info, out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/scenes/a.fbm/wood.jpg");
    // stone.jpg lies beside b.fbx and not in b.fbm, so the source's plain folder is searched as
    // well as its media folder.
    EXPECT_TRUE(registry.ResolveInDocument("stone.jpg", info, out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/src/stone.jpg");
    // With an embedded folder set, its copy wins over the one in the source's folder.
    EXPECT_TRUE(registry.ResolveInDocument("stone.jpg", withEmbedded, out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/embedded/stone.jpg");
    // Nothing in the document's folders: the registered ones.
    EXPECT_TRUE(registry.ResolveInDocument("only.jpg", info, out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/registered/only.jpg");
    // Without an information object only the registered folder is left, and that has no wood.jpg.
    EXPECT_FALSE(registry.ResolveInDocument("wood.jpg", nullptr, out));
    // Written on Windows, the path is taken as its "/" form is.
    EXPECT_TRUE(registry.ResolveInDocument("a.fbm\\.\\wood.jpg", info, out));
    // fs::equivalent asks whether both paths lead to the same file, so the check does not depend
    // on how out spells the path.
    EXPECT_TRUE(fs::equivalent(out.Text(), tree.root + "/scenes/a.fbm/wood.jpg")) << out.Text();

    const std::string rooted = tree.root + "/src/stone.jpg";
    EXPECT_TRUE(registry.ResolveInDocument(rooted.c_str(), nullptr, out));
    EXPECT_EQ(std::string(out.Text()), rooted);
    const std::string gone = tree.root + "/gone/x.jpg";
    EXPECT_FALSE(registry.ResolveInDocument(gone.c_str(), nullptr, out));
    EXPECT_EQ(std::string(out.Text()), gone);
    EXPECT_FALSE(registry.ResolveInDocument(gone.c_str(), info, out));
    EXPECT_EQ(std::string(out.Text()), gone);
    // A rooted path from where the document was made, found by its bare name.
    const FbxObject* moved = Info("/made/elsewhere/a.fbx");
    // This counts on /made/elsewhere/maps/only.jpg not existing on the machine that runs the test;
    // then only.jpg is found in "R".
    EXPECT_TRUE(registry.ResolveInDocument("/made/elsewhere/maps/only.jpg", moved, out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/registered/only.jpg");

    // Filled beforehand, so that the empty text shows the call cleared it and did not leave an
    // earlier answer in place.
    out = "stale";
    EXPECT_FALSE(registry.ResolveInDocument("", info, out));
    EXPECT_STREQ(out.Text(), "");
    EXPECT_FALSE(registry.ResolveInDocument(nullptr, info, out));
}

TEST_F(FbxRefPathRegistryTest, LocateFileMatchesTheNameAsAPrefixWithoutRegardToCase) {
    Tree tree;
    tree.Add("a/Wood.jpg");
    tree.Add("b/woodwork.png");
    tree.Folder("c/wood.jpg");  // a folder never matches
    tree.Add("c/notwood.jpg");
    tree.Add("d/sub/WOODEN.JPG");
    tree.Add("e/wood");
    FbxRefPathRegistry registry;
    // Registered against the alphabet, so that "b/woodwork.png" winning over "a/Wood.jpg" must
    // come from the order of registration and not from sorting. "C" is first but has only a folder
    // and a name with "wood" in its middle, neither of which matches.
    registry.AddNamedPath("C", (tree.root + "/c").c_str());
    registry.AddNamedPath("B", (tree.root + "/b").c_str());
    registry.AddNamedPath("A", (tree.root + "/a").c_str());

    struct Case {
        const char* fileName;
        const char* extension;
        const char* found;  // below the tree's root; null when nothing is found
    };
    // The extension works with or without its dot and in either case: ".JPG" and "jpg" both pass
    // over woodwork.png and reach Wood.jpg. A null extension leaves it unchecked. An empty or null
    // file name finds nothing, although an empty prefix would fit each name.
    const Case cases[] = {
        {"wood", ".JPG", "a/Wood.jpg"},
        {"wood", "jpg", "a/Wood.jpg"},
        {"wood", nullptr, "b/woodwork.png"},  // B comes before A
        {"WOODW", "png", "b/woodwork.png"},
        {"wood", "", nullptr},  // an empty filter wants names without an extension
        {"woods", nullptr, nullptr},
        {"sub/wooden", "jpg", nullptr},  // no registered folder has "sub"
        {"", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        FbxCharString out;
        const bool found = registry.LocateFile(c.fileName, c.extension, nullptr, out);
        EXPECT_EQ(found, c.found != nullptr) << (c.fileName ? c.fileName : "(null)");
        // If only one of the two is true, the check above has already failed; the path is compared
        // for an expected hit alone.
        if (c.found && found) {
            EXPECT_EQ(std::string(out.Text()), tree.root + "/" + c.found);
        }
    }

    FbxCharString out;
    registry.AddNamedPath("D", (tree.root + "/d").c_str());
    // The same request failed in the table because "D" was not registered yet. The "sub/" part is
    // followed below the folder, and only "wooden" acts as a prefix.
    EXPECT_TRUE(registry.LocateFile("sub/wooden", "jpg", nullptr, out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/d/sub/WOODEN.JPG");
    // A rooted name is looked for in its own folder only.
    EXPECT_TRUE(registry.LocateFile((tree.root + "/e/wo").c_str(), "", nullptr, out));
    // The prefix rule holds for rooted names too: "wo" reaches "wood", and the empty filter lets
    // it through because that file has no extension.
    EXPECT_EQ(std::string(out.Text()), tree.root + "/e/wood");
    // "woodwork" is longer than "wood" and so is no prefix of it. b/woodwork.png would fit, but
    // the search stays in e although "B" is registered.
    EXPECT_FALSE(registry.LocateFile((tree.root + "/e/woodwork").c_str(), nullptr, nullptr, out));
}

TEST_F(FbxRefPathRegistryTest, LocateFileSearchesTheDocumentFoldersBeforeTheRegisteredOnes) {
    Tree tree;
    // The three files share prefix and extension, so each folder could answer, and the language in
    // the name tells which one did.
    tree.Add("registered/lang-en.xlf");
    tree.Add("src/lang-fr.xlf");
    tree.Add("scenes/a.fbm/lang-de.xlf");
    FbxRefPathRegistry registry;
    registry.AddNamedPath("R", (tree.root + "/registered").c_str());
    FbxCharString out;
    EXPECT_TRUE(registry.LocateFile("lang-", "xlf", nullptr, out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/registered/lang-en.xlf");
    const FbxObject* info = Info((tree.root + "/scenes/a.fbx").c_str(), (tree.root + "/src/b.fbx").c_str());
    EXPECT_TRUE(registry.LocateFile("lang-", "xlf", info, out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/scenes/a.fbm/lang-de.xlf");
    // Added between two equal searches, this file takes over from the one in a.fbm. The document's
    // own folder therefore comes before its media folder, and the second search sees a file made
    // after the first.
    tree.Add("scenes/lang-it.xlf");
    EXPECT_TRUE(registry.LocateFile("lang-", "xlf", info, out));
    EXPECT_EQ(std::string(out.Text()), tree.root + "/scenes/lang-it.xlf");
}

}  // namespace
}  // namespace vuvuvu
