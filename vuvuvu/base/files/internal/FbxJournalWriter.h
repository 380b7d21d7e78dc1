#pragma once
// Writes the journal of one commit (FbxCommitJournal.h says what it holds and why).
// The text is made first, under the commit lock and outside the hold, since it takes
// memory; writing, marking and removing it are system calls only, for inside the hold.

#include <cstdint>
#include <string>
#include <vector>

namespace vuvuvu {

class FbxMadeFiles;

class FbxJournalWriter {
public:
    FbxJournalWriter() = default;
    // Closes the record; what is on the disk stays.
    ~FbxJournalWriter();
    FbxJournalWriter(const FbxJournalWriter&) = delete;
    FbxJournalWriter& operator=(const FbxJournalWriter&) = delete;

    // Throws std::bad_alloc, as the notes below do.
    void Start(const char* journalPath, const char* mediaFolderName);
    // A path of the set and its new file beside it.
    void NoteOutput(const char* path, const char* newPath);
    // A path whose entry goes at the commit.
    void NoteSkipped(const char* path);
    // What the record holds inside the media folder; entries elsewhere stay unnamed.
    void NoteMedia(const FbxMadeFiles& media);
    // False when a path is not in the journal's folder: the commit then goes without.
    bool CanJournal() const { return !mPath.empty() && mNamesFit; }

    // The record on the disk, ahead of the first rename; false when it cannot be (its
    // name taken), and then the commit goes on without one.
    bool Write();
    // The commit point: every new file is in place.
    void MarkCommitted();
    void Remove();

private:
    void NoteEarlier(const std::string& leaf, const char* path);

    std::string mPath;
    std::string mFolder;
    std::string mAbsoluteFolder;
    std::string mMediaName;
    std::string mText;
    std::vector<std::string> mMediaFolders;  // where the media's set-aside files wait
    bool mNamesFit = true;
    int mDescriptor = -1;
};

}  // namespace vuvuvu
