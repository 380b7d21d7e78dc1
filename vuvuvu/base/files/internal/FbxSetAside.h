#pragma once
// What a path held before a replacement that may still be undone: the entry there (a
// file, a symbolic link as itself) is kept under a name of its own beside the path,
// in the same folder, then put back, or let go once the replacement stands. Both
// names are made at Reserve, so that setting aside, putting back and letting go
// allocate nothing: an undo needs no memory a limit may refuse. A folder at the path
// is never set aside.
//
// A set-aside entry is no new file: no signal removes it. A process that ends
// between setting aside and putting back or letting go leaves it beside the path,
// under the path's name with a six-character ending.

#include <cstddef>
#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

// A new name beside a path, for FbxSetAside, FbxReplacingFileSet and FbxMadeFiles: the
// path's first FbxNameBesideKept bytes (its last part cut so that the ending fits a
// name), then the ending, for the system to fill (platform::MoveToUniqueNameAt).
inline constexpr char kFbxNameBesideEnding[] = ".XXXXXX";
size_t FbxNameBesideKept(const char* path);
// That name; false when it cannot be formed. Throws std::bad_alloc as any allocation does.
bool FbxNameBeside(const char* path, FbxCharString& name);

class FbxSetAside {
public:
    FbxSetAside() = default;
    FbxSetAside(const FbxSetAside&) = delete;
    FbxSetAside& operator=(const FbxSetAside&) = delete;
    // Undoes nothing: the owner puts back or lets go, after which the path may be set
    // aside again.
    ~FbxSetAside() = default;

    // Takes the path and the name beside it; false for an empty path or one too long.
    bool Reserve(const char* path);
    const char* Path() const { return mPath.Text(); }

    // Chooses the name MoveAside gives the entry now, at random, so that it can be
    // noted before the move (a commit's journal); false when no random bytes are had.
    bool ChooseAside();
    // The name chosen, its last part; null before ChooseAside.
    const char* ChosenAside() const;
    // Moves the entry at the path aside, leaving the path free (for a file about to
    // be written there), to the name chosen when one was (never over an entry there).
    // True also when nothing is there; false, with the path as it was, when a folder
    // is there or the system refuses the move.
    bool MoveAside();
    // Puts `replacement`, a file beside the path, in the path's place, with what was
    // there set aside; where the file system can trade two names in one step, the
    // path never stands empty meanwhile. False, with nothing changed, when a folder is
    // at the path or the system refuses (another user's entry in a sticky folder, an
    // immutable file).
    bool ReplaceWith(const char* replacement);

    // Undoes MoveAside or ReplaceWith: the earlier entry back at the path, over
    // whatever took its place, or, when there was none, the replacement removed.
    // False when the earlier entry cannot go back: it then stays where it waits,
    // beside the path, never removed.
    bool PutBack();
    // The replacement stands: the earlier entry, if any, is removed. False when the
    // system refuses that (an immutable file): it then stays beside the path, at
    // LeftAt, until the next Reserve.
    bool LetGo();
    // Where the earlier entry stays after a LetGo that could not remove it; null else.
    const char* LeftAt() const { return mState == State::eLeft ? mAside.Text() : nullptr; }

private:
    void Untouch();

    enum class State : uint8_t {
        eUntouched,  // nothing moved (or nothing was there to move)
        eAside,      // the earlier entry waits at mAside
        eFresh,      // a replacement took a path that held nothing
        eLeft,       // the replacement stands; the earlier entry could not go from mAside
    };

    FbxCharString mPath;
    FbxCharString mAside;
    State mState = State::eUntouched;
    bool mChosen = false;
};

}  // namespace vuvuvu
