// The document read on the cases that need files of their own: passwords with
// header information, enciphered files from the library's writer, a very deep
// hierarchy linked in its worst order, videos and producer cameras, and header
// content taken from a field file other than the attached one.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu::fbx7_document_cases_test {

using testing::FixturePath;
using testing::kSceneForms;
using testing::ScratchPath;

constexpr char kPassword[] = "Import|AdvOptGrp|FileFormat|Fbx|Password";
// These tests read this option but never set it. It has to be true once a protected file is open,
// whether or not the password given is the right one.
constexpr char kPasswordEnable[] = "Import|AdvOptGrp|FileFormat|Fbx|Password_Enable";
constexpr char kCurrentTake[] = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";

class FbxDocumentCasesTest : public testing::FbxReaderV7Test {
protected:
    // Builds the reader by hand and stops after the header options, so a test can look at the
    // settings and the scene information before it calls Read. The password has to be in the
    // settings before that. A null password leaves the option alone, while an empty string is
    // stored as one. False means that either the open or the header options failed.
    bool Open(const std::string& path, const char* password = nullptr) {
        Renew();
        if (password) mSettings->SetStringOption(kPassword, password);
        mImporter->SetIOSettings(mSettings);
        mReader = FbxMakeOwned<FbxFileReaderV7>(*mManager, *mImporter, 0, mImporter->GetStatus());
        if (!mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain)) return false;
        return mReader->GetReadOptions(true);
    }

    // Looks through the scene's direct source objects and returns the first one with exactly this
    // name, or null. Objects from WriteObjects share one name, so tests that use it find them by
    // id instead.
    FbxObject* Object(const char* name) const {
        for (int32_t i = 0; i < mScene->GetSourceObjectCount(); ++i) {
            FbxObject* object = mScene->GetSourceObject(i);
            if (std::strcmp(object->GetName(), name) == 0) return object;
        }
        return nullptr;
    }

    // A 7.4 binary file from the library's own writer: `body` writes the section.
    static std::string WriteWithLibrary(const char* name, bool encrypt, const char* password,
                                        const std::function<void(FbxFieldFile&)>& body) {
        // Declared before the file that refers to it, so it is destroyed after it. The checks in
        // this function are expectations and not assertions, because a fatal gtest assertion
        // cannot be used in a function that returns a value; the path comes back even after a
        // failure.
        FbxErrorState status;
        FbxFieldFile file(FbxRecordWidth::eNarrow, status);
        file.SetVersion7Mode(true);
        const std::string path = ScratchPath(name);
        EXPECT_TRUE(file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7400, true,
                                            encrypt, nullptr))
            << status.MessageText();
        // The password goes in ahead of the sections written by body. It is separate from the
        // encrypt flag, so a caller that wants an enciphered file has to pass both.
        if (password) {
            EXPECT_TRUE(file.WriteNodeId(password));
        }
        body(file);
        // Closed before the path is returned, so that the caller opens a finished file.
        EXPECT_TRUE(file.Close()) << status.MessageText();
        return path;
    }

    // Writes the Definitions section with the count and then the Objects section with ids firstId
    // to firstId + count - 1. With count 2 and firstId 100 these are 100 and 101. Each begin call
    // needs its matching end in reverse order, or the blocks that follow would nest wrongly.
    static void WriteObjects(FbxFieldFile& file, const char* type, const char* subtype, int32_t count,
                             int64_t firstId) {
        file.BeginWriteField("Definitions");
        file.BeginWriteBlock();
        file.BeginWriteField("ObjectType");
        file.WriteStringValue(type);
        file.BeginWriteBlock();
        file.WriteIntField("Count", count);
        file.EndWriteBlock();
        file.EndWriteField();
        file.EndWriteBlock();
        file.EndWriteField();
        file.BeginWriteField("Objects");
        file.BeginWriteBlock();
        const std::string name = std::string(type) + "::N";
        for (int32_t k = 0; k < count; ++k) {
            file.BeginWriteField(type);
            file.WriteInt64Value(firstId + k);
            file.WriteStringValue(name.c_str());
            file.WriteStringValue(subtype);
            // The block is empty but still written, matching the empty braces of the records that
            // the text case spells out.
            file.BeginWriteBlock();
            file.EndWriteBlock();
            file.EndWriteField();
        }
        file.EndWriteBlock();
        file.EndWriteField();
    }

    // The source is written first, then the destination, so {101, 100} makes object 101 a source
    // of object 100. Pairs are written in the order given, which the deep chain test depends on.
    static void WriteLinks(FbxFieldFile& file, const std::vector<std::pair<int64_t, int64_t>>& links) {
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
    }
};

