// Writes that fail: misuse of the write API gives its code and message and stops
// every later write, refused values write nothing, and a file any write of which
// failed closes with false.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FbxFixtures.h"
#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using namespace vuvuvu::testing;
using Writer = FbxFieldFile::WriterKind;

// Keeps what is written, up to a budget; beyond it every write is refused.
class BudgetStream : public FbxUserStream {
public:
    // The budget limits how far into the stream a write may reach, not the sum of bytes written,
    // so going back to overwrite earlier bytes costs nothing. With closeFails each write can
    // succeed and only the closing is reported as failed.
    explicit BudgetStream(uint64_t budget, bool closeFails = false)
        : mBudget(budget), mCloseFails(closeFails) {}
    int32_t GetState() override { return mOpen ? kStateOpen : kStateClosed; }
    bool Open(void*) override { return mOpen = true; }
    bool Close() override {
        // The stream counts as closed even when the answer is false.
        mOpen = false;
        return !mCloseFails;
    }
    bool Discard() override { return Close(); }
    uint64_t Write(const void* data, uint64_t count) override {
        // A write is taken whole or not at all. With a budget of 5000 and the position at 4990, a
        // write of 20 bytes stores nothing, returns 0 and leaves the position, while one of 10
        // still fits. The error stays until ClearError, whatever succeeds after it.
        if (mPosition + count > mBudget) {
            mError = 1;
            return 0;
        }
        // Grows only, so rewriting an earlier place keeps the bytes behind it. A write after a
        // seek past the end fills the gap with zeros.
        if (bytes.size() < mPosition + count) bytes.resize(mPosition + count);
        std::memcpy(bytes.data() + mPosition, data, count);
        mPosition += count;
        return count;
    }
    uint64_t Read(void* buffer, uint64_t count) override {
        // Past the end the unsigned difference would wrap to a huge count, so that case gives 0
        // first.
        uint64_t n = mPosition < bytes.size() ? std::min<uint64_t>(count, bytes.size() - mPosition) : 0;
        std::memcpy(buffer, bytes.data() + mPosition, n);
        mPosition += n;
        return n;
    }
    int32_t ReaderFormatId() override { return -1; }
    int32_t WriterFormatId() override { return -1; }
    bool Seek(int64_t offset, FbxSeekOrigin origin) override {
        int64_t base = origin == FbxSeekOrigin::eBegin     ? 0
                       : origin == FbxSeekOrigin::eCurrent ? int64_t(mPosition)
                                                           : int64_t(bytes.size());
        // Only a place before the start is refused, and the position then stays as it was. Seeking
        // beyond the end is allowed.
        if (base + offset < 0) return false;
        mPosition = uint64_t(base + offset);
        return true;
    }
    int64_t Tell() override { return int64_t(mPosition); }
    bool SetPosition(int64_t position) override { return Seek(position, FbxSeekOrigin::eBegin); }
    int32_t GetError() override { return mError; }
    void ClearError() override { mError = 0; }

    // Public so that StoppedSize can look at what arrived after the field file has been closed.
    std::vector<unsigned char> bytes;

private:
    uint64_t mBudget;
    bool mCloseFails;
    uint64_t mPosition = 0;
    bool mOpen = false;
    int32_t mError = 0;
};

