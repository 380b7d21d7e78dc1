#pragma once
// Internal to the library. The field file an FBX reader reads through: the one the
// reader owns, or, for the length of one call, one its caller lends (an embedded
// scene's, another file's header). The two are held apart, so a lent file is never
// the reader's to free, whatever path leaves the call. Used like the owning pointer
// it stands for: it points at the lent file while there is one. It also keeps what
// the reader's own file extracted once that file is closed, so the media of a read
// can be taken back after the file's buffers are gone, until another file is opened.

#include <cassert>
#include <cstddef>
#include <utility>

#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

namespace vuvuvu {

class FbxReaderFieldFile {
public:
    FbxReaderFieldFile() = default;
    FbxReaderFieldFile(const FbxReaderFieldFile&) = delete;
    FbxReaderFieldFile& operator=(const FbxReaderFieldFile&) = delete;

    // The lent file while one is lent, else the reader's own; null when neither.
    FbxFieldFile* get() const { return mLent ? mLent : mOwned.get(); }
    FbxFieldFile* operator->() const { return get(); }
    FbxFieldFile& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    // The reader's own file, whether one is lent or not.
    FbxFieldFile* Own() const { return mOwned.get(); }
    FbxReaderFieldFile& operator=(FbxOwned<FbxFieldFile> file) {
        mOwned = std::move(file);
        return *this;
    }
    // Frees the reader's own file; a lent one is left alone.
    void reset() { mOwned.reset(); }

    // Closes the reader's own file (kept, not freed), keeping the record of the media
    // its reads made; the result is the close's.
    bool CloseOwn() {
        assert(mOwned);
        mMadeByClosed.Append(FbxFieldReadProtocol::TakeMadeMedia(*mOwned));
        return mOwned->Close();
    }
    // Another file is opened: what a closed one made is no longer this reader's, and
    // stays.
    void ForgetClosedMedia() { mMadeByClosed.Keep(); }
    // The record of what the reader's own file extracted, open or closed; the reader
    // forgets it.
    FbxMadeFiles TakeExtractedMedia() noexcept {
        FbxMadeFiles made = std::move(mMadeByClosed);
        if (mOwned) made.Append(FbxFieldReadProtocol::TakeMadeMedia(*mOwned));
        return made;
    }
    // Takes back what the reader's own file extracted: the open file's record and
    // what a closed one left. Never throws.
    void RemoveExtractedMedia() noexcept {
        if (mOwned) mOwned->RemoveExtractedMedia();
        mMadeByClosed.Remove();
    }

    // Reads through the given file for the scope's life (null: leaves things as they
    // are), then through the one before again.
    class LendScope {
    public:
        LendScope(FbxReaderFieldFile& slot, FbxFieldFile* file)
            : mSlot(slot), mPrevious(slot.mLent), mLending(file != nullptr) {
            if (mLending) slot.mLent = file;
        }
        ~LendScope() {
            if (mLending) mSlot.mLent = mPrevious;
        }
        LendScope(const LendScope&) = delete;
        LendScope& operator=(const LendScope&) = delete;

    private:
        FbxReaderFieldFile& mSlot;
        FbxFieldFile* mPrevious;
        bool mLending;
    };

private:
    FbxOwned<FbxFieldFile> mOwned;
    FbxFieldFile* mLent = nullptr;  // the caller's
    FbxMadeFiles mMadeByClosed;
};

}  // namespace vuvuvu
