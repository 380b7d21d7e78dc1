// Video clips, caches, binding tables and the FBX 5 media section read from fixture
// files copied into a folder of their own, so every file a read writes can be found
// and nothing may land outside the media folder beside the copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMediaSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyNodeAttributeSources.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/geometry/FbxBindingOperator.h"
#include "vuvuvu/geometry/FbxBindingTable.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSubDiv.h"
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"
#include "vuvuvu/rigging/FbxCache.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu::testing {
namespace {

namespace fs = std::filesystem;

// Copy places these files next to the fixture and WrittenFiles leaves them out of its result. A
// name added here is handled by both, but its source file must exist among the fixtures.
const char* const kBesideFiles[] = {"beside.png", "beside.pc2", "rel_only.png"};

// Brings a path into the form FbxFilePath produces, so that paths built with std::filesystem can
// be compared as text with those stored by the readers.
std::string Normalised(const fs::path& path) {
    return FbxFilePath::Normalise(path.string().c_str()).Text();
}

class FbxLegacyMediaSectionsTest : public FbxLegacySceneReaderTest {
protected:
    void SetUp() override {
        FbxLegacySceneReaderTest::SetUp();
        // The test's own name is part of the path, so no two tests of this class share a folder.
        // The removal below clears what an interrupted run may have left, and does nothing if the
        // folder is not there.
        mRoot = fs::path(ScratchPath("media_sections")) /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(mRoot);
    }
    void TearDown() override {
        FbxLegacySceneReaderTest::TearDown();
        fs::remove_all(mRoot);
    }

    // The fixture and the files beside it, copied one folder below a root that is
    // walked afterwards; returns the copy.
    fs::path Copy(const std::string& fixture) {
        // The copy lies one level below the root, so a name that climbs out with a single ".."
        // still lands inside the tree that WrittenFiles walks.
        mFolder = mRoot / "inner";
        // The whole root is emptied for each copy. Otherwise files written for the previous
        // fixture would count against the next one, and copy_file would fail on targets that
        // already exist.
        fs::remove_all(mRoot);
        fs::create_directories(mFolder);
        for (const char* beside : kBesideFiles) fs::copy_file(FixturePath(beside), mFolder / beside);
        mCopy = mFolder / fixture;
        fs::copy_file(FixturePath(fixture), mCopy);
        return mCopy;
    }

    void ReadV6(const std::string& fixture) {
        // The old reader goes first, because Copy deletes the folder that holds the file it had
        // open.
        mV6.reset();
        const fs::path copy = Copy(fixture);
        // A fatal failure here returns from this helper alone; the calling test carries on with
        // its next line.
        ASSERT_TRUE(V6().FileOpen(copy.string().c_str()));
        ASSERT_TRUE(V6().Read(mScene)) << Status().MessageText();
        // Kept as text for InMedia and the check of written files, both of which need it after the
        // read.
        mMedia = V6().GetFieldFile()->MediaFolder(false).Text();
    }

    // Opens the FBX 5 copy at its first section, as the document read stands there.
    FbxFieldFile& OpenV5(const std::string& fixture) {
        // As in ReadV6, the previous reader is dropped before its file is deleted by Copy. The
        // checks here are not fatal, since the function has to return a reference.
        mV5.reset();
        const fs::path copy = Copy(fixture);
        EXPECT_TRUE(V5().FileOpen(copy.string().c_str()));
        // The layout is decided with the read options.
        EXPECT_TRUE(V5().GetReadOptions(true));
        FbxFieldFile& file = *V5().GetFieldFile();
        // A negative section number means that none is open yet. If reading the options has
        // already opened one, it is rewound instead, so the caller starts at the beginning of the
        // section either way.
        if (file.CurrentSection() < 0) {
            EXPECT_TRUE(file.OpenFirstSection());
        } else {
            file.RewindReadBlock();
        }
        return file;
    }