TEST(WriteFailures, AStreamThatRefusesWritesFailsTheClose) {
    // One array is 400000 bytes in memory and twenty are written, far more than any limited budget
    // in the table allows.
    std::vector<int32_t> ints(100000, 3);
    struct Case {
        const char* name;
        bool binary;
        bool encrypt;
        uint64_t budget;
        // In the last case nothing is refused on the way, so the false answer of the stream's
        // Close is the only thing that can fail the file.
        bool closeFails;
    } cases[] = {{"binary, nothing taken", true, false, 0, false},
                 {"binary, short", true, false, 5000, false},
                 {"binary, in the arrays", true, false, 200000, false},
                 {"text, short", false, false, 3000, false},
                 {"enciphered, short", true, true, 100000, false},
                 {"everything taken, close fails", true, false, UINT64_MAX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BudgetStream stream(c.budget, c.closeFails);
        FbxErrorState status;
        FbxFieldFile f(FbxRecordWidth::eNarrow, status);
        f.SetVersion7Mode(true);
        // Bytes are buffered: creation may well succeed before anything reaches the stream.
        f.CreateFileOnStream(&stream, nullptr, Writer::FbxWriter, 7400, c.binary, c.encrypt, nullptr);
        // The results are not looked at here: the writing goes on after a refusal, and what counts
        // is that the failure is still known at the close.
        for (int k = 0; k < 20; ++k) {
            f.BeginWriteField("Numbers");
            f.WriteIntArrayValue(int32_t(ints.size()), ints.data());
            f.WriteDoubleValue(1.5);
            f.EndWriteField();
        }
        EXPECT_FALSE(f.Close());
        EXPECT_EQ(eFbxUnknownError, status.Code()) << status.MessageText();
    }
}

// An array large enough to go straight from the caller's memory: a refused write of
// it is seen at once, not only at the close.
TEST(WriteFailures, AnArrayWrittenStraightThroughThatIsRefusedSetsTheStatus) {
    // These are 160000 bytes. A budget of 100000 cannot hold the first array; 200000 holds the
    // first with its headers but not the second, which would bring the total past 320000.
    std::vector<double> doubles(20000, 0.5);
    struct Case {
        const char* name;
        uint64_t budget;
    } cases[] = {{"refused in the first array", 100000}, {"refused in the second array", 200000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BudgetStream stream(c.budget);
        FbxErrorState status;
        FbxFieldFile f(FbxRecordWidth::eNarrow, status);
        f.SetVersion7Mode(true);
        ASSERT_TRUE(f.CreateFileOnStream(&stream, nullptr, Writer::FbxWriter, 7400, true, false, nullptr));
        f.BeginWriteField("Holder");
        f.BeginWriteBlock();
        for (int k = 0; k < 2; ++k) {
            f.BeginWriteField("Doubles");
            f.WriteDoubleArrayValue(int32_t(doubles.size()), doubles.data());
            f.EndWriteField();
            // Only the larger budget gets through the first array without an error. This check
            // makes sure that the error found after the loop belongs to the second one.
            if (k == 0 && c.budget > 160000) {
                EXPECT_FALSE(status.IsError());
            }
        }
        // Looked at while the block and the field are still open, because the error must come from
        // the array's own write and not from the final flush.
        EXPECT_TRUE(status.IsError());
        EXPECT_EQ(eFbxUnknownError, status.Code()) << status.MessageText();
        // The calls that finish the structure must leave the error in place, as the check after
        // the close shows.
        f.EndWriteBlock();
        f.EndWriteField();
        EXPECT_FALSE(f.Close());
        EXPECT_EQ(eFbxUnknownError, status.Code()) << status.MessageText();
    }
}

// One row of the misuse table: the form and mode the file is written in, the calls that go wrong,
// and the status expected after them. The calls start on a newly created file with no field open.
struct Misuse {
    const char* name;
    bool binary;
    bool version7;
    std::function<void(FbxFieldFile&)> write;
    int32_t code;
    const char* message;
};

TEST(WriteFailures, MisuseGivesItsCodeAndStopsWriting) {
    const int32_t ints[4] = {1, 2, 3, 4};
    // One byte more than 255, the largest length that fits the single byte a binary record keeps
    // for its name's length.
    const std::string longName(256, 'n');
    // Rows about a value open the field "A" first, so that the refusal comes from the value and
    // not from a missing field. Lambdas that use the locals above hold them by reference, which is
    // good because they run inside this test.
    const Misuse cases[] = {
        {"value outside a field", true, true, [](FbxFieldFile& f) { f.WriteIntValue(1); }, 3,
         "Write field error : Field not opened"},
        {"block outside a field", false, true, [](FbxFieldFile& f) { f.BeginWriteBlock(); }, 3,
         "Write field error : Field not opened"},
        {"field not closed", true, true,
         [](FbxFieldFile& f) {
             f.BeginWriteField("A");
             // A field may hold another only through BeginWriteBlock; begun directly after "A",
             // the second one counts as following a field still open.
             f.BeginWriteField("B");
         },
         1, "Begin Field error: last field not closed"},
        {"null text", true, true,
         [](FbxFieldFile& f) {
             f.BeginWriteField("A");
             f.WriteStringValue(nullptr);
         },
         3, "Write field error : NULL value"},
        {"null raw data, binary", true, true,
         [](FbxFieldFile& f) {
             f.BeginWriteField("A");
             f.WriteRawValue(nullptr, 4);
         },
         3, "Write field error : NULL value"},
        {"null raw data, text", false, true,
         [](FbxFieldFile& f) {
             f.BeginWriteField("A");
             f.WriteRawValue(nullptr, 4);
         },
         3, "Write field error : NULL value"},
        {"raw data too large for text", false, true,
         [](FbxFieldFile& f) {
             std::string big(2689, 'x');
             f.BeginWriteField("A");
             f.WriteRawValue(big.data(), int64_t(big.size()));
         },
         1, "Raw data size too large for current file mode"},
        {"raw data too large for text before version 7", false, false,
         [](FbxFieldFile& f) {
             // Without version 7 mode, 763 bytes are already too many for a text file.
             std::string big(763, 'x');
             f.BeginWriteField("A");
             f.WriteRawValue(big.data(), int64_t(big.size()));
         },
         1, "Raw data size too large for current file mode"},
        {"array outside a field", true, true, [&](FbxFieldFile& f) { f.WriteIntArrayValue(4, ints); }, 3,
         "Write field error : Field not opened"},
        {"negative count", true, true,
         [&](FbxFieldFile& f) {
             f.BeginWriteField("A");
             // The pointer is good here, so only the count can be the cause.
             f.WriteIntArrayValue(-1, ints);
         },
         3, "Write Array Count : negative count"},
        {"null array", false, true,
         [&](FbxFieldFile& f) {
             f.BeginWriteField("A");
             f.WriteIntArrayValue(4, nullptr);
         },
         3, "Write Field Error : NULL pointer received"},
        {"array before version 7", true, false,
         [&](FbxFieldFile& f) {
             f.BeginWriteField("A");
             // The file is created as version 7400 in this row too, so it is the mode set by
             // SetVersion7Mode that decides whether arrays are allowed.
             f.WriteIntArrayValue(4, ints);
         },
         3, "Write field error : Arrays are not supported in FBX files versions prior to 7.0"},
        {"no components", true, true,
         [&](FbxFieldFile& f) {
             f.BeginWriteField("A");
             // The last argument is the number of components in each entry; the count and the
             // pointer are both good.
             f.WriteIntArrayValue(4, ints, 0);
         },
         3, "Write Array Error : Size must be at least one"},
        // The product is taken in 64 bits: in 32 it would wrap to a small count.
        {"too many entries", true, true,
         [&](FbxFieldFile& f) {
             f.BeginWriteField("A");
             // The product is about 2.3 * 10^18, though each factor fits 32 bits. Only four ints
             // lie behind the pointer, so the refusal must come before any data is read.
             f.WriteIntArrayValue(INT32_MAX, ints, 0x40000002);
         },
         3, "Write Array Error : Attempt to write too many entries in the array"},
        {"array beyond 32-bit records", true, true,
         [&](FbxFieldFile& f) {
             f.BeginWriteField("A");
             // The count fits an int32_t, but 600000000 entries of 8 bytes make 4800000000 bytes,
             // more than the 4294967295 that a narrow record's 32-bit numbers can express. As
             // above, the pointer leads to far less data and must not be followed.
             f.WriteInt64ArrayValue(600000000, reinterpret_cast<const int64_t*>(ints));
         },
         3, "Write field error : Value does not fit the record"},
        {"name of 256 bytes", true, true, [&](FbxFieldFile& f) { f.BeginWriteField(longName.c_str()); }, 3,
         "Write field error : Field name too long"},
        {"name of 256 bytes, text", false, true,
         [&](FbxFieldFile& f) { f.BeginWriteField(longName.c_str()); }, 3,
         "Write field error : Field name too long"},
        {"blocks 200 deep", true, true,
         [](FbxFieldFile& f) {
             // The limit is met somewhere before the loop ends. The calls after it do nothing, so
             // the message is still that of the first refusal.
             for (int depth = 0; depth < 200; ++depth) {
                 f.BeginWriteField("Level");
                 f.BeginWriteBlock();
             }
         },
         3, "Write field error : Blocks nest too deep"},
        {"block left that was never entered", true, true, [](FbxFieldFile& f) { f.EndWriteBlock(); }, 3,
         "Write field error : No block open"},
        // What the text form cannot carry: refused, where it once corrupted the file.
        {"comment inside a text field", false, true,
         [](FbxFieldFile& f) {
             f.BeginWriteField("A");
             // A comment would be fine between fields; the open "A" is what makes it an error.
             f.WriteComment("c");
         },
         3, "Write field error : Comment inside a field"},
        {"quote inside a text name", false, true, [](FbxFieldFile& f) { f.BeginWriteField("a\"b"); }, 3,
         "Write field error : Field name cannot be written in a text file"},
        {"brace in a text name", false, true, [](FbxFieldFile& f) { f.BeginWriteField("a{"); }, 3,
         "Write field error : Field name cannot be written in a text file"},
        {"line break in a quoted text name", false, true,
         [](FbxFieldFile& f) { f.BeginWriteField("\"a\nb\""); }, 3,
         "Write field error : Field name cannot be written in a text file"},
        {"empty name", true, true, [](FbxFieldFile& f) { f.BeginWriteField(""); }, 3,
         "Write field error : Field name empty"},
        {"quotes alone, text", false, true, [](FbxFieldFile& f) { f.BeginWriteField("\"\""); }, 3,
         "Write field error : Field name empty"},
        {"second text array", false, true,
         [&](FbxFieldFile& f) {
             f.BeginWriteField("A");
             f.WriteIntArrayValue(1, ints);
             // The first array is accepted; the error is for the second one in the same field.
             f.WriteIntArrayValue(1, ints);
         },
         3, "Write field error : A text field holds one array and no block besides"},
        {"block after a text array", false, true,
         [&](FbxFieldFile& f) {
             f.BeginWriteField("A");
             f.WriteIntArrayValue(1, ints);
             f.BeginWriteBlock();
         },
         3, "Write field error : A text field holds one array and no block besides"},
    };
    for (const Misuse& c : cases) {
        SCOPED_TRACE(c.name);
        FbxErrorState status;
        FbxFieldFile f(FbxRecordWidth::eNarrow, status);
        f.SetVersion7Mode(c.version7);
        // The row's index, taken from its address, gives each case a file of its own, such as
        // misuse_0.fbx for the first.
        const std::string path = ScratchPath(std::string("misuse_") + std::to_string(&c - cases) + ".fbx");
        ASSERT_TRUE(f.CreateFileFromName(path.c_str(), Writer::FbxWriter, 7400, c.binary, false, nullptr));
        c.write(f);
        EXPECT_EQ(c.code, status.Code());
        EXPECT_STREQ(c.message, status.MessageText());
        // The first error stays; later writes do nothing.
        f.EndWriteField();
        // Correct in itself, so any change of message here would mean that the writer had gone on
        // after the error.
        f.WriteIntField("Later", 1);
        EXPECT_STREQ(c.message, status.MessageText());
        EXPECT_FALSE(f.Close());
    }
}

// The size of a file whose writing stopped after the field "A" began, with what the
// step wrote before it stopped. Text files count from "A" on: the header before it
// writes the clock's numbers in as many digits as they need, so two files made a
// moment apart can differ there.
size_t StoppedSize(bool binary, const std::function<void(FbxFieldFile&)>& step) {
    // With no real limit on the stream, only the step's misuse can stop the writing.
    BudgetStream stream(UINT64_MAX);
    FbxErrorState status;
    FbxFieldFile f(FbxRecordWidth::eNarrow, status);
    f.SetVersion7Mode(true);
    EXPECT_TRUE(f.CreateFileOnStream(&stream, nullptr, Writer::FbxWriter, 7400, binary, false, nullptr));
    f.BeginWriteField("A");
    // The step starts with "A" open and must cause an error, or the check after it fails.
    step(f);
    EXPECT_TRUE(status.IsError());
    // The size is taken only after the close, because buffered bytes may not have reached the
    // stream before it.
    EXPECT_FALSE(f.Close());
    if (binary) return stream.bytes.size();
    const std::string text(stream.bytes.begin(), stream.bytes.end());
    // Searching from the end, and with the line feed in front, finds the field itself and not a
    // match inside the header. The size returned counts that line feed too.
    const size_t field = text.rfind("\nA:");
    EXPECT_NE(field, std::string::npos);
    return text.size() - field;
}

TEST(WriteFailures, RefusedValuesWriteNothing) {
    const int32_t ints[2] = {1, 2};
    const std::string longName(300, 'n');
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        // A null text has always written nothing: the others must match it.
        const size_t nothing = StoppedSize(binary, [](FbxFieldFile& f) { f.WriteStringValue(nullptr); });
        EXPECT_EQ(nothing, StoppedSize(binary, [](FbxFieldFile& f) { f.WriteRawValue(nullptr, 16); }));
        // The pointer and the count are good and only the components are 0, so neither the array's
        // type nor its count may have been written before the refusal.
        EXPECT_EQ(nothing, StoppedSize(binary, [&](FbxFieldFile& f) { f.WriteIntArrayValue(2, ints, 0); }));
        // Ending the field is one line feed in text.
        EXPECT_EQ(nothing + (binary ? 0 : 1), StoppedSize(binary, [&](FbxFieldFile& f) {
                      // "A" has to be ended first, or the error would be the open field and not
                      // the long name. In binary, ending it does not make the file longer.
                      f.EndWriteField();
                      f.BeginWriteField(longName.c_str());
                  }));
    }
    // A value outside a field is written, as it always was, and stops what follows.
    const size_t nothing = StoppedSize(true, [](FbxFieldFile& f) { f.WriteStringValue(nullptr); });
    // The five bytes are the type code of one byte and the int32_t of four; ending "A" adds none
    // of them.
    EXPECT_EQ(nothing + 5, StoppedSize(true, [](FbxFieldFile& f) {
                  f.EndWriteField();
                  f.WriteIntValue(1);
              }));
}

TEST(WriteFailures, ANewFieldAfterAnOpenOneIsTheLastThingWritten) {
    // "B" is begun while "A" is open, which is the error. The value and the end after it must add
    // nothing.
    const size_t one = StoppedSize(true, [](FbxFieldFile& f) {
        f.BeginWriteField("B");
        f.WriteIntValue(1);
        f.EndWriteField();
    });
    const size_t two = StoppedSize(true, [](FbxFieldFile& f) {
        // Differs from the first step in a name one byte longer and in leaving out the end, so the
        // sizes may differ by one byte only.
        f.BeginWriteField("BB");
        f.WriteIntValue(1);
    });
    // What the file holds when nothing follows the name of "A"; the two sizes are measured against
    // it.
    const size_t base = StoppedSize(true, [](FbxFieldFile& f) { f.WriteStringValue(nullptr); });
    // The header and name of the new field, and nothing after it.
    EXPECT_EQ(base + 13 + 1, one);
    // A narrow record's header is three 32-bit numbers and one byte for the name's length, 13 in
    // all, so "BB" adds 15 bytes. Had its value been written as well, it would be 20.
    EXPECT_EQ(base + 13 + 2, two);
}

}  // namespace
}  // namespace vuvuvu
