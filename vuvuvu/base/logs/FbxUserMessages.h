#pragma once
// Notifications meant for the person who runs an import: entries found by a
// numeric id, each with a level, a title, a text and a list of distinct detail
// lines. The object manager holds at most one store and hands its slot to
// FbxUserMessages::Destroy when it goes.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/containers/FbxSortedPointerMap.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxUserMessageEntry {
public:
    FbxUserMessageEntry(int32_t level, const char* title, const char* text);
    FbxUserMessageEntry(const FbxUserMessageEntry&) = delete;
    FbxUserMessageEntry& operator=(const FbxUserMessageEntry&) = delete;

    // True until the first detail is added to the entry, whatever that detail was.
    bool IsFresh() const { return mFresh; }
    int32_t Level() const { return mLevel; }
    const FbxCharString& Title() const { return mTitle; }
    const FbxCharString& Text() const { return mText; }

    int32_t DetailCount() const { return mDetails.Count(); }
    // Null for an index outside the list.
    const FbxCharString* DetailAt(int32_t index) const;
    const FbxOwningArray<FbxCharString>& DetailList() const { return mDetails; }

private:
    friend class FbxUserMessages;

    // The new line's index, or -1 for an empty text or one the entry already has.
    int32_t AddDetailLine(FbxCharString&& text);

    bool mFresh = true;
    int32_t mLevel;
    FbxCharString mTitle;
    FbxCharString mText;
    FbxOwningArray<FbxCharString> mDetails;
};

// One AddDetail call: the entry it went to and the index of the line it added,
// -1 when the text was empty or repeated.
struct FbxUserMessageReference {
    FbxUserMessageEntry* entry;
    int32_t detailIndex;
};

class FbxUserMessages {
public:
    FbxUserMessages() = default;
    FbxUserMessages(const FbxUserMessages&) = delete;
    FbxUserMessages& operator=(const FbxUserMessages&) = delete;
    virtual ~FbxUserMessages();

    // Creates a fresh entry without details unless the id has one already, which
    // then keeps its title, text and level. Returns the id.
    int32_t AddEntry(int32_t id, const char* title, const char* text, int32_t level);
    // Adds the text to the id's entry as a new line unless it is empty or already
    // there, and records the call either way; returns the record's position. -1,
    // with nothing recorded, for a negative id or one without an entry.
    int32_t AddDetail(int32_t id, FbxCharString detail);

    // Null when the id has no entry.
    FbxUserMessageEntry* FindEntry(int32_t id) const;
    // Entries in the order of creation; null for an index outside the list.
    int32_t EntryCount() const { return mEntries.Count(); }
    FbxUserMessageEntry* EntryAt(int32_t index) const;
    // The AddDetail records in call order; null for an index outside the list.
    int32_t ReferenceCount() const { return mReferences.Count(); }
    const FbxUserMessageReference* ReferenceAt(int32_t index) const;

    // Frees every record and entry and empties the index, once; the store is
    // inactive afterwards.
    void Shutdown();
    bool IsActive() const { return mActive; }

    // Shuts down and frees the store a manager holds, if any, and empties the slot.
    static void Destroy(FbxOwned<FbxUserMessages>& store);

private:
    void FreeEntries();

    FbxSortedPointerMap mIndex;
    FbxOwningArray<FbxUserMessageEntry> mEntries;
    FbxDynArray<FbxUserMessageReference> mReferences;
    bool mActive = true;
};

}  // namespace vuvuvu
