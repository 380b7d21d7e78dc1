// The document read of FBX 7 files: the order of its passes, its sections
// (documents, references, connections, takes, embedded media) and the rules that
// decide when it fails, on the fixture writer's files and the library's own.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu::fbx7_document_test {

using testing::FixturePath;
using testing::kSceneForms;
using testing::ScratchPath;

// The option stores relaxed checking, so MakeReader writes the opposite of its strict argument: a
// strict reader has false here.
constexpr char kRelaxed[] = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";
constexpr char kCurrentTake[] = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";

// Shared steps for the document tests: MakeReader or OpenFile makes a new reader for every file,
// Read then fills mScene, and the helpers look into the result. The reader reports into the
// importer's status object, so the error checks must come before the next MakeReader.
class FbxFileReaderV7DocumentTest : public testing::FbxReaderV7Test {
protected:
    // A reader made after the importer has its settings, so strictness and the
    // header options go through them.
    void MakeReader(bool strict = true) {
        Renew();
        mSettings->SetBoolOption(kRelaxed, !strict);
        mImporter->SetIOSettings(mSettings);
        mReader = FbxMakeOwned<FbxFileReaderV7>(*mManager, *mImporter, 0, mImporter->GetStatus());
    }

    // Opened as the importer opens it, the header content read.
    bool OpenFile(const std::string& path, bool strict = true) {
        MakeReader(strict);
        if (!mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain)) return false;
        // The take list and the current-take option are already filled when this returns, so the
        // take tests can check them, and change the list, before Read.
        return mReader->GetReadOptions(true);
    }

    // Copies the pass names into strings so that EXPECT_EQ compares their text. A vector of const
    // char pointers would compare addresses, and equal names could count as different.
    std::vector<std::string> Trace() const {
        std::vector<std::string> passes;
        for (const char* pass : mReader->GetPassTrace()) passes.emplace_back(pass);
        return passes;
    }

    static bool HasPass(const std::vector<std::string>& passes, const char* pass) {
        return std::find(passes.begin(), passes.end(), pass) != passes.end();
    }

    // Searches only the objects linked directly to mScene and returns the first one with this
    // exact name, or null when none matches. The type is not checked here, so a caller that casts
    // the result has to name an object it knows to be of that class in the fixture.
    FbxObject* Object(const char* name) const {
        for (int32_t i = 0; i < mScene->GetSourceObjectCount(); ++i) {
            FbxObject* object = mScene->GetSourceObject(i);
            if (std::strcmp(object->GetName(), name) == 0) return object;
        }
        return nullptr;
    }

    // Looks the name up from the object's root property. The "|" separates the levels of a nested
    // path; a plain name such as "Text" is a path of one level.
    static FbxPropertyRef Property(const FbxObject& object, const char* name) {
        return object.RootProperty().FindByPath(name, "|", FbxNameMatch::eExact);
    }
};

// The passes of a complete read of the 7500 form, in the order they must run. The test compares
// the whole list, so a pass that is added, dropped or moved has to be changed here too. Passes
// that depend on an older file version are left out: "ConstraintSources" is inserted by the test
// that needs it, "LightAngles" and "CharacterVersions" are checked by name in another.
const std::vector<std::string> kFullTrace = {"GlobalSettings",
                                             "Documents",
                                             "References",
                                             "Definitions",
                                             "CameraSwitcherSection",
                                             "Objects",
                                             "TextureFileNames",
                                             "Connections",
                                             "Takes",
                                             "EmbeddedMedia",
                                             "Validate",
                                             "BaseLayers",
                                             "DefaultAttributes",
                                             "ProducerCameras",
                                             "SkeletonInheritTypes",
                                             "CameraSwitcherCameras",
                                             "TrimNurbsSurfaces",
                                             "ShapeNormals",
                                             "LegacyLayeredTextures",
                                             "VertexCacheChannelTypes",
                                             "ProducerCameraPositions",
                                             "StripDocumentNamePrefix"};