    // Every file under the root other than the fixture and the files copied beside it.
    std::vector<fs::path> WrittenFiles() const {
        std::vector<fs::path> written;
        for (const auto& entry : fs::recursive_directory_iterator(mRoot)) {
            // Directories are skipped, so an empty media folder does not count as written. A
            // symbolic link to a plain file does count, because is_regular_file follows it.
            if (!entry.is_regular_file() || entry.path() == mCopy) continue;
            bool beside = false;
            // Full paths are compared, not bare names: a "beside.png" that turns up in another
            // folder is reported as written.
            for (const char* name : kBesideFiles) beside = beside || entry.path() == mFolder / name;
            if (!beside) written.push_back(entry.path());
        }
        return written;
    }

    void ExpectWrittenOnlyInTheMediaFolder() const {
        // Without the media folder's path the prefix test below would mean nothing.
        ASSERT_FALSE(mMedia.empty());
        const std::string media = Normalised(mMedia);
        for (const fs::path& path : WrittenFiles()) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The added slash keeps a sibling such as "media2/a.png" from passing as
            // part of "media".
            EXPECT_EQ(Normalised(path).rfind(media + "/", 0), 0u) << path;
        }
        // These are places where rooted names or names with ".." would land. The first and the
        // last lie outside the root, so the walk above cannot see them.
        EXPECT_FALSE(fs::exists("/abs"));
        EXPECT_FALSE(fs::exists(mRoot / "x"));
        EXPECT_FALSE(fs::exists(mRoot.parent_path() / "x"));
    }

    // Searches the objects attached directly to the scene and returns the first that has both the
    // class and the name. The class matters because names repeat across classes: "Moved" is a
    // video and also a cache. A miss records a failure and returns null, so tests that go on to
    // use the result should check it first.
    template <typename T>
    T* Member(const char* name) const {
        for (int32_t i = 0; i < mScene->GetSourceObjectCount(); ++i) {
            FbxObject* member = mScene->GetSourceObject(i);
            if (member->IsA(T::ClassId) && std::string(member->GetName()) == name)
                return static_cast<T*>(member);
        }
        ADD_FAILURE() << "no " << name;
        return nullptr;
    }

    // Gives the path an entry next to the fixture copy would have, whether or not it exists; it is
    // valid once Copy has set the folder.
    std::string Beside(const char* name) const { return Normalised(mFolder / name); }
    // Depends on mMedia, so it must not be used before the file has been read. ReadV6 fills the
    // field itself, while the FBX 5 tests do so after their own read.
    std::string InMedia(const char* name) const { return Normalised(fs::path(mMedia) / name); }

    // From the outside in: the root that is walked and removed, the folder inside it, and the
    // copied fixture in that folder.
    fs::path mRoot, mFolder, mCopy;
    std::string mMedia;
};

const char* const kMedia6Files[] = {"media6_6100.fbx", "media6_ascii_6100.fbx"};

TEST_F(FbxLegacyMediaSectionsTest, Fbx6VideosKeepTheirPathAndFindTheirFiles) {
    for (const char* fixture : kMedia6Files) {
        SCOPED_TRACE(fixture);
        ReadV6(fixture);
        // Built inside the loop and after the read, because Beside and InMedia depend on the
        // folders of the current fixture.
        const struct {
            const char* name;
            std::string path;
        } videos[] = {
            {"Moved", Beside("beside.png")},  {"Renamed", "kept.png"}, {"Versioned", "orig.png"},
            {"Embedded", InMedia("pic.png")}, {"NoName", ""},          {"Instance", "instance.png"},
        };
        for (const auto& v : videos) {
            // The class is given explicitly, since a cache in the same scene is also called
            // "Moved".
            FbxVideo* video = Member<FbxVideo>(v.name);
            ASSERT_NE(video, nullptr);
            EXPECT_EQ(video->GetFileName().Text(), v.path) << v.name;
        }
        FbxVideo* versioned = Member<FbxVideo>("Versioned");
        EXPECT_EQ(versioned->GetUseMipMap(), 1);
        EXPECT_EQ(versioned->GetOriginalFormat(), 1);
        EXPECT_STREQ(versioned->GetOriginalFilename().Text(), "orig.tga");
        // An instance reads its property block alone: no content written, no file looked for.
        FbxVideo* instance = Member<FbxVideo>("Instance");
        EXPECT_EQ(instance->GetTemplateSourceObject(), Member<FbxVideo>("Moved"));
        EXPECT_FALSE(fs::exists(InMedia("instance.png")));
        // The relative name is expected to be computed from the FBX copy itself to the written
        // file, so the test builds it with the same two paths.
        EXPECT_EQ(Member<FbxVideo>("Embedded")->GetRelativeFileName().Text(),
                  FbxFilePath::RelativeFilePath(mCopy.string().c_str(), InMedia("pic.png").c_str()));
        EXPECT_EQ(ReadWholeFile(InMedia("pic.png")),
                  std::vector<unsigned char>(std::begin("embedded picture bytes"),
                                             std::end("embedded picture bytes") - 1));
        ExpectWrittenOnlyInTheMediaFolder();
    }
}

