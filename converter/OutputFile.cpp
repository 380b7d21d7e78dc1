#include "converter/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>

#include "converter/ConsoleLines.h"
#include "converter/ConversionRecords.h"
#include "vuvuvu/base/commit/FbxInputNames.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/commit/legacy/FbxCommitJournal.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"

namespace tarvik {

std::string JournalPathOf(const std::string& inputPath) {
    return inputPath + ".journal";
}

namespace {

// The four a run writes: a record or run folder naming any other file beside the input
// is none of a run's.
struct OutputNames {
    std::string outputs[4];
    const char* names[5];
    explicit OutputNames(const std::string& leaf) {
        const char* endings[] = {".bin", ".bin.txt", ".anm", ".anm.txt"};
        for (int i = 0; i < 4; ++i) {
            outputs[i] = leaf + endings[i];
            names[i] = outputs[i].c_str();
        }
        names[4] = nullptr;
    }
};

// A killed run's journal, once its run folder's names are all taken: what the read
// made goes forward with them.
struct JournalForward {
    const std::string* journalPath;
    const std::string* mediaName;
    const char* const* names;
    static bool Recover(void* context) {
        const auto* forward = static_cast<const JournalForward*>(context);
        using Recovered = vuvuvu::FbxCommitJournal::Recovered;
        const Recovered recovered =
            vuvuvu::FbxCommitJournal::Recover(forward->journalPath->c_str(), forward->mediaName->c_str(),
                                              nullptr, forward->names, nullptr, true);
        return recovered != Recovered::eNotPutBack && recovered != Recovered::eNoMemory &&
               recovered != Recovered::eLockHeld;
    }
};

// Where the run's lock of a name holds, no run on it is live but this one.
vuvuvu::FbxReplacingFileSet::StemLock StemLockOf(const vuvuvu::FbxFileLock& lock) {
    return lock.IsHeld() ? vuvuvu::FbxReplacingFileSet::StemLock::eHeld
                         : vuvuvu::FbxReplacingFileSet::StemLock::eNone;
}

}  // namespace

bool RecoverKilledCommit(const vuvuvu::FbxInputNames& names, const vuvuvu::FbxFileLock& inputLock,
                         const vuvuvu::FbxFileLock& mediaLock) {
    using Recovered = vuvuvu::FbxCommitJournal::Recovered;
    using RunRecovered = vuvuvu::FbxReplacingFileSet::Recovered;
    Recovered recovered = Recovered::eNoMemory;
    const char* const inputPath = names.Path();
    std::string journalPath;
    vuvuvu::FbxCharString said;
    try {
        journalPath = JournalPathOf(inputPath);
        const OutputNames outputs(names.Leaf());
        const std::string mediaName = names.MediaFolderName();
        // The run folders first: one past its point takes its names, the staged media's
        // too (and the journal of an earlier build's read forward with them); any other
        // goes, and such a journal is rolled back below.
        // Whether the run may go on after a recovery of run folders: one left unfinished
        // fails it, said; what the user is to know is noted.
        // The second recovery's stem shares the pattern with the first's where the input's
        // name is long: it is given what the first said, which it does not say again, and
        // only what it adds is printed.
        size_t printed = 0;
        const auto goesOn = [inputPath, &said, &printed](RunRecovered runs) {
            if (runs == RunRecovered::eNoMemory) throw std::bad_alloc();
            const std::string_view all = said.Text();
            const std::string_view added = all.substr(std::min(all.size(), printed == 0 ? 0 : printed + 2));
            printed = all.size();
            if (runs == RunRecovered::eUnfinished) {
                PrintLine({"Failed Import ", inputPath, ": ", added.empty() ? all : added});
                return false;
            }
            if (!added.empty()) PrintNote({added});
            return true;
        };
        JournalForward forward{&journalPath, &mediaName, outputs.names};
        if (!goesOn(vuvuvu::FbxReplacingFileSet::Recover(names.Folder(), names.Leaf(), StemLockOf(inputLock),
                                                         outputs.names, mediaName.c_str(), &said,
                                                         &JournalForward::Recover, &forward)))
            return false;
        // A library import on this input stages its media under the media folder's own
        // stem; left past its point, its list would later be finished over this run's.
        // Where that stem is the input's own, the recovery above has looked at its folders.
        static const char* const kNoOutputs[] = {nullptr};
        if (!names.MediaFolderIsInput() && !goesOn(vuvuvu::FbxReplacingFileSet::Recover(
                                               names.Folder(), mediaName.c_str(), StemLockOf(mediaLock),
                                               kNoOutputs, mediaName.c_str(), &said)))
            return false;
        // Most runs find no journal, and then take nothing more from the library's
        // allocator. The caller holds the input's lock.
        if (vuvuvu::FbxProbePath(journalPath.c_str()) == vuvuvu::FbxPathPresence::eMissing) return true;
        said.Clear();
        recovered = vuvuvu::FbxCommitJournal::Recover(journalPath.c_str(), mediaName.c_str(), nullptr,
                                                      outputs.names, &said);
    } catch (const std::bad_alloc&) {
        recovered = Recovered::eNoMemory;
    }
    switch (recovered) {
        case Recovered::eNoMemory:
            PrintPastTheMemory("Failed Import ", inputPath, "recovery of a killed run");
            return false;
        case Recovered::eNotPutBack:
            // The record stays: a run over it would make the folder's state its own.
            PrintLine({"Failed Import ", inputPath, ": ", journalPath,
                       " kept: ", said.IsEmpty() ? "" : said.Text()});
            return false;
        case Recovered::eLockHeld:
            // The record of a run that is live on this input, where no lock of its
            // name could be had (a file system without locks).
            PrintLine({"Failed Convert ", inputPath, ": another process holds the input's lock"});
            return false;
        case Recovered::eIgnored:
            // Said once: the journal's name stays taken, so the run goes without one.
            PrintNote({"ignored ", journalPath, ": ", said.IsEmpty() ? "" : said.Text(),
                       "; converting without a journal"});
            return true;
        case Recovered::eDamaged:
            // Kept under a name no run recovers, so said once; the user's files it lists
            // are theirs to take back.
            PrintNote({journalPath, " is a damaged commit journal: ", said.IsEmpty() ? "" : said.Text()});
            return true;
        default:
            // What the recovery left for the user to see: a file made since kept, one of
            // theirs found nowhere.
            if (!said.IsEmpty()) PrintNote({journalPath, ": ", said.Text()});
            return true;
    }
}

OutputSet::OutputSet(const vuvuvu::FbxInputNames& names) : mInputPath(names.Path()) {
    mFiles.RunFolderStem(names.Leaf());
    mFiles.StageMediaIn(names.Folder(), names.MediaFolderName());
}

bool OutputSet::Commit(vuvuvu::FbxMadeFiles* keptWith) {
    using Committed = vuvuvu::FbxReplacingFileSet::Committed;
    const Committed committed = mFiles.Commit(keptWith);
    if (committed == Committed::eInPlace) {
        // The run's files stand; what they replaced and the system would not remove is
        // the user's to see.
        if (*mFiles.LeftBehind()) PrintNote({mFiles.LeftBehind()});
        return true;
    }
    const int error = mFiles.SystemError();
    if (committed == Committed::eNotFinished) {
        // Past the commit point: what stands stays, and each name not taken is said,
        // naming itself: the line names the run by its input.
        PrintLine({"Failed Convert ", mInputPath.empty() ? mFiles.FailedPath() : mInputPath.c_str(), ": ",
                   mFiles.LeftBehind()});
    } else if (committed == Committed::eNotMarked) {
        PrintLine({"Failed Convert ", mFiles.FailedPath(), ": the new files could not be put on the disk",
                   error ? ": " : "", error ? vuvuvu::FbxSystemErrorText(error) : ""});
    } else {
        PrintFailedFor("Failed Convert ", mFiles.FailedPath(), error);
    }
    return false;
}

OutputFile::~OutputFile() {
    if (!mFile.IsOpen()) return;
    mFile.Close();
    mOutputs->mFiles.Drop(mEntry);
}

bool OutputFile::Create(OutputSet& outputs, const std::string& path, Form form) {
    if (mFile.IsOpen()) return false;
    mOutputs = &outputs;
    mUsed = 0;
    mFailed = false;
    mEntry = outputs.mFiles.Create(path.c_str(), mFile, form == Form::eBinary);
    mError = mEntry >= 0 ? 0 : outputs.mFiles.SystemError();
    return mEntry >= 0;
}

void OutputFile::PutText(std::string_view text) {
    PutInt32(static_cast<int32_t>(text.size()));
    PutBytes(text.data(), text.size());
}

void OutputFile::PutBytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (mUsed == kChunk) Drain();
        const size_t piece = size < kChunk - mUsed ? size : kChunk - mUsed;
        std::memcpy(mBuffer + mUsed, bytes, piece);
        mUsed += piece;
        bytes += piece;
        size -= piece;
    }
}

