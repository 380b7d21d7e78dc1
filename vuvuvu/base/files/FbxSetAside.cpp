/*
 * Moves the entry at a path out of the way to a unique name beside it, so that the owner can later
 * restore it or drop it. Reserve prepares the name and must succeed first; MoveAside or
 * ReplaceWith then changes the disk and records in mState what PutBack has to reverse or LetGo has
 * to remove. mAside is both the pattern for the unique name and the name taken, which is why its
 * ending is restored before another choice.
 */
#include "vuvuvu/base/files/internal/FbxSetAside.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

// Counts the bytes of the path that the name beside it keeps: the folder whole, the leaf cut at
// 200 to leave room for the ending. For "a/b.txt" that is 2 + 5 = 7; with a leaf of 250 bytes it
// is 2 + 200 = 202.
size_t FbxNameBesideKept(const char* path) {
    constexpr size_t kLeafKept = 200;
    const char* slash = std::strrchr(path, '/');
    const size_t folderLength = slash ? size_t(slash - path) + 1 : 0;
    return folderLength + std::min(std::strlen(path + folderLength), kLeafKept);
}

bool FbxNameBeside(const char* path, FbxCharString& name) {
    if (!path || !*path) return false;
    const size_t kept = FbxNameBesideKept(path);
    if (kept > size_t(INT32_MAX) - 16) return false;
    return name.AssignBuffer(int32_t(kept), path) && name.AppendText(kFbxNameBesideEnding);
}

namespace {

enum class Presence { eNothing, eFolder, eOther, eUnknown };

// What is at the path itself, a link not followed.
Presence PresenceAt(const char* path) {
    platform::FileStatus status;
    if (platform::StatPathNoFollow(path, status))
        return status.isFolder ? Presence::eFolder : Presence::eOther;
    // Only a confirmed absence counts as eNothing; after any other failed look something may be
    // there, so the callers refuse.
    return platform::ProbePath(path) == platform::PathPresence::eMissing ? Presence::eNothing
                                                                         : Presence::eUnknown;
}

}  // namespace

bool FbxSetAside::Reserve(const char* path) {
    mState = State::eUntouched;
    if (!path || !*path) return false;
    mPath.AssignText(path);
    return FbxNameBeside(path, mAside);
}

// Fixes the name without moving anything, so that the owner can read it from ChosenAside before
// MoveAside uses it.
bool FbxSetAside::ChooseAside() {
    assert(mState == State::eUntouched && !mAside.IsEmpty());
    Untouch();
    mChosen = platform::FillUniqueName(mAside.Data());
    return mChosen;
}

const char* FbxSetAside::ChosenAside() const {
    if (!mChosen) return nullptr;
    const char* slash = std::strrchr(mAside.Text(), '/');
    return slash ? slash + 1 : mAside.Text();
}

bool FbxSetAside::MoveAside() {
    assert(mState == State::eUntouched && !mAside.IsEmpty());
    const bool chosen = mChosen;
    if (!chosen) Untouch();  // an earlier refused try may have filled the name's ending
    switch (PresenceAt(mPath.Text())) {
        case Presence::eNothing:
            return true;
        case Presence::eOther:
            break;
        default:
            return false;
    }
    // The owner may already have passed the chosen name on, so exactly that one is taken or the
    // move fails.
    if (chosen) {
        if (platform::MoveToNameAt(platform::kWorkingFolder, mPath.Text(), mAside.Text()) ==
            platform::Naming::eNamed) {
            mState = State::eAside;
            return true;
        }
        return PresenceAt(mPath.Text()) == Presence::eNothing;
    }
    if (platform::MoveToUniqueNameAt(platform::kWorkingFolder, mPath.Text(), mAside.Data())) {
        mState = State::eAside;
        return true;
    }
    // Gone meanwhile: nothing to keep.
    return PresenceAt(mPath.Text()) == Presence::eNothing;
}

// Unlike MoveAside, this drops a name picked by ChooseAside and takes a new one.
bool FbxSetAside::ReplaceWith(const char* replacement) {
    assert(mState == State::eUntouched && !mAside.IsEmpty());
    Untouch();  // an earlier refused try may have filled the name's ending
    switch (PresenceAt(mPath.Text())) {
        case Presence::eNothing:
            if (!platform::ReplacePath(replacement, mPath.Text())) return false;
            // Nothing stood here before, so PutBack has to remove the file instead of restoring
            // one.
            mState = State::eFresh;
            return true;
        case Presence::eOther:
            break;
        default:
            return false;
    }
    switch (platform::ExchangePaths(replacement, mPath.Text())) {
        case platform::Exchange::eExchanged:
            // The earlier entry carries the replacement's name now; it takes one of its own.
            if (platform::MoveToUniqueNameAt(platform::kWorkingFolder, replacement, mAside.Data())) {
                mState = State::eAside;
                return true;
            }
            // Swaps the two back, as the earlier entry found no name of its own.
            platform::ExchangePaths(replacement, mPath.Text());
            return false;
        case platform::Exchange::eUnsupported:
            // Two steps: the path stands empty between them.
            if (!platform::MoveToUniqueNameAt(platform::kWorkingFolder, mPath.Text(), mAside.Data()))
                return false;
            if (platform::ReplacePath(replacement, mPath.Text())) {
                mState = State::eAside;
                return true;
            }
            platform::ReplacePath(mAside.Text(), mPath.Text());
            return false;
        case platform::Exchange::eRefused:
            break;
    }
    return false;
}

bool FbxSetAside::PutBack() {
    bool back = true;
    if (mState == State::eFresh) platform::RemoveFile(mPath.Text());
    if (mState == State::eAside) back = platform::ReplacePath(mAside.Text(), mPath.Text());
    Untouch();
    return back;
}

// An entry already gone counts as removed. After another failure Untouch is skipped, since it
// would wipe the ending that tells where the entry is.
bool FbxSetAside::LetGo() {
    if (mState == State::eAside && !platform::RemoveFile(mAside.Text()) && platform::LastError() != ENOENT) {
        // Its name is kept, for the owner to say where it is.
        mState = State::eLeft;
        return false;
    }
    Untouch();
    return true;
}

// Resets the record only and moves nothing on disk.
void FbxSetAside::Untouch() {
    mState = State::eUntouched;
    mChosen = false;
    // The ending taken is given back, for the next move to choose again.
    if (!mAside.IsEmpty()) platform::RestoreUniqueName(mAside.Data());
}

}  // namespace vuvuvu