// An id stored in a link reads the same in binary, whatever stores it, and in text: a
// whole number, or a text of one, links; any other kind is damage said with the link's
// record, and links nothing.
TEST_F(FbxDocumentCasesTest, ALinksIdReadsByOneRuleInBinaryAndText) {
    // The id is a double so that it can hold 101.5. The text includes its own quotes where a text
    // file needs them, since it is pasted into the file unchanged. A null in said marks the cases
    // that must link.
    const struct {
        char stored;                       // 'L', 'D', 'S' (the text), 'i' (an array of the id), 'R'
        double id;                         // the source's id as a number
        const char* text;                  // as a text file spells it
        const char* said;                  // the damage said, or null where the pair links
        const char* binarySaid = nullptr;  // what a binary file says in its place
    } cases[] = {
        {'L', 101, "101", nullptr},
        {'D', 101, "101.0", nullptr},
        {'S', 0, "\"101\"", nullptr},
        {'D', 101.5, "101.5", "field \"C\": \"101.5\" is no whole number"},
        {'S', 0, "\"abc\"", "field \"C\": \"abc\" is no number"},
        {'i', 101, "*1 {\n\t\ta: 101\n\t}", "field \"C\": \"*1\" is no number"},
        {'R', 0, "\"Zm9v\"", "field \"C\": \"Zm9v\" is no number",
         "field \"C\": its 3 raw bytes are no number"},
    };
    for (const auto& c : cases) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(std::string(c.text) + (binary ? ", binary" : ", text"));
            std::string path;
            if (binary) {
                path = WriteWithLibrary("doc7_link_id.fbx", false, nullptr, [&](FbxFieldFile& file) {
                    WriteObjects(file, "GenericNode", "", 2, 100);
                    file.BeginWriteField("Connections");
                    file.BeginWriteBlock();
                    file.BeginWriteField("C");
                    file.WriteStringValue("OO");
                    // Used by the integer and array cases. The cast would cut 101.5 to 101, which
                    // is why the double case writes c.id itself.
                    const int64_t id = int64_t(c.id);
                    switch (c.stored) {
                        case 'L':
                            file.WriteInt64Value(id);
                            break;
                        case 'D':
                            file.WriteDoubleValue(c.id);
                            break;
                        case 'S':
                            // Strips the quotes that belong to the text spelling: the five
                            // characters of "101" with its quotes become the three digits, written
                            // as a string value.
                            file.WriteStringValue(std::string(c.text + 1, std::strlen(c.text) - 2).c_str());
                            break;
                        case 'i':
                            file.WriteInt64ArrayValue(1, &id);
                            break;
                        case 'R':
                            file.WriteRawValue("foo", 3);
                            break;
                    }
                    // The destination is a plain integer in every case, so any damage reported
                    // comes from the source id.
                    file.WriteInt64Value(100);
                    file.EndWriteField();
                    file.EndWriteBlock();
                    file.EndWriteField();
                });
            } else {
                path = ScratchPath("doc7_link_id.fbx");
                // Spells out the same two objects and the same single link as the binary branch,
                // so both forms can share one set of expectations.
                const std::string text =
                    "; FBX 7.4.0 project file\nDefinitions:  {\n\tObjectType: \"GenericNode\" {\n\t\tCount: "
                    "2\n\t}\n}\n"
                    "Objects:  {\n\tGenericNode: 100, \"GenericNode::N\", \"\" {\n\t}\n"
                    "\tGenericNode: 101, \"GenericNode::N\", \"\" {\n\t}\n}\n"
                    "Connections:  {\n\tC: \"OO\"," +
                    std::string(c.text) + ",100\n}\n";
                testing::WriteWholeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
            }
            ASSERT_TRUE(Open(path)) << Status().MessageText();
            // The return value is left unused; the outcome is judged by the status code, the
            // history and the link itself.
            mReader->Read(mScene);
            EXPECT_EQ(Status().Code(), c.said ? eFbxInvalidFile : eFbxSuccess) << Status().MessageText();
            // Keeps the last history entry that begins with "field ", so other messages around it
            // do not matter. It stays empty when nothing was said, which is what the linking cases
            // expect.
            std::string said;
            for (int32_t i = 0; i < Status().HistoryCount(); ++i) {
                if (std::string(Status().HistoryAt(i)).starts_with("field ")) said = Status().HistoryAt(i);
            }
            // The binary wording wins where the case has one and the file is binary, then the
            // common wording, then the empty string. The raw case therefore expects the message
            // about 3 raw bytes in binary and the quoted one in text.
            EXPECT_EQ(said, binary && c.binarySaid ? c.binarySaid : c.said ? c.said : "");
            FbxObject* destination = mReader->FindObjectById(100);
            FbxObject* source = mReader->FindObjectById(101);
            // Both objects must exist even when the link is damaged, so the damage costs the link
            // and not the objects.
            ASSERT_NE(destination, nullptr);
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(destination->IsSourceObject(source), c.said == nullptr);
        }
    }
}