TEST_F(FbxFileReaderV7DocumentTest, EveryFormReadsInTheOrderOfPasses) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(OpenFile(FixturePath(std::string("doc7_full") + form)));
        mReader->RequestStop();  // an earlier cancel does not fail this read
        ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
        // Files up to 7.4 have their constrained-object links turned round.
        std::vector<std::string> expected = kFullTrace;
        if (std::strcmp(form, "_7500.fbx") != 0) {
            const auto at = std::find(expected.begin(), expected.end(), "LegacyLayeredTextures");
            // Puts the extra pass between "LegacyLayeredTextures" and "VertexCacheChannelTypes".
            // The insertion goes into this round's copy, so kFullTrace stays unchanged for the
            // next form.
            expected.insert(at + 1, "ConstraintSources");
        }
        EXPECT_EQ(Trace(), expected);
        // The external reference names nothing in memory; the read goes on.
        EXPECT_STREQ(Status().MessageText(), "Unresolved external references");

        // "Base Layer" only where a stack had none.
        auto* bare = static_cast<FbxAnimStack*>(Object("Take A"));
        auto* layered = static_cast<FbxAnimStack*>(Object("Layered"));
        ASSERT_NE(bare, nullptr);
        ASSERT_NE(layered, nullptr);
        // Asserted, not just expected, because the next line uses layer 0 and must not run when
        // the stack has no layer.
        ASSERT_EQ(FbxAnimStack::CountLayers(bare), 1);
        EXPECT_STREQ(bare->GetLayer(0)->GetName(), "Base Layer");
        EXPECT_EQ(FbxAnimStack::CountLayers(layered), 1);
        EXPECT_STREQ(layered->GetLayer(0)->GetName(), "Own");

        // Scene information from the document, type compared without case.
        ASSERT_NE(mScene->GetInfo(), nullptr);
        EXPECT_STREQ(mScene->GetInfo()->Texts().title.Text(), "A title");
        EXPECT_STREQ(mScene->GetInfo()->Texts().author.Text(), "An author");
    }
}

TEST_F(FbxFileReaderV7DocumentTest, ConnectionsOfEveryKindAndTheSkippedOnes) {
    ASSERT_TRUE(OpenFile(FixturePath("doc7_full_7500.fbx")));
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    FbxObject* props = Object("Props");
    FbxObject* plain = Object("Plain");
    ASSERT_NE(props, nullptr);
    ASSERT_NE(plain, nullptr);
    // "OP": the object under the property; "PP": property under property.
    EXPECT_TRUE(Property(*props, "Text").HasSourceObject(plain));
    EXPECT_TRUE(Property(*props, "Text").HasSourceProperty(Property(*plain, "Text")));
    // "PO": the property under the object's root.
    EXPECT_TRUE(plain->RootProperty().HasSourceProperty(Property(*props, "Paths")));
    // The repeated "OO" of two objects made one link.
    auto* layered = static_cast<FbxAnimStack*>(Object("Layered"));
    EXPECT_EQ(layered->GetSourceObjectCount(), 1);
}

// Nodes and materials made by the test, linked by a connections-only file from the
// library's own writer.
class FbxConnectionsTest : public FbxFileReaderV7DocumentTest {
protected:
    // Writes a file whose one section is "Connections", with a "C" record for each pair, source id
    // first. The pair {2, 1} therefore puts object 2 under object 1. The ids are bare numbers with
    // no objects behind them in the file, so a test must register its own objects under them
    // before it reads the links.
    std::string WriteConnections(const std::vector<std::pair<int64_t, int64_t>>& links, const char* name) {
        FbxErrorState status;
        FbxFieldFile file(FbxRecordWidth::eNarrow, status);
        file.SetVersion7Mode(true);
        const std::string path = ScratchPath(name);
        // Failures here are reported with EXPECT because the ASSERT macros of GoogleTest return
        // without a value and do not compile in a function that returns a string.
        EXPECT_TRUE(file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7400, true,
                                            false, nullptr));
        file.BeginWriteField("Connections");
        file.BeginWriteBlock();
        for (const auto& [source, destination] : links) {
            file.BeginWriteField("C");
            file.WriteStringValue("OO");
            file.WriteInt64Value(source);
            file.WriteInt64Value(destination);
            file.EndWriteField();
        }
        file.EndWriteBlock();
        file.EndWriteField();
        // The file must be closed before the path is returned, since the caller opens that path
        // for reading at once. The local status holds the writer's errors, apart from the
        // importer's status that the tests check.
        EXPECT_TRUE(file.Close()) << status.MessageText();
        return path;
    }

    bool ReadConnections(const std::string& path, bool strict) {
        MakeReader(strict);
        if (!mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain)) return false;
        mReader->GetFieldFile()->OpenFirstSection();
        return mReader->ReadConnections(mScene);
    }
};

