#include "converter/OutputFile.h"

#include <algorithm>

#include "converter/ConsoleLines.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformInterrupts.h"

namespace tarvik {

namespace platform = vuvuvu::platform;

namespace {

// SIGINT and SIGTERM wait while it lives.
class InterruptHold {
public:
    InterruptHold() : mHeld(platform::HoldInterrupts()) {}
    ~InterruptHold() { platform::ReleaseInterrupts(mHeld); }
    InterruptHold(const InterruptHold&) = delete;
    InterruptHold& operator=(const InterruptHold&) = delete;

private:
    int mHeld;
};

}  // namespace

OutputSet::~OutputSet() {
    for (size_t i = 0; i < mEntries.size(); ++i) Drop(i);
}

void OutputSet::Skip(const std::string& path) {
    mSkipped.push_back(path);
}

std::FILE* OutputSet::CreateBeside(const std::string& path, const char* mode, size_t& entry) {
    platform::FileStatus status;
    if (path.empty() || (platform::StatPathNoFollow(path.c_str(), status) && status.isFolder)) return nullptr;
    // The new name is the path with a random ending, in the same folder so that the
    // rename stays on one file system; a long last part is cut so the ending fits.
    constexpr size_t kLeafKept = 200;
    const size_t slash = path.rfind('/');
    const size_t folderLength = slash == std::string::npos ? 0 : slash + 1;
    Entry added;
    added.path = path;
    added.newPath = path.substr(0, folderLength + std::min(path.size() - folderLength, kLeafKept)) + ".XXXXXX";
    mEntries.reserve(mEntries.size() + 1);
    std::FILE* file = nullptr;
    {
        // A signal between the creation and the arming would leave the file behind.
        const InterruptHold hold;
        file = platform::CreateUniqueFile(added.newPath.data(), mode);
        if (!file) return nullptr;
        added.interruptSlot = platform::ArmInterruptRemoval(added.newPath.c_str());
        if (added.interruptSlot < 0) {
            std::fclose(file);
            platform::RemoveFile(added.newPath.c_str());
            return nullptr;
        }
    }
    entry = mEntries.size();
    mEntries.push_back(std::move(added));
    return file;
}

void OutputSet::Drop(size_t entry) {
    Entry& dropped = mEntries[entry];
    if (dropped.interruptSlot < 0) return;
    platform::RemoveFile(dropped.newPath.c_str());
    platform::DisarmInterruptRemoval(dropped.interruptSlot);
    dropped.interruptSlot = -1;
    dropped.whole = false;
}

void OutputSet::RemoveAll(size_t placed) {
    for (size_t i = 0; i < mEntries.size(); ++i) {
        // Before `placed` the name holds this run's file; from there on the earlier one.
        if (i >= placed) Drop(i);
        platform::RemoveFile(mEntries[i].path.c_str());
    }
    for (const std::string& path : mSkipped) platform::RemoveFile(path.c_str());
}

bool OutputSet::Commit() {
    for (const Entry& entry : mEntries) {
        if (!entry.whole) {
            PrintLine({"Failed Convert ", entry.path});
            return false;
        }
    }
    const InterruptHold hold;
    for (size_t placed = 0; placed < mEntries.size(); ++placed) {
        Entry& entry = mEntries[placed];
        if (!platform::ReplacePath(entry.newPath.c_str(), entry.path.c_str())) {
            // Part of this run beside part of the earlier one would pass for one set.
            const std::string path = entry.path;
            RemoveAll(placed);
            PrintLine({"Failed Convert ", path});
            return false;
        }
        platform::DisarmInterruptRemoval(entry.interruptSlot);
        entry.interruptSlot = -1;
    }
    for (const std::string& path : mSkipped) platform::RemoveFile(path.c_str());
    mEntries.clear();
    mSkipped.clear();
    return true;
}

OutputFile::~OutputFile() {
    if (!mFile) return;
    std::fclose(mFile);
    mOutputs->Drop(mEntry);
}

bool OutputFile::Create(OutputSet& outputs, const std::string& path, Form form) {
    if (mFile) return false;
    mOutputs = &outputs;
    mUsed = 0;
    mFailed = false;
    mFile = outputs.CreateBeside(path, form == Form::eBinary ? "wb" : "w", mEntry);
    return mFile != nullptr;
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
    if (!mFailed && mUsed > 0 && std::fwrite(mBuffer, 1, mUsed, mFile) != mUsed) mFailed = true;
    mUsed = 0;
}

bool OutputFile::Finish() {
    if (!mFile) return false;
    Drain();
    // Closing flushes the stream; a full disk often shows only there.
    const bool closed = std::fclose(mFile) == 0;
    mFile = nullptr;
    if (!mFailed && closed) {
        mOutputs->mEntries[mEntry].whole = true;
        return true;
    }
    mOutputs->Drop(mEntry);
    return false;
}

bool StartOutput(OutputFile& file, OutputSet& outputs, const std::string& path) {
    if (!file.Create(outputs, path)) {
        PrintLine({"Failed Convert ", path});
        return false;
    }
    PrintLine({"Start Convert ", path});
    return true;
}

bool FinishOutput(OutputFile& file, const std::string& path) {
    if (file.Finish()) return true;
    PrintLine({"Failed Convert ", path});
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
    PrintLine({"Failed Convert ", path});
    return false;
}

}  // namespace tarvik