TEST_F(FbxDocumentCasesTest, AWrongPasswordStillHandsOverTheHeaderSceneInformation) {
    const std::string path = FixturePath("doc7_password_info_7400.fbx");
    for (const char* password : {"", "wrong password", "right password"}) {
        SCOPED_TRACE(password);
        ASSERT_TRUE(Open(path, password)) << Status().MessageText();
        // True even for the empty password, so it tells that the file wants a password and not
        // that the given one fits.
        EXPECT_TRUE(mSettings->GetBoolOption(kPasswordEnable, false));
        // The importer's copy exists before any read.
        ASSERT_NE(mReader->GetSceneInfo(), nullptr);
        EXPECT_STREQ(mReader->GetSceneInfo()->Texts().title.Text(), "Behind a password");
        const bool right = std::strcmp(password, "right password") == 0;
        EXPECT_EQ(mReader->Read(mScene), right) << Status().MessageText();
        if (!right) {
            EXPECT_EQ(Status().Code(), eFbxInvalidPassword);
            EXPECT_STREQ(Status().MessageText(), "Wrong password");
        }
        // The object is in the scene with the right password alone, while the title checked below
        // has to arrive in all three cases.
        EXPECT_EQ(Object("Locked") != nullptr, right);
        ASSERT_NE(mScene->GetInfo(), nullptr);
        EXPECT_STREQ(mScene->GetInfo()->Texts().title.Text(), "Behind a password");
        // The copy is the importer's own, not the document's.
        EXPECT_NE(mReader->GetSceneInfo(), mScene->GetInfo());
    }
}

TEST_F(FbxDocumentCasesTest, TheImporterKeepsACopyOfTheHeaderSceneInformation) {
    FbxImporter* importer = FbxImporter::Create(mManager, "");
    // The wrong password is chosen so that Import has to fail; the scene information must then
    // come from the header that was read during initialization.
    mSettings->SetStringOption(kPassword, "wrong password");
    ASSERT_TRUE(importer->InitializeByName(FixturePath("doc7_password_info_7400.fbx").c_str(), -1, mSettings))
        << importer->GetStatus().MessageText();
    EXPECT_FALSE(importer->Import(mScene));
    EXPECT_EQ(importer->GetStatus().Code(), eFbxInvalidPassword);
    ASSERT_NE(importer->GetSceneInfo(), nullptr);
    EXPECT_STREQ(importer->GetSceneInfo()->Texts().title.Text(), "Behind a password");
    ASSERT_NE(mScene->GetInfo(), nullptr);
    // Two separate objects with the same content, so the importer's copy does not depend on what
    // later happens to the scene.
    EXPECT_NE(mScene->GetInfo(), importer->GetSceneInfo());
}

TEST_F(FbxDocumentCasesTest, AnEncipheredDocumentFromTheLibrarysWriter) {
    const std::string path =
        WriteWithLibrary("doc7_enciphered_library.fbx", true, "a long passphrase", [](FbxFieldFile& file) {
            WriteObjects(file, "GenericNode", "", 2, 100);
            WriteLinks(file, {{101, 100}});
        });
    // The second password differs from the first in the case of its last letter only, so a
    // comparison that ignored case would let it through.
    for (const char* password : {"a long passphrase", "a long passphrasE", ""}) {
        SCOPED_TRACE(password);
        // Opening succeeds with a wrong password as well; the refusal comes from Read, after the
        // header has been taken in.
        ASSERT_TRUE(Open(path, password)) << Status().MessageText();
        EXPECT_TRUE(mSettings->GetBoolOption(kPasswordEnable, false));
        const bool right = std::strcmp(password, "a long passphrase") == 0;
        EXPECT_EQ(mReader->Read(mScene), right) << Status().MessageText();
        if (!right) {
            EXPECT_EQ(Status().Code(), eFbxInvalidPassword);
            // The checks below need the two objects, which a refused read does not deliver.
            continue;
        }
        FbxObject* first = mReader->FindObjectById(100);
        FbxObject* second = mReader->FindObjectById(101);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(first->IsSourceObject(second));
    }
}