TEST_F(FbxConnectionsTest, RepeatsAndUnknownIds) {
    // Id 9 is never registered: it stands once as a source and once as a destination, so both
    // sides of an unknown link are covered. The other pairs repeat the links of node 2 and
    // material 3 to node 1.
    const std::string path =
        WriteConnections({{2, 1}, {2, 1}, {3, 1}, {3, 1}, {9, 1}, {1, 9}}, "links_repeat.fbx");
    MakeReader();
    ASSERT_TRUE(mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain));
    ASSERT_TRUE(mReader->GetFieldFile()->OpenFirstSection());
    FbxNode* parent = FbxNode::Create(mManager, "parent");
    FbxNode* child = FbxNode::Create(mManager, "child");
    FbxSurfaceLambert* material = FbxSurfaceLambert::Create(mManager, "material");
    // Ids belong to the reader, so they are registered after MakeReader has made it and before
    // ReadConnections looks them up.
    mReader->RegisterObjectId(1, parent);
    mReader->RegisterObjectId(2, child);
    mReader->RegisterObjectId(3, material);
    EXPECT_TRUE(mReader->ReadConnections(mScene));
    EXPECT_EQ(child->GetParent(), parent);
    // Two nodes link once; a node may use one material twice.
    EXPECT_EQ(parent->GetSourceObjectCount(), 3);
    // The reader is strict here by default, so this also shows that neither a repeated link nor an
    // unknown id is an error in strict mode.
    EXPECT_EQ(Status().Code(), eFbxSuccess);
}

TEST_F(FbxConnectionsTest, IdZeroIsTheSceneRoot) {
    ASSERT_TRUE(OpenFile(FixturePath("scene7_7400.fbx")));
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    // The id table outlives the read, so the object can be found by its id in the file, 100. The
    // link is then looked for at the scene's root node, not at the scene object itself.
    FbxObject* props = mReader->FindObjectById(100);
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(mScene->GetRootNode()->RootProperty().HasSourceObject(props));
}

TEST_F(FbxConnectionsTest, ACycleIsRefusedWithCode8WhenStrict) {
    // The first link puts b under a. The second would put a under b and close the loop, so it is
    // the one refused; in the other order the parent would be b. Both modes read this same file,
    // each with a new reader and new nodes.
    const std::string path = WriteConnections({{2, 1}, {1, 2}}, "links_cycle.fbx");
    for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "relaxed");
        MakeReader(strict);
        ASSERT_TRUE(mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain));
        ASSERT_TRUE(mReader->GetFieldFile()->OpenFirstSection());
        FbxNode* a = FbxNode::Create(mManager, "a");
        FbxNode* b = FbxNode::Create(mManager, "b");
        mReader->RegisterObjectId(1, a);
        mReader->RegisterObjectId(2, b);
        // The call succeeds in both modes and the first link stays. Strictness only decides
        // whether the dropped link is reported in the status, so a caller that wants to know about
        // cycles must look there and not at the return value.
        EXPECT_TRUE(mReader->ReadConnections(mScene));
        EXPECT_EQ(b->GetParent(), a);
        EXPECT_EQ(a->GetParent(), nullptr);
        if (strict) {
            EXPECT_EQ(Status().Code(), eFbxMalformedScene);
            EXPECT_STREQ(Status().MessageText(), "Cycle(s) detected in the scene graph");
        } else {
            EXPECT_EQ(Status().Code(), eFbxSuccess);
        }
    }
}

