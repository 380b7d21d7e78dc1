#include "vuvuvu/base/files/internal/FbxJournalWriter.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/FbxRandomBytes.h"
#include "vuvuvu/base/files/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/internal/FbxMadeFilesEntry.h"
#include "vuvuvu/base/files/internal/FbxNameBeside.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/files/legacy/internal/FbxJournalRecord.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

namespace {

// Whether the record at the path is one a live process holds (its lock taken).
bool IsLiveRecord(const char* path) {
    platform::OwnFile verdict = platform::OwnFile::eUnreadable;
    platform::FileStatus status;
    const int descriptor = platform::OpenOwnFile(path, verdict, status);
    const bool live =
        descriptor >= 0 && platform::TryExclusiveLockOn(descriptor) == platform::LockTake::eHeldElsewhere;
    platform::CloseDescriptor(descriptor);
    return live;
}

std::string WithoutClosingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

FbxJournalWriter::~FbxJournalWriter() {
    // Armed only in a set, which removes the record first; never left in the list.
    if (mRemoval.armed) {
        const platform::UndoHold hold;
        platform::DisarmUndo(mRemoval);
    }
    platform::CloseDescriptor(mDescriptor);
}

void FbxJournalWriter::Start(const char* journalPath, const char* mediaFolderName) {
    if (!journalPath || !*journalPath || !journal::IsPlainPart(FbxLeafOf(journalPath))) return;
    mPath = journalPath;
    mFolder = FbxFolderOf(mPath);
    mAbsoluteFolder =
        WithoutClosingSlash(FbxFilePath::AbsoluteOf(mFolder.empty() ? "." : mFolder.c_str()).Text());
    mMediaName = mediaFolderName && journal::IsPlainPart(mediaFolderName) ? mediaFolderName : "";
    // A key of its own: no line of another record, an earlier one at the same place on
    // the disk included, holds under it. Without one the set goes without a record.
    if (!FbxFillRandomBytes(mKey.bytes, sizeof mKey.bytes)) {
        mPath.clear();
        return;
    }
    journal::FormatHeader(mKey, mHeader);
}

bool FbxJournalWriter::Open(const char* lockPath) {
    if (mDescriptor >= 0) return true;
    if (mPath.empty() || mClosed) return false;
    // One try: a record that cannot be had now is gone without for the whole set.
    mClosed = true;
    int setLock = -1;
    if (lockPath && platform::TakeExclusiveLock(lockPath, FbxReplacingFileSet::kLockWaitMilliseconds,
                                                setLock) == platform::LockTake::eHeldElsewhere)
        return false;
    int error = 0;
    {
        const platform::UndoHold hold;
        mDescriptor = platform::CreateNewFile(mPath.c_str());
        if (mDescriptor < 0) error = platform::LastError();
        mRemoval.trusted = mPath.c_str();
        if (mDescriptor >= 0) platform::ArmUndo(mRemoval);
    }
    // The name taken by a live run's record: a run on this input, saved over since
    // that run took its lock. Another entry there (another user's record, ignored) is
    // gone without.
    if (error == EEXIST && IsLiveRecord(mPath.c_str())) mLiveElsewhere = true;
    bool opened = mDescriptor >= 0;
    // Its own lock tells a live record from a killed process's; a file system without
    // locks gets none, as a recovery could not tell them apart.
    if (opened) opened = platform::TryExclusiveLockOn(mDescriptor) == platform::LockTake::eTaken;
    if (opened) {
        opened = platform::WriteAllAt(mDescriptor, 0, mHeader, sizeof mHeader) &&
                 platform::SyncDescriptor(mDescriptor) &&
                 platform::SyncFolder(mFolder.empty() ? "." : mFolder.c_str());
        if (!opened) Refuse(platform::LastError());
        mEnd = sizeof mHeader;
    }
    platform::ReleaseExclusiveLock(setLock);
    if (!opened) {
        Remove();
        return false;
    }
    mClosed = false;
    return true;
}

bool FbxJournalWriter::Append(std::string_view lines) {
    // After the last line in one write: a power cut that tears it leaves a tail whose
    // lines do not hold, which names no step taken. After a refusal no more notes: the
    // run that made it is to fail as it stands.
    if (mRefusedError != 0) return false;
    if (mDescriptor < 0 || mCutShort) {
        Refuse(EBADF);
        return false;
    }
    // A line past the longest a recovery reads (a name past the system's longest path)
    // is refused, not written for a recovery to take for damage.
    for (size_t start = 0; start < lines.size();) {
        const size_t end = lines.find('\n', start);
        if (end == std::string_view::npos || end + 1 - start > journal::kLongestLine) {
            Refuse(ENAMETOOLONG);
            return false;
        }
        start = end + 1;
    }
    if (platform::WriteAllAt(mDescriptor, mEnd, lines.data(), lines.size()) &&
        platform::SyncDescriptor(mDescriptor)) {
        mEnd += lines.size();
        return true;
    }
    Refuse(platform::LastError());
    CutBack();
    return false;
}

void FbxJournalWriter::CutBack() {
    // Bytes of a failed write may have landed, whole lines among them sealed for the
    // places they took: the record is cut back to its last line, or a later note of
    // another length could bring one of them to hold. One that cannot be cut takes no
    // more notes.
    if (!platform::TruncateDescriptor(mDescriptor, mEnd) || !platform::SyncDescriptor(mDescriptor))
        mCutShort = true;
}

bool FbxJournalWriter::MediaNameOf(const std::string& path, std::string& name) const {
    if (mPath.empty() || mMediaName.empty()) return false;
    const std::string prefix = mAbsoluteFolder == "/" ? "/" : mAbsoluteFolder + "/";
    const std::string whole = WithoutClosingSlash(path);
    if (whole.compare(0, prefix.size(), prefix) != 0) return false;
    name = whole.substr(prefix.size());
    return journal::IsPlainRelative(name, mMediaName);
}

FbxJournalWriter::Noted FbxJournalWriter::NoteMediaBefore(char kind, const char* path, const char* asideLeaf,
                                                          const platform::FileStatus* entry,
                                                          const char* lockPath) {
    std::string name;
    if (!path || !MediaNameOf(path, name)) return Noted::eNone;
    const bool beside = kind == 'A' || kind == 'T';
    if ((beside && (!asideLeaf || !journal::IsNameBeside(asideLeaf, FbxLeafOf(name)))) ||
        (kind == 'A' && !entry)) {
        Refuse(EINVAL);
        return Noted::eFailed;
    }
    std::string line(1, kind);
    journal::AppendName(line, name);
    if (beside) journal::AppendName(line, asideLeaf);
    line += '\n';
    // Where the commit's mark syncs the renames of set-aside files.
    if (kind == 'A') KeepMediaFolder(FbxFolderOf(WithoutClosingSlash(path)));
    return NoteLine(line, lockPath);
}

FbxJournalWriter::Noted FbxJournalWriter::NoteMediaRenamed(const char* path, const char* uniqueLeaf,
                                                           const void* data, uint64_t size,
                                                           const char* lockPath) {
    std::string name;
    if (!path || !MediaNameOf(path, name)) return Noted::eNone;
    if (!uniqueLeaf || !journal::IsNameBeside(uniqueLeaf, FbxLeafOf(name)) || (!data && size != 0)) {
        Refuse(EINVAL);
        return Noted::eFailed;
    }
    journal::BytesDigest digest = journal::BytesDigest::OfBytes(mKey);
    digest.Add(data, size_t(size));
    std::string line(1, 'R');
    journal::AppendName(line, name);
    journal::AppendName(line, uniqueLeaf);
    line += ' ';
    line += std::to_string(size);
    line += ' ';
    journal::AppendHex(line, digest.Value());
    line += '\n';
    return NoteLine(line, lockPath);
}

FbxJournalWriter::Noted FbxJournalWriter::NoteLine(std::string_view line, const char* lockPath) {
    std::string sealed;
    sealed.reserve(line.size() + journal::kCheckLength + 1);
    if (!Open(lockPath)) return *Fault() ? Noted::eFailed : Noted::eNone;
    journal::AppendSealed(sealed, mKey, mEnd, line);
    return Append(sealed) ? Noted::eNoted : Noted::eFailed;
}

void FbxJournalWriter::NoteMedia(const FbxMadeFiles& media) {
    if (mPath.empty() || mMediaName.empty()) return;
    using Step = platform::UndoStep;
    // Oldest first, as the read notes them: a recovery undoes them from the last.
    std::vector<const FbxMadeFiles::Entry*> entries;
    for (const FbxMadeFiles::Entry* entry = media.mNewest; entry; entry = entry->older)
        entries.push_back(entry);
    for (auto at = entries.rbegin(); at != entries.rend(); ++at) {
        const FbxMadeFiles::Entry* entry = *at;
        const Step& step = entry->step;
        if (entry->noted || !step.armed || !step.trusted) continue;
        const std::string path =
            step.relative ? FbxJoinedPath(step.trusted, step.relative) : std::string(step.trusted);
        std::string name;
        if (!MediaNameOf(path, name)) continue;
        if (step.kind == Step::eRemoveFolder) {
            mText += 'F';
            journal::AppendName(mText, name);
            mText += '\n';
            continue;
        }
        // A file made unnoted has no name of the run's to prove it by: it stays, as it
        // would after a kill during the read. A user's file set aside is noted by the
        // name it took.
        if (step.kind != Step::ePutBack || !step.aside || !journal::IsNameBeside(step.aside, FbxLeafOf(name)))
            continue;
        const std::string folder(FbxFolderOf(WithoutClosingSlash(path)));
        mText += 'A';
        journal::AppendName(mText, name);
        journal::AppendName(mText, step.aside);
        mText += '\n';
        KeepMediaFolder(folder);
    }
}

void FbxJournalWriter::EndNotes() {
    // Sealed here, where memory may be taken, for the places they will take: nothing
    // is added to the record between this and Write.
    mSealedAt = mDescriptor >= 0 ? mEnd : sizeof mHeader;
    mSealed.clear();
    journal::AppendSealed(mSealed, mKey, mSealedAt, mText);
    mText.clear();
}

bool FbxJournalWriter::Write() {
    if (!CanJournal()) {
        Remove();
        return true;
    }
    // The notes on the disk before any rename: a power cut after one finds them. A
    // record that cannot be had goes, and the commit with it; one that refuses them
    // stays, and the commit is refused, for what it names still waits.
    // Notes sealed for another place than the record's end would not hold there: a
    // refusal, never a commit without them.
    if (mDescriptor >= 0 && mSealedAt != mEnd) Refuse(EINVAL);
    const bool written = Open(nullptr) && Append(mSealed);
    // A failed commit's record stays with its set: a later commit's notes follow these.
    mSealed.clear();
    if (written) return true;
    if (*Fault()) return false;
    Remove();
    return true;
}

void FbxJournalWriter::Refuse(int error) {
    if (mRefusedError == 0) mRefusedError = error != 0 ? error : EIO;
}

const char* FbxJournalWriter::Fault() const noexcept {
    if (mRefusedError == 0 && !mLiveElsewhere) return "";
    if (!mFault.empty()) return mFault.c_str();
    try {
        mFault = mPath;
        if (mLiveElsewhere) {
            mFault += ": the record of a run that is live (another process holds the input's lock)";
        } else {
            mFault += ": a note could not be written: ";
            mFault += platform::ErrorText(mRefusedError);
        }
        return mFault.c_str();
    } catch (const std::bad_alloc&) {
        mFault.clear();
        return "the commit's journal: a note could not be written";
    }
}

void FbxJournalWriter::KeepMediaFolder(std::string_view folder) {
    // Synced once each, however many files wait in it.
    if (std::find(mMediaFolders.begin(), mMediaFolders.end(), folder) == mMediaFolders.end())
        mMediaFolders.emplace_back(folder);
}

bool FbxJournalWriter::SyncFolders(int& error) const {
    error = 0;
    const auto sync = [&error](const char* folder) {
        if (platform::SyncFolder(folder)) return true;
        if (error == 0) error = platform::LastError() != 0 ? platform::LastError() : EIO;
        return false;
    };
    bool synced = sync(mFolder.empty() ? "." : mFolder.c_str());
    for (const std::string& folder : mMediaFolders) synced = sync(folder.c_str()) && synced;
    return synced;
}

void FbxJournalWriter::Remove() {
    mClosed = true;
    if (mDescriptor < 0) return;
    {
        const platform::UndoHold hold;
        platform::RemoveFile(mPath.c_str());
        platform::DisarmUndo(mRemoval);
    }
    platform::CloseDescriptor(mDescriptor);
    mDescriptor = -1;
}

}  // namespace vuvuvu