// Every pair linked first, then the pairs joined from the top down: each join puts
// a node that has a child under the deepest node so far, the order in which a walk
// over all the ancestors of every new parent costs the square of the depth. The
// benchmark reads the same order 100,000 deep.
TEST_F(FbxDocumentCasesTest, ADeepChainLinkedInTheWorstOrder) {
    // The links number exactly kDepth: one to id 0, then 5000 for odd k and 4999 for even k. The
    // first pass gives separate pairs such as 1001 under 1000 and 1003 under 1002; the second
    // joins them with 1002 under 1001, then 1004 under 1003.
    constexpr int32_t kDepth = 10000;
    constexpr int64_t kFirst = 1000;
    std::vector<std::pair<int64_t, int64_t>> links;
    links.reserve(kDepth);
    links.emplace_back(kFirst, 0);
    for (int32_t k = 1; k < kDepth; k += 2) links.emplace_back(kFirst + k, kFirst + k - 1);
    for (int32_t k = 2; k < kDepth; k += 2) links.emplace_back(kFirst + k, kFirst + k - 1);
    const std::string path = WriteWithLibrary("doc7_deep_chain.fbx", false, nullptr, [&](FbxFieldFile& file) {
        WriteObjects(file, "Model", "Null", kDepth, kFirst);
        WriteLinks(file, links);
    });
    ASSERT_TRUE(Open(path)) << Status().MessageText();
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    // The deepest node has id 1000 + 9999 = 10999. If a link were lost, the walk up from it would
    // end in null or come out short.
    const FbxNode* node = dynamic_cast<FbxNode*>(mReader->FindObjectById(kFirst + kDepth - 1));
    ASSERT_NE(node, nullptr);
    int32_t depth = 0;
    // Counts the starting node and each parent below the scene root, but not the root, so a whole
    // chain gives 10000. The null test ends the walk on a broken chain, and the comparison after
    // it then fails.
    for (; node && node != mScene->GetRootNode(); node = node->GetParent()) ++depth;
    EXPECT_EQ(node, mScene->GetRootNode());
    EXPECT_EQ(depth, kDepth);
}

TEST_F(FbxDocumentCasesTest, VideosCarryTheirPictureOrFindItBesideTheFile) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        const std::string fixture = FixturePath(std::string("doc7_video") + form);
        const std::filesystem::path folder = std::filesystem::path(fixture).parent_path();
        const std::filesystem::path media =
            folder / (std::filesystem::path(fixture).stem().string() + ".fbm");
        // Cleared for each form, so the picture found below was written by this read and not by an
        // earlier run.
        std::filesystem::remove_all(media);
        ASSERT_TRUE(Open(fixture)) << Status().MessageText();
        ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();

        auto* carried = dynamic_cast<FbxVideo*>(mReader->FindObjectById(400));
        ASSERT_NE(carried, nullptr);
        EXPECT_EQ(carried->GetUseMipMap(), 1);
        EXPECT_STREQ(carried->GetOriginalFilename().Text(), "carried.png");
        // The folder, the existence and the size are checked, but not the file's name, so the
        // reader is free in how it names the extracted picture.
        const std::filesystem::path written(carried->GetFileName().Text());
        EXPECT_EQ(written.parent_path(), media);
        ASSERT_TRUE(std::filesystem::exists(written));
        EXPECT_EQ(std::filesystem::file_size(written), 64u);

        // This video has to end up naming the picture that lies next to the fixture, whatever path
        // its record gave.
        auto* moved = dynamic_cast<FbxVideo*>(mReader->FindObjectById(401));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(std::filesystem::path(moved->GetFileName().Text()), folder / "doc7_beside.png");
    }
}

TEST_F(FbxDocumentCasesTest, ProducerCameraNodesStandWhereTheirCamerasAre) {
    ASSERT_TRUE(Open(FixturePath("doc7_producer_7400.fbx")));
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    const FbxSceneCameraSettings* cameras = mScene->GetCameraSettings();
    ASSERT_NE(cameras, nullptr);
    // The enumerators are used as the indices 0 to kProducerCameraCount - 1, so the loop relies on
    // their having no gaps.
    for (int32_t which = 0; which < FbxSceneCameraSettings::kProducerCameraCount; ++which) {
        SCOPED_TRACE(which);
        const FbxCamera* camera =
            cameras->GetProducerCamera(static_cast<FbxSceneCameraSettings::ProducerCamera>(which));
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(camera->GetNode(0), nullptr);
        // Compares the node's translation with the position held by its camera, since the two are
        // separate properties that could drift apart.
        EXPECT_TRUE(camera->GetNode(0)->LclTranslation.HasSameValue(camera->Position));
    }
    // The file's camera became the perspective one, its node gone.
    double position[3] = {};
    ASSERT_TRUE(cameras->GetProducerPerspective()->Position.GetValueTyped(position, FbxValueType::Vector));
    EXPECT_EQ(position[0], 1.0);
    EXPECT_EQ(position[2], 3.0);
    // Once its values have moved to the perspective camera, the file's own object must no longer
    // be found under its id.
    EXPECT_EQ(mReader->FindObjectById(300), nullptr);
}