TEST_F(FbxFileReaderV7DocumentTest, EmbeddedMediaStayInsideTheMediaFolder) {
    const std::string fixture = FixturePath("doc7_full_7400.fbx");
    const std::filesystem::path folder = std::filesystem::path(fixture).parent_path();
    const std::filesystem::path media = folder / "doc7_full_7400.fbm";
    // Removes what an earlier run left, so that the files found later come from this read and the
    // listing taken next does not contain the media folder.
    std::filesystem::remove_all(media);
    std::vector<std::string> before;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        before.push_back(entry.path().string());
    // A precondition for the same check after the read: if the file were already there, its
    // presence afterwards would prove nothing.
    ASSERT_FALSE(std::filesystem::exists("/tmp/absolute.png"));

    ASSERT_TRUE(OpenFile(fixture));
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();

    // Only the media folder is new, and it holds file-name parts only.
    std::vector<std::string> after;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It drops the media folder and all paths below it, and what remains must equal the
        // listing from before the read.
        if (path.rfind(media.string(), 0) != 0) after.push_back(path);
    }
    EXPECT_EQ(after, before);
    EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.png"));
    EXPECT_EQ(std::filesystem::file_size(media / "tex.png"), 120u);  // two chunks of 60
    EXPECT_EQ(std::filesystem::file_size(media / "short.png"), 40u);
    EXPECT_EQ(std::filesystem::file_size(media / "escape.png"), 4u);
    EXPECT_EQ(std::filesystem::file_size(media / "absolute.png"), 4u);
    // Two media share the last name "tex.png". The second goes into the subfolder "1", so the
    // first keeps its 120 bytes and is not overwritten by these 3.
    EXPECT_EQ(std::filesystem::file_size(media / "1" / "tex.png"), 3u);  // one target per name

    // Consumers point at the files written, only at their own field.
    FbxObject* props = Object("Props");
    FbxObject* plain = Object("Plain");
    ASSERT_NE(props, nullptr);
    const std::string tex = (media / "tex.png").string();
    // The property holds three paths separated by "|". Only the middle one belongs to the embedded
    // file and is replaced; "a.png" and "c.png" stay as read. The other consumer, checked next,
    // gets the path of the second "tex.png".
    EXPECT_EQ(std::string(Property(*props, "Paths").GetStringValue().Text()), "a.png|" + tex + "|c.png");
    EXPECT_EQ(std::string(Property(*plain, "Text").GetStringValue().Text()),
              (media / "1" / "tex.png").string());
    ASSERT_NE(mScene->GetInfo(), nullptr);
    EXPECT_NE(std::string(mScene->GetInfo()->DocumentEmbeddedUrl().GetStringValue().Text()), "");
}

TEST_F(FbxFileReaderV7DocumentTest, ExtractionSwitchedOffMakesNoFolder) {
    const std::string fixture = FixturePath("doc7_full_7500.fbx");
    const std::filesystem::path media = std::filesystem::path(fixture).parent_path() / "doc7_full_7500.fbm";
    std::filesystem::remove_all(media);
    MakeReader();
    // Set when the reader already exists, and it still takes effect: the option is looked up after
    // construction. The header content is not read in this test, so Read also has to work on a
    // file that was only opened.
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData", false);
    ASSERT_TRUE(mReader->FileOpenWithFlags(fixture.c_str(), eFbxOpenPlain));
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    EXPECT_FALSE(std::filesystem::exists(media));
}

