// Audio clips, audio layers and thumbnails of FBX 7 files: sound carried in a clip is
// written only inside the media folder, the Audio option switches both kinds off,
// thumbnails keep what their size code and format allow (short data zero-filled),
// scene information takes its thumbnail in the header and in the document, and a
// library read binds references to what another library holds.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxAudio.h"
#include "vuvuvu/rigging/FbxAudioLayer.h"
#include "vuvuvu/rigging/FbxLibrary.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"

namespace vuvuvu::fbx7_audio_thumbnail_test {

using testing::FixturePath;
using testing::kSceneForms;
namespace fs = std::filesystem;

// Open puts this option into the settings before it makes the reader.
constexpr char kAudioOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Audio";

// The pixel bytes the fixture writer gives a thumbnail: never zero.
std::vector<uint8_t> Pixels(int32_t count, int32_t seed) {
    std::vector<uint8_t> bytes(size_t(count), 0);
    // The remainder runs from 0 to 249, so the bytes run from 1 to 250 and fit. With seed 7, k =
    // 36 gives 252 % 250 = 2 and so the byte 3. As no byte is zero, ExpectImage can tell given
    // data from zero filling. The formula has to stay in step with the fixture writer.
    for (int32_t k = 0; k < count; ++k) bytes[size_t(k)] = uint8_t(1 + (k * seed) % 250);
    return bytes;
}

// Every file below a folder, by its path.
std::set<std::string> FilesBelow(const fs::path& folder) {
    std::set<std::string> files;
    // Folders are walked but not listed. The folder itself must exist, since this form of the
    // iterator throws when it cannot open it.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.insert(entry.path().string());
    return files;
}

// The thumbnail's image holds the expected bytes and zeros after them.
void ExpectImage(const FbxThumbnail& thumbnail, const std::vector<uint8_t>& expected, int32_t totalBytes) {
    // A failed ASSERT here leaves this helper alone, and the calling test goes on with its next
    // case.
    ASSERT_EQ(thumbnail.GetSizeInBytes(), totalBytes);
    const uint8_t* image = thumbnail.GetImageData();
    ASSERT_NE(image, nullptr);
    // The shorter of the two lengths bounds the comparison. For 100 bytes given to a 128 x 128
    // image of 4 bytes a pixel, 100 are compared and the other 65,436 must be zero.
    const size_t given = expected.size() < size_t(totalBytes) ? expected.size() : size_t(totalBytes);
    // An empty vector may hand out a null pointer, which memcmp must not be given even for a
    // length of zero.
    if (given > 0) {
        EXPECT_EQ(std::memcmp(image, expected.data(), given), 0);
    }
    // Counting first gives one failure with a total instead of one for every stray byte.
    size_t nonZero = 0;
    for (size_t i = given; i < size_t(totalBytes); ++i) nonZero += image[i] != 0;
    EXPECT_EQ(nonZero, 0u);
}

// Adds to the shared reader fixture a way to open a file with the Audio option on or off, a lookup
// by record id and class, and the place where a fixture's media goes.
class FbxAudioThumbnailTest : public testing::FbxReaderV7Test {
protected:
    // Opened as the importer opens it, the header content read.
    bool Open(const std::string& path, bool audio = true) {
        // The order matters: Renew first, then the option, then the settings handed to the
        // importer, and only then a reader built on that importer in place of the one the fixture
        // held.
        Renew();
        mSettings->SetBoolOption(kAudioOption, audio);
        mImporter->SetIOSettings(mSettings);
        mReader = FbxMakeOwned<FbxFileReaderV7>(*mManager, *mImporter, 0, mImporter->GetStatus());
        if (!mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain)) return false;
        // Reading the header here is what lets a test ask for GetSceneInfo before it calls Read.
        return mReader->GetReadOptions(true);
    }

    template <typename T>
    T* ObjectOf(int64_t id) const {
        FbxObject* object = mReader->FindObjectById(id);
        // Null means either that no object has the id or that it has another class.
        return object && object->IsA(T::ClassId) ? static_cast<T*>(object) : nullptr;
    }