TEST_F(FbxLegacyMediaSectionsTest, WithoutExtractionNothingIsWrittenAndNamesStay) {
    mSettings->SetBoolOption(kExtractOption, false);
    for (const char* fixture : kMedia6Files) {
        SCOPED_TRACE(fixture);
        ReadV6(fixture);
        // The embedded clip keeps its bare stored name, where the same clip is given a path in the
        // media folder when extraction is on.
        EXPECT_STREQ(Member<FbxVideo>("Embedded")->GetFileName().Text(), "pic.png");
        // With the switch off no file is looked for beside the FBX file either.
        EXPECT_STREQ(Member<FbxVideo>("Moved")->GetFileName().Text(), "/nowhere/moved.png");
        FbxBindingTable* table = Member<FbxBindingTable>("Table");
        // Both addresses keep the values from the file. With extraction on, the same table has
        // them replaced by the paths of the files written.
        EXPECT_STREQ(table->DescAbsoluteURL().GetStringValue().Text(), "old/abs.fx");
        EXPECT_STREQ(table->DescRelativeURL().GetStringValue().Text(), "old.fx");
        // The walk covers the whole root, so this also rules out files written outside the media
        // folder but still below the root.
        EXPECT_TRUE(WrittenFiles().empty());
    }
}

TEST_F(FbxLegacyMediaSectionsTest, Fbx6CachesAreFoundBesideTheFileAndReachTheirDeformer) {
    for (const char* fixture : kMedia6Files) {
        SCOPED_TRACE(fixture);
        ReadV6(fixture);
        const struct {
            const char* name;
            const char* relative;
            // "Moved" is found by its relative name and gets a new absolute path, "Lost" has no
            // file and keeps the stored one, and "Unnamed" stays empty in both.
            std::string absolute;
        } caches[] = {
            {"Moved", "beside.pc2", Beside("beside.pc2")},
            {"Lost", "missing.pc2", "/nowhere/missing.pc2"},
            {"Unnamed", "", ""},
        };
        for (const auto& c : caches) {
            FbxCache* cache = Member<FbxCache>(c.name);
            ASSERT_NE(cache, nullptr);
            FbxCharString relative, absolute;
            // Both names come back through the arguments, so the two strings are declared anew for
            // each cache and cannot carry over a value from the one before.
            cache->GetCacheFileName(relative, absolute);
            EXPECT_STREQ(relative.Text(), c.relative) << c.name;
            EXPECT_EQ(absolute.Text(), c.absolute) << c.name;
        }
        EXPECT_EQ(Member<FbxCache>("Moved")->FileFormatCode(), 1);
        FbxVertexCacheDeformer* deformer = Member<FbxVertexCacheDeformer>("Points");
        ASSERT_NE(deformer, nullptr);
        // Compares pointers: the deformer must be linked to the very cache object found in the
        // scene, not to another one with the same data.
        EXPECT_EQ(deformer->ConnectedCache(), Member<FbxCache>("Moved"));
        EXPECT_STREQ(deformer->ChannelName.GetStringValue().Text(), "pointsShape");
    }
}