TEST_F(FbxFileReaderV7DocumentTest, TakesFollowTheCurrentTakeRules) {
    ASSERT_TRUE(OpenFile(FixturePath("doc7_full_7400.fbx")));
    // "Current" names no listed take: the first one becomes current.
    EXPECT_STREQ(mSettings->GetStringOption(kCurrentTake, "?").Text(), "Take A");
    // A reference to the reader's own list, not a copy, so clearing a take's selection below is
    // seen by the Read that follows.
    FbxOwningArray<FbxTakeRecord>& takes = *mReader->GetTakeInfoArray();
    ASSERT_EQ(takes.Count(), 2);
    // Its take file is missing: the take's own block gives the texts and times.
    EXPECT_STREQ(takes[0]->description.Text(), "from the block");
    EXPECT_EQ(takes[0]->referenceTimeSpan.stop.Ticks(), 3 * FbxTimeValue::kTicksPerSecond);
    takes[1]->selected = 0;  // cleared before the read: not stored
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    EXPECT_NE(mScene->FindTakeRecord(FbxCharString("Take A")), nullptr);
    EXPECT_EQ(mScene->FindTakeRecord(FbxCharString("Take B")), nullptr);
    // In these three checks the second argument differs from the expected value, so an option that
    // was never set cannot pass by way of its fallback.
    EXPECT_FALSE(mSettings->GetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Password_Enable", true));
    EXPECT_EQ(mSettings->GetIntOption("Import|AdvOptGrp|FileFormat|Fbx|Model_Count", -1), 0);
    EXPECT_EQ(mSettings->GetIntOption("Import|AdvOptGrp|FileFormat|Fbx|Device_Count", -1), 0);
}

TEST_F(FbxFileReaderV7DocumentTest, ATakeFileIsReadOnlyWhenItIsAPlainFile) {
    const std::string fixture = FixturePath("doc7_current_take_7400.fbx");
    ASSERT_TRUE(OpenFile(fixture));
    EXPECT_STREQ(mSettings->GetStringOption(kCurrentTake, "?").Text(), "Take B");
    // This list belongs to the current reader. The OpenFile further down replaces that reader, so
    // the list is fetched again there and this pointer must not be used after it.
    FbxOwningArray<FbxTakeRecord>* takes = mReader->GetTakeInfoArray();
    ASSERT_EQ(takes->Count(), 2);
    EXPECT_STREQ((*takes)[0]->description.Text(), "from the take file");
    EXPECT_EQ((*takes)[0]->localTimeSpan.stop.Ticks(), 5 * FbxTimeValue::kTicksPerSecond);

    // A FIFO in its place would block a reader that opened it.
    const std::filesystem::path take = std::filesystem::path(fixture).parent_path() / "take_b.tak";
    const std::filesystem::path kept = take.string() + ".kept";
    // The real take file is set aside under another name and moved back at the end, because other
    // tests and later runs use the same fixture folder.
    std::filesystem::rename(take, kept);
    ASSERT_EQ(mkfifo(take.c_str(), 0600), 0);
    // Opening again is enough, since take files are read with the header content and not by Read.
    // The description must now come from the take's own block, as it does for a missing take file.
    ASSERT_TRUE(OpenFile(fixture));
    EXPECT_STREQ((*mReader->GetTakeInfoArray())[0]->description.Text(), "from the block");
    std::filesystem::remove(take);
    std::filesystem::rename(kept, take);
}

TEST_F(FbxFileReaderV7DocumentTest, AWrongPasswordLeavesAnEmptySceneWithCode5) {
    // Opening and reading the header succeed on an enciphered file without a matching password;
    // the refusal comes only from Read.
    ASSERT_TRUE(OpenFile(FixturePath("enciphered_7400.fbx"))) << Status().MessageText();
    // An object already in the scene before the read. A read that fails on the password must still
    // have emptied the scene, so this object has to be gone afterwards. The count check makes sure
    // there was something to remove.
    FbxGenericNode::Create(mManager, "stale")->ConnectToDestination(mScene);
    const int32_t before = mScene->GetSourceObjectCount();
    ASSERT_GT(before, 0);
    EXPECT_FALSE(mReader->Read(mScene));
    EXPECT_EQ(Status().Code(), eFbxInvalidPassword);
    EXPECT_STREQ(Status().MessageText(), "Wrong password");
    EXPECT_EQ(Object("stale"), nullptr);
}

TEST_F(FbxFileReaderV7DocumentTest, SectionsVersionsAndCounts) {
    // A file without any section reads into an empty scene.
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(OpenFile(FixturePath(std::string("doc7_empty") + form)));
        EXPECT_TRUE(mReader->Read(mScene)) << Status().MessageText();
        EXPECT_EQ(Status().Code(), eFbxSuccess);
    }
    // Light angles move and characters are upgraded in files up to 7.2 only;
    // constrained-object links are turned in files up to 7.4.
    for (const int32_t version : {7100, 7200, 7300, 7400}) {
        SCOPED_TRACE(version);
        // The version appears twice in the name, so 7100 gives "doc7_v7100_7100.fbx".
        const std::string name = "doc7_v" + std::to_string(version) + "_" + std::to_string(version) + ".fbx";
        ASSERT_TRUE(OpenFile(FixturePath(name)));
        ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
        // Compares two truth values, so the pass must be present for 7100 and 7200 and also absent
        // for 7300 and 7400.
        EXPECT_EQ(HasPass(Trace(), "LightAngles"), version <= 7200);
        EXPECT_EQ(HasPass(Trace(), "CharacterVersions"), version <= 7200);
        EXPECT_TRUE(HasPass(Trace(), "ConstraintSources"));
    }
    // "Documents" without a positive "Count" fails the read, whatever follows.
    ASSERT_TRUE(OpenFile(FixturePath("doc7_zero_documents_7400.fbx")));
    EXPECT_FALSE(mReader->Read(mScene));
    EXPECT_EQ(Status().Code(), eFbxInvalidFile);
    // The trace ends with the pass that failed: once "Documents" is refused, no later pass runs,
    // not even the closing ones such as "Validate".
    EXPECT_EQ(Trace(), (std::vector<std::string>{"GlobalSettings", "Documents"}));
}