    static fs::path MediaFolderOf(const std::string& fixture) {
        const fs::path path(fixture);
        // The folder lies beside the file and shares its stem: media7_audio_7500.fbx goes with
        // media7_audio_7500.fbm.
        return path.parent_path() / (path.stem().string() + ".fbm");
    }
};

TEST_F(FbxAudioThumbnailTest, AudioSoundIsWrittenOnlyInsideTheMediaFolder) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        const std::string fixture = FixturePath(std::string("media7_audio") + form);
        const fs::path folder = fs::path(fixture).parent_path();
        const fs::path media = MediaFolderOf(fixture);
        // Files left by an earlier run would pass the existence checks and also land in the
        // "before" list, hiding what this read writes. A folder that is not there is no error for
        // remove_all.
        fs::remove_all(media);
        // Taken after the removal and before the read, so that the difference later is what the
        // read added.
        const std::set<std::string> before = FilesBelow(folder);
        ASSERT_TRUE(Open(fixture)) << Status().MessageText();
        ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();

        auto* carried = ObjectOf<FbxAudio>(500);
        ASSERT_NE(carried, nullptr);
        EXPECT_STREQ(carried->GetOriginalFilename().Text(), "carried.wav");
        EXPECT_EQ(carried->GetOriginalFormat(), 1);
        const fs::path written(carried->GetFileName().Text());
        // Paths are compared as fs::path, element by element, so a doubled separator makes no
        // difference.
        EXPECT_EQ(written.parent_path(), media);
        ASSERT_TRUE(fs::exists(written));
        EXPECT_EQ(fs::file_size(written), 96u);
        int32_t rate = 0;
        ASSERT_TRUE(carried->SampleRate().GetValueTyped(&rate, FbxValueType::Integer));
        EXPECT_EQ(rate, 44100);

        // A name that climbs out keeps only its file part, written in the media
        // folder; a name with no safe file part writes nothing. Nothing is written
        // beside the fixtures but the media folder's files, nor in a folder above.
        ASSERT_NE(ObjectOf<FbxAudio>(501), nullptr);
        EXPECT_EQ(fs::path(ObjectOf<FbxAudio>(501)->GetFileName().Text()), media / "media7_escape.wav");
        // The clip still becomes an object although its sound is not written.
        ASSERT_NE(ObjectOf<FbxAudio>(502), nullptr);
        std::set<std::string> added;
        // The whole set of new files is compared, so one file too many fails just as a missing one
        // does.
        for (const std::string& file : FilesBelow(folder))
            if (!before.count(file)) added.insert(file);
        EXPECT_EQ(added, (std::set<std::string>{(media / "carried.wav").string(),
                                                (media / "media7_escape.wav").string()}));
        // Climbs from the fixtures' folder towards the root. The loop has to end there, because
        // the parent of a root path is that same root. The root itself is not looked at.
        for (fs::path up = folder; up.has_relative_path(); up = up.parent_path())
            EXPECT_FALSE(fs::exists(up / "media7_escape.wav")) << up;

        // This clip's name leads to a file beside the scene, not into the media folder. The set
        // compared above shows that the read did not put that file there.
        auto* moved = ObjectOf<FbxAudio>(503);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(fs::path(moved->GetFileName().Text()), folder / "media7_beside.wav");
    }
}

TEST_F(FbxAudioThumbnailTest, AudioLayersHoldTheirClips) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(Open(FixturePath(std::string("media7_audio") + form))) << Status().MessageText();
        ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
        auto* layer = ObjectOf<FbxAudioLayer>(510);
        ASSERT_NE(layer, nullptr);
        EXPECT_STREQ(layer->GetName(), "Voices");
        // Both variables start at values other than the expected ones, so a read that leaves them
        // alone cannot pass.
        double volume = 0.0;
        bool mute = false;
        ASSERT_TRUE(layer->Volume().GetValueTyped(&volume, FbxValueType::Number));
        ASSERT_TRUE(layer->Mute().GetValueTyped(&mute, FbxValueType::Bool));
        EXPECT_EQ(volume, 0.75);
        EXPECT_TRUE(mute);
        EXPECT_EQ(layer->GetSourceObjectCount(), 1);
        // Compares pointers: the layer must hold the very object that was read under id 500, not
        // another clip like it.
        EXPECT_EQ(layer->GetSourceObject(0), ObjectOf<FbxAudio>(500));
        EXPECT_EQ(layer->GetDestinationObjectCount(), 1);  // a member of the scene
    }
}