TEST_F(FbxLegacyMediaSectionsTest, BindingTablesReadEntriesAndJoinTheirDescriptionFiles) {
    for (const char* fixture : kMedia6Files) {
        SCOPED_TRACE(fixture);
        ReadV6(fixture);
        FbxBindingTable* table = Member<FbxBindingTable>("Table");
        ASSERT_NE(table, nullptr);
        const struct {
            const char* source;
            const char* sourceKind;
            const char* destination;
            const char* destinationKind;
        } entries[] = {{"color", "FbxPropertyEntry", "diffuse", "FbxSemanticEntry"},
                       {"uv", "FbxPropertyEntry", "texcoord", "FbxSemanticEntry"},
                       {"short", "FbxConstantEntry", "", ""}};
        // The entry "short" has a source but no destination. It still counts, with both
        // destination texts empty, so there are three entries and not two. The check is fatal
        // because the loop below indexes them.
        ASSERT_EQ(table->EntryCount(), 3u);
        for (uint64_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const FbxBindingTableEntry* entry = table->EntryAt(i);
            EXPECT_STREQ(entry->GetSource().Text(), entries[i].source);
            EXPECT_STREQ(entry->GetEntryType(FbxBindingSide::eSource), entries[i].sourceKind);
            EXPECT_STREQ(entry->GetDestination().Text(), entries[i].destination);
            EXPECT_STREQ(entry->GetEntryType(FbxBindingSide::eDestination), entries[i].destinationKind);
        }
        // Only the blocks whose content was written count, in file order.
        const std::string first = InMedia("shader.fx"), second = InMedia("shader.cg");
        // Several description files share one property, joined by "|" in file order. The relative
        // names below must follow the same order, so that the first part of one belongs to the
        // first part of the other.
        EXPECT_EQ(table->DescAbsoluteURL().GetStringValue().Text(), first + "|" + second);
        // The first part is turned into a std::string because two plain character pointers cannot
        // be joined with a plus sign.
        const std::string relative =
            std::string(FbxFilePath::RelativeFilePath(mCopy.string().c_str(), first.c_str()).Text()) + "|" +
            FbxFilePath::RelativeFilePath(mCopy.string().c_str(), second.c_str()).Text();
        EXPECT_EQ(table->DescRelativeURL().GetStringValue().Text(), relative);

        // Refused names write nothing, and then the block's values stay.
        FbxBindingTable* hostile = Member<FbxBindingTable>("Hostile");
        EXPECT_STREQ(hostile->DescAbsoluteURL().GetStringValue().Text(), "kept/abs.fx");
        EXPECT_STREQ(hostile->DescRelativeURL().GetStringValue().Text(), "kept.fx");

        FbxBindingOperator* op = Member<FbxBindingOperator>("Op");
        ASSERT_NE(op, nullptr);
        ASSERT_EQ(op->EntryCount(), 1u);
        EXPECT_STREQ(op->EntryAt(0)->GetDestination().Text(), "b");
        EXPECT_STREQ(op->EntryAt(0)->GetEntryType(FbxBindingSide::eSource), "FbxOperatorEntry");
        // The operator's own description file is not written, even though extraction is on and the
        // table's files in the same document are.
        EXPECT_FALSE(fs::exists(InMedia("operator.fx")));
        ExpectWrittenOnlyInTheMediaFolder();
    }
}

