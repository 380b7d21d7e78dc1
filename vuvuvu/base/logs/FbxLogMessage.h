#pragma once
// Messages: small heap objects carrying named texts, handed by objects to their
// manager's emitter, which passes them to its receivers and destroys them. A log
// message adds a category and a formatter with "{key}" placeholders.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"

namespace vuvuvu {

class FbxLocalizedStrings;

extern const char* const kFbxMessageClassKey;       // "FbxMessageClass"
extern const char* const kFbxLogMsgRawMessageKey;   // "FbxLogMsgRawMessage"
extern const char* const kFbxLogMsgIdKey;           // "FbxLogMsgID"
extern const char* const kFbxLogMsgMessageCodeKey;  // "FbxLogMsgMessageCode"

class FbxMessage {
public:
    // Messages live in memory from the library's handlers; Destroy gives it back.
    static FbxMessage* Create(const char* className = "FbxMessage");
    virtual void Destroy();
    virtual ~FbxMessage();
    virtual const char* ClassName() const { return "FbxMessage"; }

    FbxMessage(const FbxMessage&) = delete;
    FbxMessage& operator=(const FbxMessage&) = delete;

    // Stores the value under the key unless the key already has one; false then, or
    // for a null key or value. Values are kept in Base64 form, their NUL included.
    bool SetText(const char* key, const char* value);
    // False when the key is absent.
    bool GetText(const char* key, FbxCharString& value) const;

protected:
    explicit FbxMessage(const char* className);

private:
    FbxRedBlackMap<FbxCharString, FbxCharString> mTexts;
};

class FbxLogMsg : public FbxMessage {
public:
    static FbxLogMsg* Create(const char* className = "FbxLogMsg");
    // A message of class "FbxLogMsg:Error" with the raw text and the id. Throws
    // std::bad_alloc, having made nothing, when memory runs out.
    static FbxLogMsg* CreateError(const char* rawText, const char* id);

    const char* ClassName() const override { return "FbxLogMsg"; }
    // Fills the destination with the raw text (or its translation) with every "{key}"
    // replaced by the message's text under the key; "\{" gives "{". Never writes more
    // than size bytes and always terminates; true when the whole text fitted.
    virtual bool FormatText(char* destination, int32_t size, const FbxLocalizedStrings* strings) const;
    // The category registered for the class named by the message's text under
    // "FbxLogMsg"; "LOG" when there is none.
    virtual FbxCharString CategoryName() const;

protected:
    explicit FbxLogMsg(const char* className) : FbxMessage(className) {}
};

// The process-wide map from message class name to category.
void RegisterMessageClassName(const char* className, const char* category);
void UnregisterMessageClassName(const char* className);
// Enters and removes the ten log-message classes ("FbxLogMsg" "LOG" ... "FbxLogMsg:Journal" "JOURNAL").
void RegisterLogMessageClassNames();
void UnregisterLogMessageClassNames();

class FbxMessageReceiver {
public:
    virtual ~FbxMessageReceiver();
    virtual void Receive(FbxMessage* message) = 0;
};

class FbxMessageEmitter {
public:
    FbxMessageEmitter() = default;
    virtual ~FbxMessageEmitter();
    FbxMessageEmitter(const FbxMessageEmitter&) = delete;
    FbxMessageEmitter& operator=(const FbxMessageEmitter&) = delete;

    // Receivers are borrowed.
    virtual void AddReceiver(FbxMessageReceiver* receiver);
    // Removes the first occurrence, keeping the order of the rest.
    virtual void RemoveReceiver(FbxMessageReceiver* receiver);
    virtual int32_t ReceiverCount() const;
    // Null for an index outside the list.
    virtual FbxMessageReceiver* ReceiverAt(int32_t index) const;
    // Broadcasts, then destroys the message, also when a receiver throws (which then
    // goes on to the caller).
    virtual void Emit(FbxMessage* message);
    virtual void Broadcast(FbxMessage* message);

private:
    FbxDynArray<FbxMessageReceiver*> mReceivers;
};

}  // namespace vuvuvu
