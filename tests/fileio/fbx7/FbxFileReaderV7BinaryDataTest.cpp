// The FBX 7 reader's decoding of a "Content" record's chunks into a receiver: every
// byte the record declares, in one piece, or nothing and the reason in the status.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/fieldfile/FbxBinaryDataSink.h"

namespace vuvuvu::fbx7_binary_data_test {

namespace fs = std::filesystem;

// The bytes fbxbigmedia.py --contents embeds: 2,500 of plain_bytes.
std::vector<unsigned char> PlainBytes() {
    std::vector<unsigned char> bytes(2500);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<unsigned char>(k % 251);
    return bytes;
}

// Keeps what it is told; refuses Begin when asked to.
class KeepingSink final : public FbxBinaryDataSink {
public:
    explicit KeepingSink(bool refuse) : mRefuse(refuse) {}

    bool Begin(int64_t total) override {
        begun.push_back(total);
        return !mRefuse;
    }
    bool Write(const void* bytes, int64_t length) override {
        const auto* first = static_cast<const unsigned char*>(bytes);
        writes.emplace_back(first, first + length);
        return true;
    }

    std::vector<int64_t> begun;
    std::vector<std::vector<unsigned char>> writes;

private:
    bool mRefuse;
};

class FbxReaderV7BinaryDataTest : public testing::FbxReaderV7Test {
protected:
    static void SetUpTestSuite() {
        fs::create_directories(Folder());
        const std::string write = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR
                                  "/fbxbigmedia.py\" --contents '" +
                                  Folder().string() + "'";
        ASSERT_EQ(std::system(write.c_str()), 0);
    }
    static fs::path Folder() { return fs::path(testing::ScratchPath("reader_v7_binary_data")); }

    // The file open at its "Embedding" file's "Content" record.
    bool OpenContent(const std::string& name) {
        FbxFieldFile* file = nullptr;
        return mReader->FileOpenWithFlags((Folder() / name).string().c_str(), eFbxOpenPlain) &&
               (file = mReader->GetFieldFile())->OpenFirstSection() && file->OpenReadField("Embedding") &&
               file->EnterReadBlock() && file->OpenReadField("File") && file->EnterReadBlock() &&
               file->OpenReadField("Content");
    }
};

// Binary and text alike: the declared bytes in one Write, Begin told their count; a
// file of no bytes is Begin(0) and an empty Write. Damage (a chunk that is no whole
// base64 or is quoted with a quote left open, an empty chunk beside others, a count
// that differs from the bytes or is no number) reaches the sink not at all and says
// the file may be corrupted; a sink that refuses the bytes gets no Write.
TEST_F(FbxReaderV7BinaryDataTest, AContentRecordReachesTheSinkWholeOrNotAtAll) {
    struct Case {
        const char* name;
        bool textOnly;
        bool refuse;          // the sink refuses Begin
        int64_t bytes;        // what the sink gets, -1 for nothing
        const char* message;  // the status's, null for none
    };
    constexpr char kCorrupted[] = "Error decoding binary data chunk. The file may be corrupted.";
    const Case cases[] = {
        {"sound", false, false, 2500, nullptr},
        {"empty_file", false, false, 0, nullptr},
        {"no_chunks", false, false, 0, nullptr},
        {"sound", false, true, -1, "Error decoding binary data chunk. Cannot write data."},
        {"middle_not_base64", true, false, -1, kCorrupted},
        {"padding_inside", true, false, -1, kCorrupted},
        {"middle_open_quote", true, false, -1, kCorrupted},
        {"last_open_quote", true, false, -1, kCorrupted},
        {"empty_between", false, false, -1, kCorrupted},
        {"declared_less", false, false, -1, kCorrupted},
        {"declared_more", false, false, -1, kCorrupted},
        {"declared_text", false, false, -1, kCorrupted},
    };
    const std::vector<unsigned char> plain = PlainBytes();
    for (const char* form : {"binary", "text"}) {
        for (const Case& c : cases) {
            if (c.textOnly && std::string(form) == "binary") continue;
            const std::string name = std::string("embedding7_") + form + "_" + c.name + ".fbx";
            SCOPED_TRACE(name + (c.refuse ? " refused" : ""));
            ASSERT_TRUE(OpenContent(name));
            KeepingSink sink(c.refuse);
            EXPECT_EQ(mReader->ReadBinaryData(sink), c.bytes >= 0);
            if (c.bytes >= 0) {
                EXPECT_EQ(sink.begun, std::vector<int64_t>{c.bytes});
                ASSERT_EQ(sink.writes.size(), 1u);
                EXPECT_EQ(sink.writes[0], std::vector<unsigned char>(plain.begin(), plain.begin() + c.bytes));
            } else {
                EXPECT_TRUE(sink.writes.empty());
                EXPECT_EQ(sink.begun.size(), c.refuse ? 1u : 0u);
            }
            EXPECT_EQ(Status().Code(), c.message ? eFbxUnknownError : eFbxSuccess);
            if (c.message) {
                EXPECT_STREQ(Status().MessageText(), c.message);
            }
            Renew();
        }
    }
}

}  // namespace vuvuvu::fbx7_binary_data_test