TEST_F(FbxLegacyMediaSectionsTest, Fbx5VideosOfTheObjectsSection) {
    for (const char* fixture : {"media5_5800.fbx", "media5_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        // Each fixture gets a new scene. Member returns the first match, so in a shared scene it
        // could find a clip of the previous fixture.
        mScene = FbxScene::Create(mManager, "");
        FbxFieldFile& file = OpenV5(fixture);
        ASSERT_FALSE(file.IsEarlyLayout());
        FbxObjectTypeList types;
        // The definitions fill the type list that the objects section takes as input, so they are
        // read first. The rewind between the two lets the second search start from the beginning
        // again.
        V5().ReadDefinitions(mScene, types);
        file.RewindReadBlock();
        V5().ReadObjectsSection(mScene, types);
        mMedia = file.MediaFolder(false).Text();
        EXPECT_EQ(Member<FbxVideo>("Moved5")->GetFileName().Text(), Beside("beside.png"));
        EXPECT_EQ(Member<FbxVideo>("Embedded5")->GetFileName().Text(), InMedia("pic5.png"));
        EXPECT_TRUE(fs::exists(InMedia("pic5.png")));
        ExpectWrittenOnlyInTheMediaFolder();

        // The later layout has no media section, even when the file holds one.
        FbxFileTexture* texture = FbxFileTexture::Create(mManager, "wood");
        // The media name matches a clip name and the file name is a marker: if the media section
        // were read after all, the marker would be the thing to change.
        texture->AssignMediaName("Wood");
        texture->AssignFileName("unchanged.png");
        mScene->AttachSourceObject(texture);
        file.RewindReadBlock();
        // Skipping the section counts as success, so the call returns true although it changes
        // nothing.
        EXPECT_TRUE(FbxV5ReadMedia(V5(), *mScene));
        EXPECT_STREQ(texture->FileNameText().Text(), "unchanged.png");
    }
}

// The early layout's media section hands each clip's file to what names the clip.
TEST_F(FbxLegacyMediaSectionsTest, Fbx5MediaSectionHandsClipsToTexturesCamerasAndLights) {
    for (const bool extract : {true, false}) {
        for (const char* fixture : {"mediaearly5_5000.fbx", "mediaearly5_ascii_5000.fbx"}) {
            SCOPED_TRACE(std::string(fixture) + (extract ? "" : " without extraction"));
            mSettings->SetBoolOption(kExtractOption, extract);
            mScene = FbxScene::Create(mManager, "");
            // OpenV5 empties and rebuilds the folder, so the extra file and the link below can
            // only be created after this call.
            FbxFieldFile& file = OpenV5(fixture);
            ASSERT_TRUE(file.IsEarlyLayout());
            // This file really exists one level above the folder, so a refusal to use it comes
            // from where it lies and not from its being missing.
            fs::copy_file(FixturePath("beside.png"), mRoot / "outside.png");
            // The target is a proper file inside the folder, so when the link is refused it is for
            // being a link.
            fs::create_symlink(mFolder / "beside.png", mFolder / "link.png");
            struct TextureCase {
                const char* media;
                const char* relative;       // before the read
                std::string file;           // after it
                std::string relativeAfter;  // not looked at when empty
            };
            // One list serves both runs, with the expected values chosen by the switch. An empty
            // relativeAfter skips that check, which is not the same as expecting an empty name.
            const std::vector<TextureCase> cases = {
                // Found beside the file by its relative name; a relative name is made.
                {"Wood", "", extract ? Beside("beside.png") : "/nowhere/wood.png",
                 extract ? "beside.png" : ""},
                // Neither exists: the name joined to the folder; with a relative name of
                // its own that is there, that file.
                {"Missing", "", extract ? Beside("gone.png") : "gone.png", extract ? "gone.png" : ""},
                {"Missing", "beside.png", extract ? Beside("beside.png") : "gone.png", "beside.png"},
                // A relative name is followed only to a plain file inside the folder: not out of
                // it, not through a link.
                {"Missing", "../outside.png", extract ? Beside("gone.png") : "gone.png", ""},
                {"Missing", "link.png", extract ? Beside("gone.png") : "gone.png", ""},
                // Only a relative name: a file only while names are resolved.
                {"OnlyRel", "", extract ? Beside("rel_only.png") : "orig.png", extract ? "rel_only.png" : ""},
                // Not clips, a clip without a file, no name: nothing changes.
                {"Still", "", "orig.png", ""},
                {"Nothing", "", "orig.png", ""},
                {"", "", "orig.png", ""},
            };
            // Kept in step with the cases: texture i belongs to case i when the results are
            // compared.
            std::vector<FbxFileTexture*> textures;
            for (const TextureCase& c : cases) {
                FbxFileTexture* texture = FbxFileTexture::Create(mManager, c.media);
                texture->AssignMediaName(c.media);
                // A marker shared by all the textures: where "orig.png" is still there after the
                // read, the texture was left alone.
                texture->AssignFileName("orig.png");
                texture->AssignRelativeFileName(c.relative);
                mScene->AttachSourceObject(texture);
                textures.push_back(texture);
            }
            FbxCamera* camera = FbxCamera::Create(mManager, "camera");
            // The camera names its clip through its background file name, and the light through
            // its FileName property. Both hold the name of a clip here, not a path, and the read
            // replaces it with the clip's file.
            camera->SetBackgroundFileName("Missing");
            mScene->AttachSourceObject(camera);
            FbxLight* light = FbxLight::Create(mManager, "light");
            // A named variable is needed because SetValueTyped takes the address of the value.
            const FbxCharString clipName("OnlyRel");
            light->FileName.SetValueTyped(&clipName, FbxValueType::String, true);
            mScene->AttachSourceObject(light);

            EXPECT_TRUE(FbxV5ReadMedia(V5(), *mScene));
            for (size_t i = 0; i < cases.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(textures[i]->FileNameText().Text(), cases[i].file);
                if (!cases[i].relativeAfter.empty()) {
                    EXPECT_EQ(textures[i]->RelativeFileNameText().Text(), cases[i].relativeAfter);
                }
            }
            // Both extras go before the written files are listed. Neither is in kBesideFiles, so
            // the walk would report them as written by the reader.
            fs::remove(mRoot / "outside.png");
            fs::remove(mFolder / "link.png");
            // The resolved path arrives in the camera's relative file name. Without extraction it
            // receives the clip's stored name as it is, like the textures that name "Missing".
            EXPECT_STREQ(camera->GetBackgroundRelativeFileName(),
                         extract ? Beside("gone.png").c_str() : "gone.png");
            // This clip has just a relative name, which is not used while names are left
            // unresolved, so the light then keeps the clip name it started with.
            EXPECT_EQ(light->FileName.GetStringValue().Text(), extract ? Beside("rel_only.png") : "OnlyRel");

            mMedia = file.MediaFolder(false).Text();
            if (extract) {
                // The content of an embedded clip is written even though no texture, camera or
                // light in this test names it.
                EXPECT_TRUE(fs::exists(InMedia("packed.png")));
                ExpectWrittenOnlyInTheMediaFolder();
            } else {
                EXPECT_TRUE(WrittenFiles().empty());
            }
        }
    }
}

TEST_F(FbxLegacyMediaSectionsTest, ClipFilesArePickedInTheirOrder) {
    FbxFieldFile& file = OpenV5("mediaearly5_5000.fbx");
    const std::string besidePng = Beside("beside.png");
    // The name wins if its file exists, then the relative name if that one does. If neither is
    // there, the name is still joined to the folder, so "gone.png" with "gone_rel.png" gives the
    // path of "gone.png". The relative name takes that place when the name is empty, and two empty
    // names give an empty result.
    const struct {
        const char* name;
        const char* relative;
        std::string expected;
    } cases[] = {
        {"/nowhere/wood.png", "beside.png", besidePng},  // the name is missing, the relative one there
        {"beside.png", "rel_only.png", besidePng},       // both there: the name first
        {"gone.png", "gone_rel.png", Beside("gone.png")},
        {"", "rel_only.png", Beside("rel_only.png")},
        {"", "gone_rel.png", Beside("gone_rel.png")},
        {"", "", ""},
        {besidePng.c_str(), "", besidePng},  // a rooted name stands alone
        {"sub/../beside.png", "", besidePng},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveLegacyMediaFileName(file, c.name, c.relative).Text(), c.expected)
            << c.name << " | " << c.relative;
    }
}