void OutputFile::Drain() {
    // After a failed write the rest is dropped: the file is removed at Finish.
    if (!mFailed && mUsed > 0 && mFile.Write(mBuffer, mUsed) != mUsed) {
        mFailed = true;
        mError = errno != 0 ? errno : EIO;
    }
    mUsed = 0;
}

bool OutputFile::Finish() {
    if (!mFile.IsOpen()) return false;
    Drain();
    if (mFailed) {
        mFile.Close();
        mOutputs->mFiles.Drop(mEntry);
        return false;
    }
    if (mOutputs->mFiles.Finish(mEntry, mFile)) return true;
    mError = mOutputs->mFiles.SystemError();
    return false;
}

bool StartOutput(OutputFile& file, OutputSet& outputs, const std::string& path) {
    if (!file.Create(outputs, path)) {
        PrintFailedFor("Failed Convert ", path, file.Error());
        return false;
    }
    PrintLine({"Start Convert ", path});
    return true;
}

bool FinishOutput(OutputFile& file, const std::string& path) {
    if (file.Finish()) return true;
    PrintFailedFor("Failed Convert ", path, file.Error());
    return false;
}

std::string_view TextUpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

bool WriteSummaryFile(OutputSet& outputs, const std::string& path, std::string_view text) {
    PrintLine({"Output Textfile."});
    OutputFile file;
    if (file.Create(outputs, path, OutputFile::Form::eText)) {
        file.PutBytes(text.data(), text.size());
        if (file.Finish()) return true;
    }
    PrintFailedFor("Failed Convert ", path, file.Error());
    return false;
}

}  // namespace tarvik
