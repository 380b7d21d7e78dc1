#pragma once
// The output files of one run, written through a buffer. Numbers go out
// little-endian whatever the host, texts as an int32 length and their bytes.
// Each file goes to a new file beside its name; the names are taken together at
// the end of the run (OutputSet::Commit), so a run that fails or that a signal
// stops leaves the earlier outputs as they were and no new file. A symbolic link of
// an output's name is replaced, never written through.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "vuvuvu/base/commit/FbxFileLock.h"
#include "vuvuvu/base/commit/FbxInputNames.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/FbxDiskFile.h"

namespace tarvik {

// The files a run writes and the names it leaves empty, as one
// vuvuvu::FbxReplacingFileSet: until Commit the new files wait in the run's own folder
// beside the input, which goes when the set does and, once the program has started
// (vuvuvu::FbxStartProgram), when a signal ends the process.
class OutputSet {
public:
    // With the input's names, the run folder is named by the input, and the set stages
    // the media the read makes in the input's media folder in it too
    // (vuvuvu::FbxInputNames), so that they take their names with the outputs;
    // the next run recovers it first (RecoverKilledCommit). It takes no lock: the run
    // holds the input's for its whole length (ConvertMain), so runs on one input never
    // overlap. Throws std::bad_alloc.
    OutputSet() = default;
    explicit OutputSet(const vuvuvu::FbxInputNames& names);

    // A name this run writes nothing to: an earlier run's file there goes at Commit,
    // so it is not taken for part of this run's outputs.
    void Skip(const std::string& path) { mFiles.Skip(path.c_str()); }

    // Puts every file in place of its name and removes the skipped names. False
    // after "Failed Convert <path>", printed once the signals are open again, with
    // every name as it was before the run: when a file of the set was not written
    // whole; when a name could not be taken ("Failed Convert <path>: <why>", the
    // earlier files put back); when the new files or the commit point could not be
    // put on the disk ("Failed Convert <path>: the new files could not be put on the
    // disk: <why>"). Past the commit point (the list's rename) a name kept or a step
    // the system refused, a flush too, fails the run with what stands in place: "Failed
    // Convert <input>: <each name or folder and why>; the next run finishes the commit
    // from <run folder>", or "...: <name> was made meanwhile and stays; the run's file
    // stays as <kept file>". The staged media take their names with the outputs. With
    // `keptWith`, what the record holds (media made outside the media folder) stands
    // with the outputs once they are in place, kept in the same step
    // (vuvuvu::FbxReplacingFileSet::Commit).
    bool Commit(vuvuvu::FbxMadeFiles* keptWith = nullptr);

    // The set that stages the read's media until the commit (ImportScene).
    vuvuvu::FbxReplacingFileSet* MediaStage() { return &mFiles; }

private:
    friend class OutputFile;
    vuvuvu::FbxReplacingFileSet mFiles;
    std::string mInputPath;
};

// The journal of what a run's read makes: "<input>.journal", beside the outputs.
std::string JournalPathOf(const std::string& inputPath);
// What a run on the input killed while writing its outputs or inside its commit left,
// put right (the outputs all earlier or all its own, the user's media files back at
// their names, no temporary left), before anything else is read or made, with the
// input's lock held by the caller: its run folder first (finished forward past its
// commit point, with its journal; removed before it), then a journal left alone (of a
// run killed during its read, or of an earlier build). After "Failed Import <input>:
// <what was kept and why>" when a run folder's step was refused (the folder kept for
// the next run); entries at a run folder's name that are none are left, said once on
// standard error. A damaged record moves nothing, said nothing of;
// one that is not the user's own (another user's in a shared folder, one others may
// write) stays as it is, said once on standard error, and the run goes without a
// journal. False after "Failed Import <input>: out of memory ..." when memory ran
// out, after "Failed Import <input>: <journal> kept: could not ..." when a step
// failed or nothing the record names was found (the record then kept for the next
// run), or after "Failed Convert <input>: another process holds the input's lock"
// when the record is a live run's (one that could take no lock of the names, on a file
// system without locks). `inputLock` and `mediaLock` are the run's locks of the input's
// name and of its media folder's (none where that is the input's own, whose lock is
// the first): where one holds (a file system with locks), a run
// folder whose mark names that name is a killed run's whatever process its mark names.
// `names` are the input's, as the run takes them (ConvertMain): <input> is their path.
bool RecoverKilledCommit(const vuvuvu::FbxInputNames& names, const vuvuvu::FbxFileLock& inputLock,
                         const vuvuvu::FbxFileLock& mediaLock);

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file opened and never finished is dropped as a failed one.
    ~OutputFile();

