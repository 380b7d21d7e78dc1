#pragma once
// The journal of a set of files and its commit (FbxReplacingFileSet::JournalTo): a
// small record beside the set's files, on the disk before the set's first new file
// has a name and removed after the commit's last rename (or with the set), naming
// every entry the set makes and the commit moves or removes (each new file, noted
// before it is named, and what each path held, the media kept with the set: the
// user's files they replaced and the files and folders made) by its name in the
// record's folder and its file identity. A process killed meanwhile (SIGKILL, a power
// cut) leaves it behind, and the next run on the same files calls Recover first,
// which takes the folder to one whole state, as a database does with its journal:
// - before the commit point (the record marked once the last new file is in place
//   and the folder is on the disk): back. Each path gets its earlier entry again,
//   the new files and the media made go, the user's files return to their names.
//   Of a process killed before its commit began, the set's new files go. Until
//   then some paths may still hold earlier files, so the earlier set is the only
//   whole one there is to return to.
// - after it: forward. Every new file is in place; only the earlier entries set
//   aside are left to go, which needs nothing that can be missing.
// Either way the record goes last, so a run killed while recovering is recovered
// again; a step the system refuses keeps it, as does a record nothing of which is
// found on another device than the folder's now (the folder moved to another file
// system), and the caller is told which. Found nothing of on the folder's own device,
// what it names is gone: the way back is taken without it, and said.
//
// The live process holds an advisory lock (flock) on its record, so a recovery never
// takes it for a killed one's; a file system without such locks gets no record.
//
// What a read makes for the set before the commit (the media and their folders, a
// user's file they replace set aside) is noted as it is made (FbxMadeFiles, given
// the set); a process killed during the read is rolled back as any before the mark.
//
// A record is input like any file's. It is opened once, without following a link and
// without waiting, and judged on that open file: one that is no regular file of one
// name, owned by the user running and writable by no one else, is ignored and left as
// it is (another user may plant one in a shared folder). It names only what a run of
// its set makes: the set's outputs and their new files, and entries below the media
// folder (media, the user's files they set aside, folders made). Any other name, a
// part "." or "..", or a separator that leaves the folder makes the whole record
// damaged, and a damaged record moves nothing: it is kept under a name that says so,
// and what it lists that waits under a set-aside name is said. It is only ever added
// to, each line sealed under a key of its own, and used up to its first line that
// does not hold: each note is on the disk before its step, so a torn tail names no
// step taken (internal/FbxJournalRecord.h). The forms earlier builds wrote are read by
// their own rules, so a run of one killed before an upgrade is recovered.
// A new file is noted by a unique name beside its own before it is made ('T'), and
// the recovery removes by that name only; a media file holds that name too until the
// commit, and the file at its own name is the run's only while it is the file of that
// unique name. So no file a user makes after a kill is taken for the run's, even one
// given the number of a file the run made, on any file system and whatever the grain
// of its clock. Any other entry is touched only when it still is the one the record
// names: device, inode and birth time (statx), device and inode alone where the file
// system keeps no birth time; each is a file that held its number from before its
// note to the kill.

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
    static Recovered Recover(const char* journalPath, const char* mediaFolderName, const char* lockPath,
                             const char* const* outputNames, FbxCharString* said = nullptr) noexcept;
};

}  // namespace vuvuvu