TEST_F(FbxLegacyMediaSectionsTest, StringListPositions) {
    // The list holds "a" twice and an empty string last: the first of equal entries is returned,
    // case counts, and the empty string is found like any other, at 3. A missing entry and an
    // empty list both give -1.
    const FbxHandlerVector<FbxCharString> list = {"a", "B", "a", ""};
    EXPECT_EQ(FbxStringArrayIndexOf("a", list), 0);
    EXPECT_EQ(FbxStringArrayIndexOf("B", list), 1);
    EXPECT_EQ(FbxStringArrayIndexOf("b", list), -1);
    EXPECT_EQ(FbxStringArrayIndexOf("", list), 3);
    EXPECT_EQ(FbxStringArrayIndexOf("a", {}), -1);
}

// A subdivision's node carries the subdivision first, then its level meshes.
TEST_F(FbxLegacyMediaSectionsTest, SubdivisionsTakeTheirLevelMeshesFromTheirNode) {
    struct Level {
        FbxSubDiv* subdivision;
        FbxMesh* base;
        FbxMesh* finest;
    };
    // Filled while the cases are built and compared after a single run of the pass, so the cases
    // also show that they do not disturb each other. Meshes a and b are each shared by two nodes.
    std::vector<Level> expected;
    auto subdivision = [&](const char* name) {
        FbxSubDiv* made = FbxSubDiv::Create(mManager, name);
        made->InitLevels(3, 0, 3);
        // Attached to the scene because that is all the pass is given to start from.
        mScene->AttachSourceObject(made);
        return made;
    };
    // Attributes are attached in the order given, and that order decides which level a mesh
    // belongs to. The node itself is not attached to the scene, so it has to be reached through
    // the subdivision.
    auto node = [&](const char* name, std::vector<FbxNodeAttribute*> attributes) {
        FbxNode* made = FbxNode::Create(mManager, name);
        for (FbxNodeAttribute* attribute : attributes) made->AttachSourceObject(attribute);
        return made;
    };
    FbxMesh* a = FbxMesh::Create(mManager, "a");
    FbxMesh* b = FbxMesh::Create(mManager, "b");
    FbxMesh* c = FbxMesh::Create(mManager, "c");
    FbxSubDiv* three = subdivision("three");
    node("threeNode", {three, a, b, c});
    // The first mesh after the subdivision is the base and the last is the finest; b lies between
    // them and is neither.
    expected.push_back({three, a, c});
    FbxSubDiv* two = subdivision("two");
    node("twoNode", {two, b});
    // A single mesh becomes the base alone and is not used as the finest level as well.
    expected.push_back({two, b, nullptr});
    FbxSubDiv* alone = subdivision("alone");
    node("aloneNode", {alone});
    expected.push_back({alone, nullptr, nullptr});
    FbxSubDiv* noNode = subdivision("noNode");
    // This one has no node at all, and the pass must leave both meshes null.
    expected.push_back({noNode, nullptr, nullptr});
    FbxSubDiv* notMesh = subdivision("notMesh");
    node("notMeshNode", {notMesh, FbxNull::Create(mManager, "null"), a});
    // The null attribute sits in the base position, so the base stays empty. Mesh a does not move
    // up to fill it and is taken as the finest, since it comes last.
    expected.push_back({notMesh, nullptr, a});

    FbxV6FixNodeAttributeSources(*mScene);
    for (const Level& level : expected) {
        SCOPED_TRACE(level.subdivision->GetName());
        EXPECT_EQ(level.subdivision->BaseMesh(), level.base);
        EXPECT_EQ(level.subdivision->FinestMesh(), level.finest);
    }
}

}  // namespace
}  // namespace vuvuvu::testing