    // How line ends are written: as they are, or in the platform's text form.
    enum class Form { eBinary, eText };

    // Opens the new file for the path in the set; false when it cannot be created or
    // the path is a folder, std::bad_alloc when memory runs out, the C library's for
    // the file's stream included. Whatever is at the path stays as it is until Commit.
    bool Create(OutputSet& outputs, const std::string& path, Form form = Form::eBinary);

    void PutInt32(int32_t value) { PutWord(static_cast<uint32_t>(value)); }
    void PutFloat(float value) { PutWord(std::bit_cast<uint32_t>(value)); }
    // int32 length, then the bytes.
    void PutText(std::string_view text);
    void PutBytes(const void* data, size_t size);

    // Floats or int32 values in a row, each as a file field.
    template <typename T>
    void PutWords(const T* values, size_t count) {
        static_assert(sizeof(T) == 4);
        while (count > 0) {
            const size_t piece = count < kChunk / 4 ? count : kChunk / 4;
            unsigned char* out = Reserve(piece * 4);
            for (size_t i = 0; i < piece; ++i) StoreWord(std::bit_cast<uint32_t>(values[i]), out + 4 * i);
            mUsed += piece * 4;
            values += piece;
            count -= piece;
        }
    }

    // Writes what is buffered and closes the file, which then waits in the set for
    // Commit. False when any write, the flush or the close failed: then the new file
    // is removed and the path left as it was.
    bool Finish();
    // After a Create or Finish that failed, the system's error number that says why
    // (ENOSPC, EIO, EDQUOT, EFBIG ...); 0 where none did.
    int Error() const { return mError; }

private:
    static constexpr size_t kChunk = size_t(1) << 16;

    static void StoreWord(uint32_t word, unsigned char* p) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &word, 4);
        } else {
            p[0] = static_cast<unsigned char>(word);
            p[1] = static_cast<unsigned char>(word >> 8);
            p[2] = static_cast<unsigned char>(word >> 16);
            p[3] = static_cast<unsigned char>(word >> 24);
        }
    }
    void PutWord(uint32_t word) {
        StoreWord(word, Reserve(4));
        mUsed += 4;
    }
    // Room for size bytes (at most kChunk) at the end of the buffer.
    unsigned char* Reserve(size_t size) {
        if (kChunk - mUsed < size) Drain();
        return mBuffer + mUsed;
    }
    void Drain();

    vuvuvu::FbxDiskFile mFile;
    OutputSet* mOutputs = nullptr;
    int32_t mEntry = -1;
    size_t mUsed = 0;
    bool mFailed = false;
    int mError = 0;
    unsigned char mBuffer[kChunk];
};

// The console lines around one binary output: "Start Convert <path>" once the file
// is created; "Failed Convert <path>: <the system's reason>" when it cannot be
// created or written whole (then false).
bool StartOutput(OutputFile& file, OutputSet& outputs, const std::string& path);
bool FinishOutput(OutputFile& file, const std::string& path);

// What printf's "%s" prints of a text: the bytes before its first NUL.
std::string_view TextUpToNul(std::string_view text);

// Writes a summary: "Output Textfile.", then the text as a text file of the set.
// False, after "Failed Convert <path>: <the system's reason>" and with no new file
// left, when it cannot be written whole.
bool WriteSummaryFile(OutputSet& outputs, const std::string& path, std::string_view text);

}  // namespace tarvik