TEST_F(FbxAudioThumbnailTest, TheAudioOptionOffSkipsClipsAndLayers) {
    const std::string fixture = FixturePath("media7_audio_7500.fbx");
    const fs::path media = MediaFolderOf(fixture);
    // With the folder gone beforehand, a carried.wav found at the end could only have come from
    // this read.
    fs::remove_all(media);
    ASSERT_TRUE(Open(fixture, false));
    ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    for (int64_t id : {500, 501, 502, 503, 510}) EXPECT_EQ(mReader->FindObjectById(id), nullptr) << id;
    // The lookup by id would miss an object that was made but not entered under its id, so the
    // manager's objects are searched by class as well.
    for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
        const FbxObject* object = mManager->GetObjectAt(i);
        EXPECT_FALSE(object && (object->IsA(FbxAudio::ClassId) || object->IsA(FbxAudioLayer::ClassId)))
            << object->GetName();
    }
    EXPECT_FALSE(fs::exists(media / "carried.wav"));
}

TEST_F(FbxAudioThumbnailTest, ThumbnailObjectsKeepWhatTheirSizeAndFormatAllow) {
    // The bytes field is the full size the image must have and data is what is expected at its
    // start; the difference between the two must be zeros.
    struct Case {
        int64_t id;
        int32_t size;
        int32_t format;
        int32_t bytes;
        std::vector<uint8_t> data;
    };
    // Format 0 takes 3 bytes a pixel and format 1 takes 4, so a 64 x 64 image in format 0 has
    // 12,288 bytes. Size -1 stands for dimensions the record gives itself: 4 x 2 pixels at 4 bytes
    // make 32.
    const Case cases[] = {
        {600, 64, 0, 64 * 64 * 3, Pixels(64 * 64 * 3, 7)},
        {601, 128, 1, 128 * 128 * 4, Pixels(100, 11)},   // short: the rest zero
        {602, -1, 1, 4 * 2 * 4, Pixels(4 * 2 * 4, 13)},  // its own 4 x 2
        {603, 0, 0, 0, {}},                              // no known size, no image
        {604, 64, 0, 64 * 64 * 3, Pixels(30, 5)},        // the encoding is not looked at
        {605, 128, 0, 128 * 128 * 3, {}},                // no data: all zero
    };
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(Open(FixturePath(std::string("media7_thumbnails") + form))) << Status().MessageText();
        ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            auto* thumbnail = ObjectOf<FbxThumbnail>(c.id);
            ASSERT_NE(thumbnail, nullptr);
            EXPECT_EQ(thumbnail->GetDestinationObjectCount(), 1);
            EXPECT_EQ(thumbnail->GetSize(), c.size);
            EXPECT_EQ(thumbnail->GetDataFormat(), c.format);
            // ExpectImage insists on image data, so the case without an image is settled here.
            if (c.bytes == 0) {
                EXPECT_EQ(thumbnail->GetImageData(), nullptr);
                continue;
            }
            ExpectImage(*thumbnail, c.data, c.bytes);
        }
    }
}

