// The embedded-file callback object as the field file's media handler: its answers
// 0, 1 and 2 when a file is written with embedded media and when embedded files are
// extracted, what its functions are handed, and its copies.

#include "vuvuvu/rigging/FbxEmbeddedFileCallback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using vuvuvu::testing::ScratchPath;

// What a registered function saw, and what it answers.
struct Recorder {
    // Both functions return this value, so one recorder can play any answer in either event.
    int32_t answer = 0;
    // Read hands out a pointer into this string and not a copy, so the recorder has to outlive the
    // use of those bytes and the string must not change meanwhile.
    std::string bytes = "from the callback";
    std::vector<std::string> names;
    std::vector<std::string> data;
    void* lastContext = nullptr;

    // The name and the bytes are copied into strings, so the later checks do not depend on how
    // long the caller keeps its buffers. Here data and size are inputs, whereas Read fills them
    // in.
    static int32_t Extract(void* self, void* context, const char* name, const void** data, uint64_t* size) {
        auto* recorder = static_cast<Recorder*>(self);
        recorder->names.push_back(name);
        recorder->data.emplace_back(static_cast<const char*>(*data), size_t(*size));
        recorder->lastContext = context;
        return recorder->answer;
    }
    // This has the same signature as Extract, with data and size as outputs. They are filled
    // whatever the answer is, so it is the answer that decides whether the caller uses them.
    static int32_t Read(void* self, void* context, const char* name, const void** data, uint64_t* size) {
        auto* recorder = static_cast<Recorder*>(self);
        recorder->names.push_back(name);
        recorder->lastContext = context;
        *data = recorder->bytes.data();
        *size = recorder->bytes.size();
        return recorder->answer;
    }
};

class FbxEmbeddedFileCallbackTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    // Every value of the field joined.
    static std::string FieldBytes(FbxFieldFile& file, const char* name) {
        std::string out;
        if (!file.OpenReadField(name)) return out;
        // The count is read once before the loop and then counted down, so consuming values cannot
        // shift the end of the loop. Joining the values makes the result independent of how many
        // pieces the bytes were stored in. A field that cannot be opened gives the same empty
        // string as one without bytes.
        for (int32_t k = file.ValueCount(); k > 0; --k) {
            int32_t length = 0;
            const void* data = file.ReadBinaryValue(length);
            if (data) out.append(static_cast<const char*>(data), size_t(length));
        }
        file.CloseReadField();
        return out;
    }

    FbxObjectManager* mManager = nullptr;
};

TEST_F(FbxEmbeddedFileCallbackTest, NewCallbackAnswersZeroToBothEvents) {
    FbxEmbeddedFileCallback* callback = FbxEmbeddedFileCallback::Create(mManager, "callback");
    // An entry of -1 means that no function has been set for the event; invoking it then answers
    // 0.
    EXPECT_EQ(callback->GetExtractEntry(), -1);
    EXPECT_EQ(callback->GetReadEntry(), -1);
    EXPECT_EQ(callback->InvokeExtract("a.png", "x", 1), 0);
    const void* data = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(callback->InvokeRead("a.png", data, size), 0);
    // Only the extraction has a function: reads still answer 0.
    Recorder recorder;
    recorder.answer = 2;
    callback->SetExtractFunction(&Recorder::Extract, &recorder);
    EXPECT_EQ(callback->InvokeExtract("a.png", "x", 1), 2);
    EXPECT_EQ(callback->InvokeRead("a.png", data, size), 0);
    // Setting an entry again replaces its function.
    callback->SetExtractFunction(&Recorder::Read, &recorder);
    // The extract function was set twice and the read function not at all, so one registered
    // function remains. A second entry here would mean that the replaced one was kept.
    EXPECT_EQ(callback->GetFunctionCount(), 1);
}

TEST_F(FbxEmbeddedFileCallbackTest, CopyCallsTheSameFunctionsWithTheSameData) {
    FbxEmbeddedFileCallback* callback = FbxEmbeddedFileCallback::Create(mManager, "callback");
    // Separate recorders with different answers show that the copy keeps the two events apart: 1
    // can only come from the extract side and 2 only from the read side.
    Recorder extract, read;
    extract.answer = 1;
    read.answer = 2;
    callback->SetExtractFunction(&Recorder::Extract, &extract);
    callback->SetReadFunction(&Recorder::Read, &read);
    int context = 0;
    callback->SetCallContext(&context);

    FbxEmbeddedFileCallback* copy = FbxEmbeddedFileCallback::Create(mManager, "copy");
    copy->CopyFrom(*callback);
    // The context is copied as a pointer, so the copy and the original share the same caller-owned
    // object.
    EXPECT_EQ(copy->GetCallContext(), &context);
    EXPECT_EQ(copy->InvokeExtract("e.png", "abc", 3), 1);
    EXPECT_EQ(extract.names, std::vector<std::string>{"e.png"});
    EXPECT_EQ(extract.data, std::vector<std::string>{"abc"});
    EXPECT_EQ(extract.lastContext, &context);
    const void* data = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(copy->InvokeRead("r.png", data, size), 2);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), "from the callback");
    EXPECT_EQ(read.names, std::vector<std::string>{"r.png"});
    // Not from an object of another class.
    FbxEmbeddedFileCallback* untouched = FbxEmbeddedFileCallback::Create(mManager, "untouched");
    // A plain FbxObject has no functions to offer, so after this call the target still has none
    // and answers 0.
    untouched->CopyFrom(*FbxObject::Create(mManager, "plain"));
    EXPECT_EQ(untouched->InvokeExtract("e.png", "abc", 3), 0);
}

