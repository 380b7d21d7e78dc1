/*
 * Checks messages as keyed text stores, the filling of templates into fixed-size buffers, category
 * names found through a registry, and broadcasting by an emitter. Messages come from Create or
 * CreateError and end with Destroy, called directly, through MessageDeleter or by Emit. Format
 * carries a template and its texts through FormatText and guards the end of the buffer, so the
 * case table states just the text and whether it was complete. The category test registers class
 * names outside any message and has to unregister them again, or they would outlast the test.
 */
#include "vuvuvu/base/logs/FbxLogMessage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/text/FbxLocalizationTable.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

// Lets unique_ptr end a message with Destroy instead of delete, also when an ASSERT returns early.
// unique_ptr does not call its deleter for null, so no check is needed here.
struct MessageDeleter {
    void operator()(FbxMessage* message) const { message->Destroy(); }
};

TEST(FbxLogMessage, TextsKeepTheirFirstValueAndEveryByte) {
    FbxMessage* message = FbxMessage::Create();
    FbxCharString value;
    ASSERT_TRUE(message->GetText("FbxMessageClass", value));
    EXPECT_STREQ(value.Text(), "FbxMessage");
    EXPECT_TRUE(message->SetText("FbxLogMsgID", "first"));
    // A key is written once: the second call returns false and "first" stays.
    EXPECT_FALSE(message->SetText("FbxLogMsgID", "second"));
    ASSERT_TRUE(message->GetText("FbxLogMsgID", value));
    EXPECT_STREQ(value.Text(), "first");
    // The first two bytes are valid UTF-8 and the next two are not, so a store that validated or
    // converted text would alter them. The space after \x80 ends the hex escape; without it the
    // "e" of "end" would be read as another hex digit.
    const char high[] = "\xc3\xa9\xff\x80 end";
    EXPECT_TRUE(message->SetText("high", high));
    ASSERT_TRUE(message->GetText("high", value));
    EXPECT_STREQ(value.Text(), high);
    // An empty value still counts as present: GetText returns true for it and false for a key that
    // was not set.
    EXPECT_TRUE(message->SetText("empty", ""));
    ASSERT_TRUE(message->GetText("empty", value));
    EXPECT_STREQ(value.Text(), "");
    EXPECT_FALSE(message->GetText("absent", value));
    EXPECT_FALSE(message->SetText(nullptr, "x"));
    message->Destroy();
}

struct Text {
    const char* key;
    const char* value;
};

// Formats the template with the texts into a destination of the given size.
std::pair<std::string, bool> Format(const char* templateText, std::vector<Text> texts, int32_t size,
                                    const FbxLocalizedStrings* strings = nullptr) {
    std::unique_ptr<FbxLogMsg, MessageDeleter> message(FbxLogMsg::Create());
    // The template is itself a text of the message, kept under this key, where FormatText finds
    // it.
    message->SetText("FbxLogMsgRawMessage", templateText);
    for (const Text& text : texts) message->SetText(text.key, text.value);
    // The '#' at index size is a guard: with size 4, FormatText may write indexes 0 to 3, and a
    // terminator placed at index 4 would show.
    std::vector<char> destination(static_cast<size_t>(size) + 4, '#');
    bool complete = message->FormatText(destination.data(), size, strings);
    EXPECT_EQ(destination[static_cast<size_t>(size)], '#') << "wrote past the destination";
    return {std::string(destination.data()), complete};
}

TEST(FbxLogMessage, FormatTextFillsPlaceholders) {
    struct Case {
        const char* templateText;
        std::vector<Text> texts;
        int32_t size;
        const char* expected;
        bool complete;
    };
    // The size includes the terminator: in 4 bytes "012" is complete, while "0123" is cut to "012"
    // and reported incomplete. A backslash before a brace is dropped and keeps the placeholder
    // literal, but stays in front of other characters. A placeholder without a text is copied as
    // written, and can be cut in the middle: "ab{no" fills 6 bytes.
    const Case cases[] = {
        {"{object} of {scene}", {{"object", "Cube"}, {"scene", "Main"}}, 64, "Cube of Main", true},
        {"a\\{b}", {{"b", "B"}}, 64, "a{b}", true},
        {"{missing}", {}, 64, "{missing}", true},
        {"open { brace", {}, 64, "open { brace", true},
        {"back\\slash {x}", {{"x", "X"}}, 64, "back\\slash X", true},
        {"{}", {{"", "empty key"}}, 64, "empty key", true},
        {"0123456789", {}, 4, "012", false},
        {"012", {}, 4, "012", true},
        {"0123", {}, 4, "012", false},
        {"ab{long}", {{"long", "0123456789"}}, 6, "ab012", false},
        {"ab{nothere}", {}, 6, "ab{no", false},
        {"x", {}, 1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateText);
        auto [text, complete] = Format(c.templateText, c.texts, c.size);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(complete, c.complete);
    }

    // Without a template FormatText fails before touching the buffer, so "keep" survives. An empty
    // template fails in the same way as a missing one.
    std::unique_ptr<FbxLogMsg, MessageDeleter> noRaw(FbxLogMsg::Create());
    char buffer[8] = "keep";
    EXPECT_FALSE(noRaw->FormatText(buffer, sizeof buffer, nullptr));
    EXPECT_STREQ(buffer, "keep");
    noRaw->SetText("FbxLogMsgRawMessage", "");
    EXPECT_FALSE(noRaw->FormatText(buffer, sizeof buffer, nullptr));
    std::unique_ptr<FbxLogMsg, MessageDeleter> message(FbxLogMsg::CreateError("text", "id"));
    EXPECT_FALSE(message->FormatText(buffer, 0, nullptr));
    EXPECT_FALSE(message->FormatText(nullptr, 8, nullptr));
}

