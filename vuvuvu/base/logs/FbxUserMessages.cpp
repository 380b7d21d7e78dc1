#include "vuvuvu/base/logs/FbxUserMessages.h"

#include <utility>

namespace vuvuvu {

namespace {

// The index is keyed by pointers; an id stands in as its own address-sized number.
const void* IndexKey(int32_t id) {
    return reinterpret_cast<const void*>(static_cast<intptr_t>(id));
}

// Grows a full array before anything else changes, so that the append that
// follows cannot throw and leave the store half updated.
template <typename T>
void MakeRoomForOne(FbxDynArray<T>& array) {
    if (array.Count() == array.Capacity()) {
        array.Reserve(detail::NextCapacity(array.Capacity(), false));
    }
}

}  // namespace

FbxUserMessageEntry::FbxUserMessageEntry(int32_t level, const char* title, const char* text)
    : mLevel(level), mTitle(title), mText(text) {}

const FbxCharString* FbxUserMessageEntry::DetailAt(int32_t index) const {
    if (index < 0 || index >= DetailCount()) return nullptr;
    return mDetails[index];
}

int32_t FbxUserMessageEntry::AddDetailLine(FbxCharString&& text) {
    mFresh = false;
    if (text.IsEmpty()) return -1;
    for (const FbxCharString* line : mDetails) {
        if (line->Equals(text)) return -1;
    }
    return mDetails.Append(FbxMakeOwned<FbxCharString>(std::move(text)));
}

FbxUserMessages::~FbxUserMessages() {
    // A store freed without a shutdown, or filled again after one, still owns entries.
    FreeEntries();
}

int32_t FbxUserMessages::AddEntry(int32_t id, const char* title, const char* text, int32_t level) {
    if (FindEntry(id)) return id;
    FbxOwned<FbxUserMessageEntry> entry(FbxNew<FbxUserMessageEntry>(level, title, text));
    mEntries.ReserveOneMore();
    mIndex.Insert(IndexKey(id), entry.get());
    mEntries.Append(std::move(entry));
    return id;
}

int32_t FbxUserMessages::AddDetail(int32_t id, FbxCharString detail) {
    if (id < 0) return -1;
    FbxUserMessageEntry* entry = FindEntry(id);
    if (!entry) return -1;
    MakeRoomForOne(mReferences);
    const int32_t detailIndex = entry->AddDetailLine(std::move(detail));
    return mReferences.Append(FbxUserMessageReference{entry, detailIndex});
}

FbxUserMessageEntry* FbxUserMessages::FindEntry(int32_t id) const {
    return static_cast<FbxUserMessageEntry*>(mIndex.Find(IndexKey(id)));
}

FbxUserMessageEntry* FbxUserMessages::EntryAt(int32_t index) const {
    if (index < 0 || index >= mEntries.Count()) return nullptr;
    return mEntries[index];
}

const FbxUserMessageReference* FbxUserMessages::ReferenceAt(int32_t index) const {
    if (index < 0 || index >= mReferences.Count()) return nullptr;
    return &mReferences[index];
}

void FbxUserMessages::Shutdown() {
    if (!mActive) return;
    FreeEntries();
    mActive = false;
}

void FbxUserMessages::FreeEntries() {
    // The records point into the entries, so they go first.
    mReferences.Free();
    mEntries.Clear();
    mIndex.Clear();
}

void FbxUserMessages::Destroy(FbxOwned<FbxUserMessages>& store) {
    if (!store) return;
    store->Shutdown();
    store.reset();
}

}  // namespace vuvuvu
