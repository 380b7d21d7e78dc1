#pragma once
// What a run folder's files share of FbxRunFolder (FbxRunFolder.cpp, its making,
// staging and the steps before the point; FbxRunFolderForward.cpp, the point and the
// steps past it): the records it keeps of what it made, and what is said past the point.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vuvuvu/base/commit/internal/FbxRunFolder.h"
#include "vuvuvu/base/commit/internal/FbxRunFolderDisk.h"
#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

namespace run_folder_detail {

// Appends what fits in the room the text was given: past the point nothing allocates.
inline void AppendInRoom(FbxHandlerString& text, std::string_view piece) {
    text.append(piece.substr(0, text.capacity() - text.size()));
}

// Kept names said in full past the point; the rest are counted, so that what is said
// has a room that does not grow with the run's files.
constexpr int32_t kSaidInFull = 8;

}  // namespace run_folder_detail

// Made by NewEntry, its name in the same block right after it.
struct FbxRunFolder::Entry {
    // A staged file's path below its root (the run folder or rule 7's), "new/" and its
    // final name less rule 7's folder: the text its removal names; a name that goes,
    // the final name. The entry's paths are built from it where they are used, as a
    // run of thousands of media holds every entry at once.
    const char* Name() const { return reinterpret_cast<const char*>(this + 1); }
    // What the entry leaves in the run folder past the point, below its root: its
    // earlier file, "old/<n>", set at the commit; the list, for the list's entry.
    std::array<char, 16> oldRelative{};
    // Before the point, the removal of its staged file (the list's new file, the
    // mark); once every name is taken, of what it leaves (ArmRemoval). One step for
    // both, as the first is let go at the point: thousands of media hold one each.
    platform::UndoStep removal;
    bool goes = false;
    bool dropped = false;
    bool inOwn = false;  // staged in rule 7's folder
    run_folder_detail::Outcome outcome = run_folder_detail::Outcome::eWaiting;
    int error = 0;
};

struct FbxRunFolder::MadeFolder {
    FbxCharString relative;  // below the run folder; empty for the run folder itself
    platform::UndoStep removal;
    bool inOwn = false;  // below rule 7's folder
};

struct FbxRunFolder::OwnFolder {
    FbxCharString below;     // the folder's name beside the final names
    FbxCharString prefix;    // the same and its '/', as its names' final names begin
    FbxCharString holder;    // its path
    FbxCharString path;      // the run's folder inside it; empty until made
    FbxCharString relative;  // the same below the names' folder, as the list names it
    platform::UndoStep self;
    platform::UndoStep mark;
    // The folder and the run's folder inside it, open from their making on.
    int holderAt = -1;
    int rootAt = -1;

    OwnFolder() = default;
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    ~OwnFolder() {
        platform::CloseFolder(rootAt);
        platform::CloseFolder(holderAt);
    }
};

// The commit's paths in the run folders and the folders it flushes once the names are
// taken, all made before the point: past it nothing allocates.
struct FbxRunFolder::CommitPaths {
    FbxHandlerVector<FbxHandlerString> finalFolders;
};

// What the steps from the point did: how the commit ends, the system's error of the
// point or of the list's flush, the entry whose step was refused, and the first of the
// names' folders not flushed, with its error.
struct FbxRunFolder::CommitSteps {
    // Each end is one answer and one line, said by EndCommit.
    enum class End {
        eNotPointed,         // the list's rename refused: nothing at a final name touched
        eListUnflushed,      // named, but not on the disk: every name waits for the next run
        eLeftToTheRecovery,  // a step refused, or a folder of the names not flushed
        eKept,               // every name given, a staged file kept where its name was taken
        eDone,               // every name taken: the folder goes
    };
    End end = End::eDone;
    int error = 0;
    Entry* refused = nullptr;
    int unflushed = 0;
    size_t unflushedAt = 0;
};

}  // namespace vuvuvu
