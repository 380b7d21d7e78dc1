#pragma once
// The journal of a set of files and its commit (FbxReplacingFileSet::JournalTo): a
// small record beside the set's files, on the disk before the set's first new file
// has a name and removed after the commit's last rename (or with the set), naming
// every entry the set makes and the commit moves (each new file by a unique name
// beside its own, noted before it is made; what each path held by the name it is set
// aside under, noted before the move; the media kept with the set likewise) by names
// in the record's folder chosen at random for the run. A process killed meanwhile
// (SIGKILL, a power cut) leaves it behind, and the next run on the same files calls
// Recover first, which takes the folder to one whole state, as a database does with
// its journal:
// - before the commit point: back. The commit sets every earlier entry aside first,
//   then marks the record (its folder on the disk), so until the mark each path holds
//   its earlier entry or nothing, that entry under the name noted for it. Each goes
//   back to its path while the path is free (one the user filled since keeps theirs,
//   and both are said); the new files and the media made go by their unique names.
// - after it: forward. Each new file still under its unique name takes its path while
//   the path is free, and what was set aside goes by its noted name.
// Either way nothing at a name the user gave is removed unless it is proven the run's:
// by a unique name the same file holds too, or by the bytes noted for it (a media file
// renamed where the file system refuses second names). No device, inode or birth time
// is trusted. The record goes last, so a run killed while recovering is recovered
// again; a step the system refuses keeps it, and the caller is told which.
// Records of the forms earlier builds wrote are read by their own rules, which name
// entries by identity too (internal/FbxJournalRecord.h).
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
// A record's size has no bound: it is read a line at a time.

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
