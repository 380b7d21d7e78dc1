#pragma once
// One output file of the converter, written through a buffer. Numbers go out
// little-endian whatever the host, texts as an int32 length and their bytes.
// The bytes go to a new file beside the name, which takes the name only once
// every write, the flush and the close succeeded: a symbolic link of that name is
// replaced, never written through, and a run never leaves a partial output behind.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "vuvuvu/base/FbxDiskFile.h"

namespace tarvik {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file opened and never finished is dropped as a failed one.
    ~OutputFile();

    // How line ends are written: as they are, or in the platform's text form.
    enum class Form { eBinary, eText };

    // Opens the new file for the path; false when it cannot be created or the path
    // is a folder. Whatever is at the path stays as it is until Finish.
    bool Create(const std::string& path, Form form = Form::eBinary);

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

    // Writes what is buffered, closes the file and puts it in place of the path
    // (a link or file there is replaced). False when any write, the flush, the close
    // or the rename failed: then the new file is deleted and so is what the path
    // named, which would otherwise pass for this run's output.
    bool Finish();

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
    void Discard();

    vuvuvu::FbxDiskFile mFile;
    std::string mPath;
    size_t mUsed = 0;
    bool mFailed = false;
    unsigned char mBuffer[kChunk];
};

// The console lines around one binary output: "Start Convert <path>" once the file
// is created; "Failed Convert <path>" when it cannot be created or written whole
// (then false).
bool StartOutput(OutputFile& file, const std::string& path);
bool FinishOutput(OutputFile& file, const std::string& path);

// What printf's "%s" prints of a text: the bytes before its first NUL.
std::string_view TextUpToNul(std::string_view text);

// Writes a summary: "Output Textfile.", then the text as a text file. False, after
// "Failed Convert <path>" and with nothing left on disk, when it cannot be written
// whole.
bool WriteSummaryFile(const std::string& path, std::string_view text);

}  // namespace tarvik
