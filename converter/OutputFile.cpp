#include "converter/OutputFile.h"

#include "converter/ConsoleLines.h"
#include "vuvuvu/base/FbxFileFunctions.h"

namespace tarvik {

OutputFile::~OutputFile() {
    if (mFile.IsOpen()) Discard();
}

bool OutputFile::Create(const std::string& path, Form form) {
    mPath = path;
    mUsed = 0;
    mFailed = false;
    return mFile.CreateReplacing(path.c_str(), form == Form::eBinary);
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
    // After a failed write the rest is dropped: the file is deleted at Finish.
    if (!mFailed && mUsed > 0 && mFile.Write(mBuffer, mUsed) != mUsed) mFailed = true;
    mUsed = 0;
}

bool OutputFile::Finish() {
    if (!mFile.IsOpen()) return false;
    Drain();
    // Closing flushes the stream; a full disk often shows only there.
    if (!mFailed && mFile.CloseReplacing()) return true;
    Discard();
    return false;
}

void OutputFile::Discard() {
    mFile.Close();
    // Removes the name itself: a link goes, what it points at stays.
    vuvuvu::FbxDeleteFile(mPath.c_str());
}

bool StartOutput(OutputFile& file, const std::string& path) {
    if (!file.Create(path)) {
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

bool WriteSummaryFile(const std::string& path, std::string_view text) {
    PrintLine({"Output Textfile."});
    OutputFile file;
    if (file.Create(path, OutputFile::Form::eText)) {
        file.PutBytes(text.data(), text.size());
        if (file.Finish()) return true;
    }
    PrintLine({"Failed Convert ", path});
    return false;
}

}  // namespace tarvik