// For both events 0 refuses the file, 1 lets the system do its normal work, and 2 means that the
// callback has dealt with it. So with 2 an extraction succeeds but puts no file in the folder, and
// a write takes its bytes from the callback instead of the disk.
struct AnswerCase {
    int32_t answer;
    bool extracted;     // ExtractEmbeddedFile succeeds
    bool fileWritten;   // the bytes land in the folder
    bool written;       // the field file holds bytes for a read
    const char* bytes;  // what the written field holds
};

// Writing a file with embedded media asks the read function for each file's bytes;
// reading it back, the extract function sees them first.
TEST_F(FbxEmbeddedFileCallbackTest, AnswersDecideThroughTheFieldFile) {
    // The disk file holds "disk" and the recorder offers "from the callback", so the bytes found
    // in the written field show which source was used.
    const std::string onDisk = ScratchPath("callback_disk.bin");
    vuvuvu::testing::WriteWholeFile(onDisk, {'d', 'i', 's', 'k'});
    const AnswerCase cases[] = {
        {0, false, false, false, ""},
        {1, true, true, true, "disk"},
        {2, true, false, true, "from the callback"},
        {5, false, false, false, ""},  // no answer of the system's: refused
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.answer);
        FbxEmbeddedFileCallback* callback = FbxEmbeddedFileCallback::Create(mManager, "callback");
        Recorder recorder;
        recorder.answer = c.answer;
        callback->SetExtractFunction(&Recorder::Extract, &recorder);
        callback->SetReadFunction(&Recorder::Read, &recorder);

        const std::string path = ScratchPath("callback_" + std::to_string(c.answer) + ".fbx");
        FbxErrorState status;
        int context = 0;
        {
            FbxFieldFile file(FbxRecordWidth::eNarrow, status);
            file.SetMediaHandler(callback);
            ASSERT_TRUE(file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7400, true,
                                                false, nullptr));
            file.BeginWriteField("Content");
            // A refused file makes only this value fail. The field is still closed and the file
            // still finishes properly, so it can be opened afterwards and its "Content" yields no
            // bytes.
            EXPECT_EQ(file.WriteEmbeddedFileValue(onDisk.c_str(), nullptr, &context), c.written);
            file.EndWriteField();
            ASSERT_TRUE(file.Close()) << status.MessageText();
        }
        // When writing, the function is asked once and gets the full path on disk; when
        // extracting, it gets the name passed in, "picture.png".
        EXPECT_EQ(recorder.names, std::vector<std::string>{onDisk});
        EXPECT_EQ(recorder.lastContext, &context);

        // Read back with bytes to extract: a field the file always holds.
        const std::string source = ScratchPath("callback_source.fbx");
        {
            // This file is written without a media handler, so it holds the disk bytes for each
            // answer. Using the file written above would leave nothing to extract for answers 0
            // and 5.
            FbxFieldFile file(FbxRecordWidth::eNarrow, status);
            ASSERT_TRUE(file.CreateFileFromName(source.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7400,
                                                true, false, nullptr));
            file.BeginWriteField("Content");
            EXPECT_TRUE(file.WriteEmbeddedFileValue(onDisk.c_str(), nullptr, nullptr));
            file.EndWriteField();
            ASSERT_TRUE(file.Close()) << status.MessageText();
        }
        FbxFieldFile written(FbxRecordWidth::eNarrow, status);
        written.SetVersion7Mode(true);
        ASSERT_TRUE(written.OpenProject(path.c_str(), nullptr, false, true, nullptr)) << status.MessageText();
        EXPECT_EQ(FieldBytes(written, "Content"), c.bytes);
        written.Close();

        // The recorder also took part in the writing, so its lists are emptied to let the checks
        // below count the extraction alone.
        recorder.names.clear();
        recorder.data.clear();
        FbxFieldFile file(FbxRecordWidth::eNarrow, status);
        file.SetVersion7Mode(true);
        ASSERT_TRUE(file.OpenProject(source.c_str(), nullptr, false, true, nullptr)) << status.MessageText();
        file.SetMediaHandler(callback);
        // Each answer has its own folder, so the picture written for answer 1 cannot be mistaken
        // for a result of another case. The closing slash is needed because the file name is
        // appended directly in the check below.
        const std::string folder = ScratchPath("callback_out_" + std::to_string(c.answer)) + "/";
        fs::create_directories(folder);
        FbxCharString name("picture.png");
        FbxCharString relative("picture.png");
        ASSERT_TRUE(file.OpenReadField("Content"));
        bool wrote = false;
        EXPECT_EQ(file.ExtractEmbeddedFile(name, relative, folder.c_str(), &wrote, &context), c.extracted);
        file.CloseReadField();
        EXPECT_EQ(recorder.names, std::vector<std::string>{"picture.png"});
        // The extract function receives the stored bytes even when it goes on to refuse them,
        // since its answer is known only after the call.
        EXPECT_EQ(recorder.data, std::vector<std::string>{"disk"});
        EXPECT_EQ(recorder.lastContext, &context);
        EXPECT_EQ(fs::exists(folder + "picture.png"), c.fileWritten);
        // A new callback is made for each case, so it is destroyed here instead of being left to
        // gather in the manager until TearDown.
        FbxObject::Destroy(callback);
    }
}

}  // namespace
}  // namespace vuvuvu
