#pragma once
// The reader of the commit records earlier builds left, frozen: nothing new writes
// one (a run commits through a folder of its own, base/files/internal/FbxRunFolder.h),
// and this code changes only to mend a fault. A run of such a build killed during its
// commit (SIGKILL, a power cut) left `<input>.journal` beside its files; the next run
// calls Recover first, which takes the folder to one whole state by the record's own
// form (internal/FbxJournalRecord.h):
// - before its mark: back. Each earlier entry returns to its name while the name is
//   free (a file the user made there since stays, and both are said); the run's new
//   files, media and media folders go.
// - after it: forward. Each new file still waiting takes its name while it is free;
//   what was set aside goes.
// The fourth form proves what it moves by the names it noted (a file at a name the
// user gave is the run's while the unique name noted for it names the same file) and
// by the bytes of one renamed there; the first three by the device, inode and birth
// time noted, as they were written. Of the commit code, only this folder judges
// entries by device or inode numbers or birth times.
//
// A record is input. It is opened once, no link followed and no wait, and judged on
// the open file: one that is no regular file of one name, the user's own, that others
// may write to no more than to its folder (exFAT shows 0777 for both), is left as it
// is. It may name only its set's outputs and entries below its media folder; any
// other name, a part "." or "..", or a line that does not read as one makes it damaged, and a damaged record
// moves nothing: it is kept under a name that says so, and what it lists that waits under a set-aside name is
// said. It is used up to its first line whose check does not hold (a torn tail names no step taken), a line
// at a time, whatever its size. A step the system refuses keeps it for the next run. A live process holds a
// lock on its record, so a recovery never takes it for a killed one's.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxCommitJournal {
public:
    enum class Recovered {
        eNothing,        // no record at the path
        eRolledBack,     // the earlier files are back, the commit's own gone
        eRolledForward,  // the commit stands, what it set aside gone
        eDamaged,        // a record that cannot be used, naming what it may not or not
                         // whole: nothing moved, the record kept under another name
        eLockHeld,       // another holds the commit lock, or the record's own: a run of its
                         // own is live
        eNoMemory,       // memory ran out: the record stays, for a later run to finish
        eIgnored,        // not the user's own record, no regular file, or no journal (another
                         // file): left as it is
        eNotPutBack,     // a step failed, the record could not be read, or nothing it names
                         // is found on its device (the folder moved to another file
                         // system): the record stays
    };
    // With the commit lock `lockPath` (the set's, null for none) held, as commits take
    // it, so that a running commit's record is never taken for a killed one's.
    // `mediaFolderName` is the one folder beside the record whose entries it may name;
    // `outputNames` (null-ended, may be null for none) the names beside the record its
    // set writes. A record cut short before its first line was whole is removed (a run
    // killed while writing it had moved nothing); an entry at the path that is no
    // journal stays (eIgnored). `said`, when given, is set for eIgnored to why, for
    // eNotPutBack to the entry and the reason, for eDamaged to where the record is kept
    // and the set-aside files it lists that are still there, and for eRolledBack and
    // eRolledForward to what the user is to know, when anything: a file made since at
    // a name the recovery would have put theirs back to (theirs kept under its
    // set-aside name), one of theirs found nowhere.
    // Each step is one a second recovery may take again, so one cut short (memory
    // refused, the process killed, a step the system refused) leaves the record for
    // the next.
    // `committedElsewhere`: the set's names were taken at its run folder's commit point
    // (FbxReplacingFileSet::Recover finished its list), so a record of this build's
    // form goes forward whether or not it holds a mark.
    static Recovered Recover(const char* journalPath, const char* mediaFolderName, const char* lockPath,
                             const char* const* outputNames, FbxCharString* said = nullptr,
                             bool committedElsewhere = false) noexcept;
};

}  // namespace vuvuvu