TEST_F(FbxFileReaderV7DocumentTest, ACorruptedObjectsSectionFailsBothModes) {
    for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "relaxed");
        // The damage does not show while opening, so OpenFile must succeed in both modes. Relaxed
        // checking does not turn this error into a success either.
        ASSERT_TRUE(OpenFile(FixturePath("corrupt7_7400.fbx"), strict));
        EXPECT_FALSE(mReader->Read(mScene));
        EXPECT_EQ(Status().Code(), eFbxInvalidFile);
    }
}

TEST_F(FbxFileReaderV7DocumentTest, TheHeaderSceneInformationGoesToTheFirstRead) {
    ASSERT_TRUE(OpenFile(FixturePath("doc7_header_info_7400.fbx")));
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    ASSERT_NE(mScene->GetInfo(), nullptr);
    EXPECT_STREQ(mScene->GetInfo()->Texts().title.Text(), "From the header");
    // Consumed: a second read leaves the document's information alone.
    FbxScene* second = FbxScene::Create(mManager, "second");
    // The same reader reads the same open file again without reopening it, into another scene.
    // This document has no scene information of its own, so the second scene is left with none.
    ASSERT_TRUE(mReader->Read(second)) << Status().MessageText();
    EXPECT_EQ(second->GetInfo(), nullptr);
    // Only "UserData" is scene information.
    ASSERT_TRUE(OpenFile(FixturePath("doc7_header_other_7400.fbx")));
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    EXPECT_EQ(mScene->GetInfo(), nullptr);
}

// Ids belong to one read: an object kept from an earlier one has none in the next,
// in either direction.
TEST_F(FbxFileReaderV7DocumentTest, AnObjectOfAnEarlierReadHasNoIdInTheNextOne) {
    ASSERT_TRUE(OpenFile(FixturePath("doc7_full_7500.fbx")));
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    FbxObject* plain = Object("Plain");
    ASSERT_NE(plain, nullptr);
    int64_t id = 0;
    ASSERT_TRUE(mReader->FindObjectId(plain, id));
    EXPECT_EQ(mReader->FindObjectById(id), plain);
    FbxScene* second = FbxScene::Create(mManager, "second");
    // Reading the file again makes new objects under the same ids. The id of "Plain" now leads to
    // its new counterpart, while the old object, still alive in the first scene, is no longer
    // known to the reader.
    ASSERT_TRUE(mReader->Read(second)) << Status().MessageText();
    int64_t later = 0;
    EXPECT_FALSE(mReader->FindObjectId(plain, later));
    ASSERT_NE(mReader->FindObjectById(id), nullptr);
    EXPECT_NE(mReader->FindObjectById(id), plain);
    // Goes from the id to the new object and back to the id, so both directions of the table must
    // agree after the second read.
    ASSERT_TRUE(mReader->FindObjectId(mReader->FindObjectById(id), later));
    EXPECT_EQ(later, id);
}

TEST_F(FbxFileReaderV7DocumentTest, NullDocumentAndNoFile) {
    MakeReader();
    // No file is open here either, so the message also shows that the document is checked before
    // the file.
    EXPECT_FALSE(mReader->Read(nullptr));
    EXPECT_STREQ(Status().MessageText(), "Invalid document handle");
    // Cleared so that the next message can come only from the second call.
    Status().Clear();
    EXPECT_FALSE(mReader->Read(mScene));
    EXPECT_STREQ(Status().MessageText(), "File not opened");
}

TEST_F(FbxFileReaderV7DocumentTest, SubDocumentMembersLoseTheirDocumentPrefix) {
    FbxDocument* sub = FbxDocument::Create(mManager, "Sub");
    mScene->AttachMember(sub);
    FbxGenericNode* prefixed = FbxGenericNode::Create(mManager, "Sub::Thing");
    FbxGenericNode* other = FbxGenericNode::Create(mManager, "Other::Thing");
    sub->AttachMember(prefixed);
    sub->AttachMember(other);
    // Called on a scene built by hand, with no reader or file. Only the name of the document that
    // holds the member counts as a prefix: inside "Sub", the name "Sub::Thing" becomes "Thing",
    // while "Other::Thing" keeps its full name.
    FbxFileReaderV7::StripDocumentNamePrefix(mScene);
    EXPECT_STREQ(prefixed->GetName(), "Thing");
    EXPECT_STREQ(other->GetName(), "Other::Thing");
}

}  // namespace vuvuvu::fbx7_document_test