TEST_F(FbxAudioThumbnailTest, SceneInformationTakesItsThumbnailInTheHeaderAndTheDocument) {
    // When kept is false the remaining fields are not looked at.
    struct Case {
        const char* name;
        bool kept;
        int32_t size;
        int32_t format;
        int32_t bytes;
        std::vector<uint8_t> data;
    };
    // The custom case counts 3 x 5 pixels of 3 bytes, 45 in all, and like the others is expected
    // in both places.
    const Case cases[] = {
        {"full64", true, 64, 0, 64 * 64 * 3, Pixels(64 * 64 * 3, 7)},
        {"short128", true, 128, 1, 128 * 128 * 4, Pixels(100, 11)},
        {"custom", true, -1, 0, 3 * 5 * 3, Pixels(3 * 5 * 3, 13)},
        {"encoded", false, 0, 0, 0, {}},  // not raw pixels: no thumbnail
        {"oddsize", false, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        for (const char* form : kSceneForms) {
            SCOPED_TRACE(std::string(c.name) + form);
            ASSERT_TRUE(Open(FixturePath(std::string("media7_block_") + c.name + form)))
                << Status().MessageText();
            // Fetched before Read, while the header is all that has been read. The two titles
            // differ so that a mix-up of header and document information is noticed.
            const FbxDocumentInfo* header = mReader->GetSceneInfo();
            ASSERT_NE(header, nullptr);
            EXPECT_STREQ(header->Texts().title.Text(), "In the header");
            ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
            const FbxDocumentInfo* info = mScene->GetInfo();
            ASSERT_NE(info, nullptr);
            EXPECT_STREQ(info->Texts().title.Text(), "In the document");
            // Header and document go through the same checks, so a thumbnail kept or dropped in
            // just one of them fails.
            for (const FbxDocumentInfo* where : {header, info}) {
                // A null pointer stays null through the cast, so the test for a dropped thumbnail
                // still works on the result.
                auto* thumbnail = static_cast<FbxThumbnail*>(where->GetSceneThumbnail());
                if (!c.kept) {
                    EXPECT_EQ(thumbnail, nullptr);
                    continue;
                }
                ASSERT_NE(thumbnail, nullptr);
                EXPECT_EQ(thumbnail->GetSize(), c.size);
                EXPECT_EQ(thumbnail->GetDataFormat(), c.format);
                ExpectImage(*thumbnail, c.data, c.bytes);
            }
        }
    }
}

TEST_F(FbxAudioThumbnailTest, ALibraryReadBindsReferencesToAnotherLibrarysMembers) {
    // Comes first because Open calls Renew, and the libraries below have to live in the manager
    // this reader works with.
    ASSERT_TRUE(Open(FixturePath("media7_library_7400.fbx"))) << Status().MessageText();
    FbxLibrary* root = mManager->GetRootLibrary();
    ASSERT_NE(root, nullptr);
    FbxLibrary* reading = FbxLibrary::Create(mManager, "Reading");
    FbxLibrary* shelf = FbxLibrary::Create(mManager, "Shelf");
    // The two libraries are siblings under the root, and "Far" sits in the one not being read. The
    // reference can therefore be bound only by looking beyond the library that receives the file.
    root->AttachSourceObject(reading);
    root->AttachSourceObject(shelf);
    FbxAudio* far = FbxAudio::Create(mManager, "Far");
    shelf->AttachSourceObject(far);

    ASSERT_TRUE(mReader->Read(reading)) << Status().MessageText();
    // Read returns true for an unresolved reference too, as the next test shows, so the message
    // has to be checked separately.
    EXPECT_STRNE(Status().MessageText(), "Unresolved external references");
    auto* near = ObjectOf<FbxAudio>(700);
    ASSERT_NE(near, nullptr);
    EXPECT_STREQ(near->GetName(), "Near");
    // The bound object is the one made above, not a copy of it.
    EXPECT_EQ(near->GetTemplateSourceObject(), far);
}

TEST_F(FbxAudioThumbnailTest, AReadOutsideALibraryLeavesTheReferenceUnresolved) {
    ASSERT_TRUE(Open(FixturePath("media7_library_7400.fbx"))) << Status().MessageText();
    FbxLibrary* shelf = FbxLibrary::Create(mManager, "Shelf");
    mManager->GetRootLibrary()->AttachSourceObject(shelf);
    shelf->AttachSourceObject(FbxAudio::Create(mManager, "Far"));
    // The same file and the same shelf as in the test before; what differs is that the target is a
    // plain document instead of a library.
    FbxDocument* plain = FbxDocument::Create(mManager, "Plain");
    mManager->GetRootLibrary()->AttachSourceObject(plain);

    // An unresolved reference does not make the read fail: it returns true, leaves the message in
    // the status and still delivers the object, with its template source null.
    ASSERT_TRUE(mReader->Read(plain)) << Status().MessageText();
    EXPECT_STREQ(Status().MessageText(), "Unresolved external references");
    auto* near = ObjectOf<FbxAudio>(700);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->GetTemplateSourceObject(), nullptr);
}

}  // namespace vuvuvu::fbx7_audio_thumbnail_test
