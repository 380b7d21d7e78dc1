/*
 * Builds log messages as sets of keyed texts, turns them into readable lines and hands them to
 * receivers. A message is made by Create, filled by SetText, which stores each value as base64,
 * and read back by GetText, on which FormatText relies to fill placeholders in a raw or localized
 * template. An emitter passes a message to its receivers in turn, and Emit also destroys it
 * afterwards. Separately, one process-wide map ties message class names to category labels.
 */
#include "vuvuvu/base/logs/FbxLogMessage.h"

#include <cstring>
#include <memory>
#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/text/FbxBase64.h"
#include "vuvuvu/base/text/FbxLocalizationTable.h"

namespace vuvuvu {

// Keys into a message's texts. The constructor sets the first one, so a later SetText with it is
// refused.
const char* const kFbxMessageClassKey = "FbxMessageClass";
const char* const kFbxLogMsgRawMessageKey = "FbxLogMsgRawMessage";
const char* const kFbxLogMsgIdKey = "FbxLogMsgID";
const char* const kFbxLogMsgMessageCodeKey = "FbxLogMsgMessageCode";

namespace {

// A message its holder has not let go of is destroyed as the scope ends.
struct MessageDestroyer {
    void operator()(FbxMessage* message) const { message->Destroy(); }
};

using CategoryMap = FbxRedBlackMap<FbxCharString, FbxCharString>;

// Built on first use, so a registration made during static initialization elsewhere finds the map
// ready.
CategoryMap& Categories() {
    static CategoryMap categories;
    return categories;
}

struct ClassCategory {
    const char* className;
    const char* category;
};
constexpr ClassCategory kLogMessageClasses[] = {
    {"FbxLogMsg", "LOG"},
    {"FbxLogMsg:Debug", "DEBUG"},
    {"FbxLogMsg:Info", "INFO"},
    {"FbxLogMsg:Warning", "WARNING"},
    {"FbxLogMsg:Fatal", "FATAL"},
    {"FbxLogMsg:Error", "ERROR"},
    {"FbxLogMsg:Progress", "PROGRESS"},
    {"FbxLogMsg:BeginOp", "BEGIN-OP"},
    {"FbxLogMsg:EndOp", "END-OP"},
    {"FbxLogMsg:Journal", "JOURNAL"},
};

// Copies into the destination while room is left.
class BoundedWriter {
public:
    BoundedWriter(char* destination, int32_t size) : mOut(destination), mRoom(size) {}
    bool HasRoom() const { return mRoom > 0; }
    void Put(const char* text, size_t length) {
        // mRoom never drops below zero, as n is at most mRoom, so the cast is sound. With room 5
        // and length 8, five bytes go out and room becomes 0.
        size_t n = length < static_cast<size_t>(mRoom) ? length : static_cast<size_t>(mRoom);
        std::memcpy(mOut, text, n);
        mOut += n;
        mRoom -= static_cast<int32_t>(n);
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Put(char ch) { Put(&ch, 1); }
    // A NUL after the text, or in place of its last byte when it filled everything.
    bool Terminate() {
        if (mRoom > 0) {
            *mOut = '\0';
            return true;
        }
        // Room can only reach zero after a byte was written, provided the size was positive at the
        // start, so mOut[-1] lies inside the buffer. With size 4, "ABC" fits and gives true, while
        // "ABCD" becomes "ABC" and gives false.
        mOut[-1] = '\0';
        return false;
    }

private:
    char* mOut;
    int32_t mRoom;
};

}  // namespace

FbxMessage::FbxMessage(const char* className) {
    SetText(kFbxMessageClassKey, className ? className : "");
}

FbxMessage::~FbxMessage() = default;

FbxMessage* FbxMessage::Create(const char* className) {
    FbxOwnedBlock<void> memory(FbxAllocMemory(sizeof(FbxMessage)));
    // The constructor allocates for its first text and may throw; the block still owns the memory
    // then and frees it.
    auto* message = new (memory.get()) FbxMessage(className);
    (void)memory.release();  // Destroy frees it
    return message;
}

// Pairs with Create, which places the object in raw memory: the destructor runs by hand, then the
// block is freed. Not for a message on the stack or from plain new.
void FbxMessage::Destroy() {
    this->~FbxMessage();
    FbxFreeMemory(this);
}

// The first value for a key stays: a second SetText with that key returns false and changes
// nothing.
bool FbxMessage::SetText(const char* key, const char* value) {
    if (!key || !value || mTexts.Find(key)) return false;
    FbxCharString encoded;
    // The terminating NUL is encoded too, so an empty value still has one byte to encode.
    if (Base64EncodeToString(value, static_cast<int64_t>(std::strlen(value)) + 1, encoded) <= 0) return false;
    mTexts.Insert(key, encoded);
    return true;
}

bool FbxMessage::GetText(const char* key, FbxCharString& value) const {
    if (!key) return false;
    auto* node = mTexts.Find(key);
    if (!node) return false;
    const int64_t length = static_cast<int64_t>(node->value.Length());
    // Base64 decodes to fewer bytes than it has characters, so length + 1 leaves room for the NUL.
    // "LOG" with its NUL is 4 bytes, stored as 8 characters and decoded into a buffer of 9.
    FbxOwnedBlock<char> decoded(static_cast<char*>(FbxAllocBytes(static_cast<uint64_t>(length) + 1)));
    int64_t bytes = Base64Decode(node->value.Text(), length, decoded.get(), length + 1);
    // A text that fails to decode reads as empty, and the call still returns true because the key
    // exists.
    if (bytes < 0) bytes = 0;
    decoded.get()[bytes < length ? bytes : length] = '\0';
    value.AssignText(decoded.get());
    return true;
}

FbxLogMsg* FbxLogMsg::Create(const char* className) {
    FbxOwnedBlock<void> memory(FbxAllocMemory(sizeof(FbxLogMsg)));
    auto* message = new (memory.get()) FbxLogMsg(className);
    (void)memory.release();  // Destroy frees it
    return message;
}

FbxLogMsg* FbxLogMsg::CreateError(const char* rawText, const char* id) {
    std::unique_ptr<FbxLogMsg, MessageDestroyer> message(Create("FbxLogMsg:Error"));
    // A null raw text or id is refused by SetText and its key stays absent; without a raw text,
    // FormatText returns false.
    message->SetText(kFbxLogMsgRawMessageKey, rawText);
    message->SetText(kFbxLogMsgIdKey, id);
    return message.release();
}

bool FbxLogMsg::FormatText(char* destination, int32_t size, const FbxLocalizedStrings* strings) const {
    FbxCharString raw;
    if (!destination || size <= 0 || !GetText(kFbxLogMsgRawMessageKey, raw) || raw.IsEmpty()) return false;
    FbxCharString templateText = raw;
    if (strings) {
        FbxCharString id;
        // The id takes precedence, then the raw text itself serves as a key; when the table has
        // neither, the raw text stays the template.
        if (GetText(kFbxLogMsgIdKey, id) && FbxLocalizationTable::Contains(strings, id.Text())) {
            templateText = FbxLocalizationTable::Lookup(strings, id.Text(), nullptr);
        } else if (FbxLocalizationTable::Contains(strings, raw.Text())) {
            templateText = FbxLocalizationTable::Lookup(strings, raw.Text(), nullptr);
        }
    }

    BoundedWriter out(destination, size);
    const char* text = templateText.Text();
    // Given a text "file" holding "a.fbx", the template "Cannot open {file}" gives "Cannot open
    // a.fbx". Inserted values are not scanned again for placeholders.
    while (*text && out.HasRoom()) {
        if (text[0] == '\\' && text[1] == '{') {
            out.Put('{');
            text += 2;
            continue;
        }
        const char* close = text[0] == '{' ? std::strchr(text + 1, '}') : nullptr;
        // A brace that is never closed is copied like any other character.
        if (!close) {
            out.Put(*text++);
            continue;
        }
        // For "{file}" close - text is 5, so the key takes 4 bytes and the whole placeholder 6.
        FbxCharString key = FbxCharString::FromBuffer(text + 1, static_cast<int32_t>(close - text - 1));
        FbxCharString value;
        if (GetText(key.Text(), value)) {
            // The value may itself be a key in the table; if not, it is its own fallback.
            out.Put(strings ? FbxLocalizationTable::Lookup(strings, value.Text(), value.Text())
                            : value.Text());
        } else {
            // An unknown key leaves its placeholder in the output, braces included.
            out.Put(text, static_cast<size_t>(close - text + 1));
        }
        text = close + 1;
    }
    return out.Terminate();
}

FbxCharString FbxLogMsg::CategoryName() const {
    FbxCharString className;
    if (GetText("FbxLogMsg", className)) {
        if (auto* node = Categories().Find(className.Text())) return node->value;
    }
    return "LOG";
}

void RegisterMessageClassName(const char* className, const char* category) {
    if (!className) return;
    auto inserted = Categories().Insert(className, FbxCharString(category ? category : ""));
    // Insert leaves an existing entry alone, so registering a class again replaces its category
    // here. A null category is kept as an empty one.
    if (!inserted.inserted) inserted.node->value = category ? category : "";
}

void UnregisterMessageClassName(const char* className) {
    if (className) Categories().Remove(className);
}

void RegisterLogMessageClassNames() {
    for (const ClassCategory& entry : kLogMessageClasses)
        RegisterMessageClassName(entry.className, entry.category);
}

void UnregisterLogMessageClassNames() {
    for (const ClassCategory& entry : kLogMessageClasses) UnregisterMessageClassName(entry.className);
}

FbxMessageReceiver::~FbxMessageReceiver() = default;

FbxMessageEmitter::~FbxMessageEmitter() = default;

void FbxMessageEmitter::AddReceiver(FbxMessageReceiver* receiver) {
    mReceivers.Append(receiver);
}

// Takes off the first match only: a receiver added twice stays registered once.
void FbxMessageEmitter::RemoveReceiver(FbxMessageReceiver* receiver) {
    for (int32_t i = 0; i < mReceivers.Count(); ++i) {
        if (mReceivers[i] == receiver) {
            mReceivers.RemoveAt(i);
            return;
        }
    }
}

int32_t FbxMessageEmitter::ReceiverCount() const {
    return mReceivers.Count();
}

FbxMessageReceiver* FbxMessageEmitter::ReceiverAt(int32_t index) const {
    return index >= 0 && index < mReceivers.Count() ? mReceivers[index] : nullptr;
}

// Takes ownership, so the caller must not use the message afterwards and no receiver may destroy
// it or keep the pointer.
void FbxMessageEmitter::Emit(FbxMessage* message) {
    // Destroyed whatever a receiver throws: the message is the emitter's from here.
    const std::unique_ptr<FbxMessage, MessageDestroyer> owned(message);
    Broadcast(message);
}

// Leaves the message with the caller, unlike Emit. Null entries, which AddReceiver accepts, are
// skipped.
void FbxMessageEmitter::Broadcast(FbxMessage* message) {
    for (int32_t i = 0; i < mReceivers.Count(); ++i) {
        if (mReceivers[i]) mReceivers[i]->Receive(message);
    }
}

}  // namespace vuvuvu