TEST(FbxLogMessage, FormatTextTranslatesTemplateAndValues) {
    testing_support::TempFolder folder;
    // The unit ids are the lookup keys: one is a message id, one a raw template and one a
    // placeholder value. The source texts s, r and c turn up in no expected result.
    folder.Write("M-en.xlf",
                 "<xliff><file source-language=\"en\"><body>"
                 "<trans-unit id=\"msg.id\"><source>s</source><target>Translated {what}</target></trans-unit>"
                 "<trans-unit id=\"Raw {what}\"><source>r</source><target>By raw {what}</target></trans-unit>"
                 "<trans-unit id=\"cube\"><source>c</source><target>Wuerfel</target></trans-unit>"
                 "</body></file></xliff>");
    FbxLocalizationTable table;
    table.SetFolder(folder.Path().c_str());
    table.SetFilePrefix("M");
    const FbxLocalizedStrings* strings = table.GetStringMap();
    ASSERT_NE(strings, nullptr);
    struct Case {
        const char* id;
        const char* raw;
        const char* what;
        const char* expected;
    };
    // The message id is looked up first, then the raw template, and failing both the raw template
    // is used as it is. Values are looked up separately: "cube" becomes "Wuerfel" in the third
    // case although its template has no translation, and "sphere" stays.
    const Case cases[] = {
        {"msg.id", "Raw {what}", "cube", "Translated Wuerfel"},
        {"unknown.id", "Raw {what}", "sphere", "By raw sphere"},
        {"unknown.id", "Plain {what}", "cube", "Plain Wuerfel"},
    };
    for (const Case& c : cases) {
        // CreateError takes the text before the id, the reverse of the order in Case.
        std::unique_ptr<FbxLogMsg, MessageDeleter> message(FbxLogMsg::CreateError(c.raw, c.id));
        message->SetText("what", c.what);
        char buffer[64];
        EXPECT_TRUE(message->FormatText(buffer, sizeof buffer, strings));
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(FbxLogMessage, CategoriesComeFromTheRegistry) {
    RegisterLogMessageClassNames();
    std::unique_ptr<FbxLogMsg, MessageDeleter> message(FbxLogMsg::CreateError("t", "i"));
    FbxCharString className;
    ASSERT_TRUE(message->GetText("FbxMessageClass", className));
    EXPECT_STREQ(className.Text(), "FbxLogMsg:Error");
    EXPECT_STREQ(message->CategoryName().Text(), "LOG");  // no text under "FbxLogMsg"
    // The category follows the text under "FbxLogMsg", not the class name stored under
    // "FbxMessageClass".
    message->SetText("FbxLogMsg", "FbxLogMsg:EndOp");
    EXPECT_STREQ(message->CategoryName().Text(), "END-OP");
    // Registering a name again replaces its category, and the existing message shows it because
    // the lookup happens on each CategoryName call.
    RegisterMessageClassName("FbxLogMsg:EndOp", "FINISHED");
    EXPECT_STREQ(message->CategoryName().Text(), "FINISHED");
    UnregisterLogMessageClassNames();
    EXPECT_STREQ(message->CategoryName().Text(), "LOG");
}

// Writes to a log shared with the other receivers, so the order of calls across them can be
// compared. The log is held by reference and must outlive the receiver.
class RecordingReceiver : public FbxMessageReceiver {
public:
    RecordingReceiver(std::vector<std::string>& log, const char* name) : mLog(log), mName(name) {}
    void Receive(FbxMessage* message) override {
        FbxCharString text;
        if (message) message->GetText("FbxLogMsgRawMessage", text);
        mLog.push_back(mName + ":" + text.Text());
    }

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

TEST(FbxLogMessage, EmitterBroadcastsInOrderAndDestroysTheMessage) {
    std::vector<std::string> log;
    RecordingReceiver a(log, "a"), b(log, "b"), c(log, "c");
    FbxMessageEmitter emitter;
    emitter.AddReceiver(&a);
    emitter.AddReceiver(&b);
    emitter.AddReceiver(&c);
    // The list is now a, b, c, b. Removing b once takes out the first of the two, leaving a, c, b.
    emitter.AddReceiver(&b);
    emitter.RemoveReceiver(&b);
    ASSERT_EQ(emitter.ReceiverCount(), 3);
    EXPECT_EQ(emitter.ReceiverAt(0), &a);
    EXPECT_EQ(emitter.ReceiverAt(1), &c);
    EXPECT_EQ(emitter.ReceiverAt(2), &b);
    EXPECT_EQ(emitter.ReceiverAt(3), nullptr);
    EXPECT_EQ(emitter.ReceiverAt(-1), nullptr);
    emitter.Emit(FbxLogMsg::CreateError("hello", "id"));  // freed by Emit; ASan reports a leak otherwise
    // A null message is still delivered to each receiver, which records it as an empty text.
    emitter.Emit(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:hello", "c:hello", "b:hello", "a:", "c:", "b:"}));
}

}  // namespace
}  // namespace vuvuvu