TEST_F(FbxDocumentCasesTest, HeaderContentComesFromAnExplicitFieldFile) {
    ASSERT_TRUE(Open(FixturePath("doc7_full_7400.fbx")));
    EXPECT_STREQ(mSettings->GetStringOption(kCurrentTake, "?").Text(), "Take A");
    // Kept for a pointer comparison after the second file has been read, since the reader must go
    // back to this one.
    FbxFieldFile* attached = mReader->GetFieldFile();

    // A status of its own keeps messages about the second file apart from those of the importer.
    FbxErrorState status;
    FbxFieldFile other(FbxRecordWidth::eNarrow, status);
    other.SetVersion7Mode(true);
    ASSERT_TRUE(
        other.OpenProject(FixturePath("doc7_current_take_7400.fbx").c_str(), nullptr, false, false, nullptr))
        << status.MessageText();
    ASSERT_TRUE(mReader->GetReadOptions(&other, true));
    EXPECT_STREQ(mSettings->GetStringOption(kCurrentTake, "?").Text(), "Take B");
    // The settings now hold the other file's take, yet the reader is still attached to its own
    // file: borrowing affects the options and not the attachment.
    EXPECT_EQ(mReader->GetFieldFile(), attached);
    EXPECT_FALSE(mReader->GetReadOptions(&other, false));
    // The test opened this file and closes it; the reader merely borrowed it.
    other.Close();
}

// Memory running out while another file lends its header content leaves each file
// with its owner: the reader reads its own again, and the lent one is never the
// reader's to free.
TEST_F(FbxDocumentCasesTest, ALentFieldFileGoesBackWhenMemoryRunsOut) {
    ASSERT_TRUE(Open(FixturePath("doc7_full_7400.fbx")));
    FbxFieldFile* attached = mReader->GetFieldFile();
    FbxErrorState status;
    // The assertion returns from this lambda and not from the test. The files are passed by
    // reference and opened in place, so each stays with the scope that declared it.
    const auto openOther = [&status](FbxFieldFile& other) {
        other.SetVersion7Mode(true);
        ASSERT_TRUE(other.OpenProject(FixturePath("doc7_current_take_7400.fbx").c_str(), nullptr, false,
                                      false, nullptr))
            << status.MessageText();
    };
    int allocations = 0;
    // Counted on the second call: the first makes the options it sets.
    for (int pass = 0; pass < 2; ++pass) {
        // A new file for each pass, so both start from the same unread state. The value of the
        // second pass overwrites that of the first.
        FbxFieldFile counted(FbxRecordWidth::eNarrow, status);
        openOther(counted);
        // Set up after the file is open, so the count covers GetReadOptions and not the opening.
        const testing::FbxAllocationLimit limit(testing::FbxAllocationLimit::kUnlimited);
        ASSERT_TRUE(mReader->GetReadOptions(&counted, true));
        allocations = limit.Used();
    }
    // The next limit is one less than this count, so it has to be positive for that limit to make
    // sense.
    ASSERT_GT(allocations, 0);

    FbxFieldFile other(FbxRecordWidth::eNarrow, status);
    // Opened afresh like the counted files, and before the limit applies, so that the call below
    // repeats the second pass and its final allocation is the one that fails.
    openOther(other);
    {
        // The last allocation falls in the header content, read from the lent file.
        const testing::FbxAllocationLimit limit(allocations - 1);
        EXPECT_THROW(mReader->GetReadOptions(&other, true), std::bad_alloc);
    }
    // The exception has passed through the reader by now, so this shows that the attachment is
    // restored on that path too and not just on a normal return.
    EXPECT_EQ(mReader->GetFieldFile(), attached);
    // The limit has gone out of scope, so memory is available again. The earlier passes left "Take
    // B" in the settings, and reading its own header must bring back "Take A".
    EXPECT_TRUE(mReader->GetReadOptions(true));
    EXPECT_STREQ(mSettings->GetStringOption(kCurrentTake, "?").Text(), "Take A");
    // Closing it here would go wrong if the reader had freed the lent file while it unwound.
    other.Close();
}

}  // namespace vuvuvu::fbx7_document_cases_test
