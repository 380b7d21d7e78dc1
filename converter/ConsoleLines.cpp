#include "converter/ConsoleLines.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "converter/ConversionRecords.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace tarvik {

namespace {

// The length of the character at `at` when it is valid UTF-8 that a terminal prints
// as text, else 0: the byte at `at` is then escaped alone, and the scan goes on at the
// next, so one bad byte never hides the bytes after it.
size_t PrintableLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return lead >= 0x20 && lead != 0x7f && lead != '\\' ? 1 : 0;
    // 0x80 to 0xc1 start no character (0xc0 and 0xc1 only overlong ones), nor does
    // 0xf5 or above (past U+10FFFF).
    if (lead < 0xc2 || lead > 0xf4) return 0;
    const size_t length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    if (text.size() - at < length) return 0;
    // The second byte's range rules out the overlong forms, the surrogates and the
    // codes past U+10FFFF; 0xc2 0x80 to 0xc2 0x9f are the C1 controls.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead == 0xc2) low = 0xa0;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = at + 2; i < at + length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
    }
    return length;
}

// A line in a buffer of its own, handed to the stream in a few writes.
class LineWriter {
public:
    explicit LineWriter(std::FILE* stream) : mStream(stream) {}

    void Add(std::string_view piece) {
        if (piece.empty()) return;
        if (piece.size() > sizeof mBuffer - mUsed) Flush();
        if (piece.size() > sizeof mBuffer) {
            std::fwrite(piece.data(), 1, piece.size(), mStream);
            return;
        }
        std::memcpy(mBuffer + mUsed, piece.data(), piece.size());
        mUsed += piece.size();
    }

    void AddEscaped(std::string_view text) {
        EscapeForConsole(text, [this](std::string_view piece) { Add(piece); });
    }

    void End() {
        Add("\n");
        Flush();
        std::fflush(mStream);
    }

private:
    void Flush() {
        if (mUsed > 0) std::fwrite(mBuffer, 1, mUsed, mStream);
        mUsed = 0;
    }

    std::FILE* mStream;
    size_t mUsed = 0;
    char mBuffer[512] = {};
};

}  // namespace

void EscapeForConsole(std::string_view text, vuvuvu::FbxFunctionRef<void(std::string_view)> write) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    size_t shown = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = PrintableLength(text, at);
        if (length > 0) {
            at += length;
            continue;
        }
        if (at > shown) write(text.substr(shown, at - shown));
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\') {
            write("\\\\");
        } else {
            const char escape[] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xf]};
            write(std::string_view(escape, sizeof escape));
        }
        shown = ++at;
    }
    if (at > shown) write(text.substr(shown, at - shown));
}

void PrintLine(std::initializer_list<std::string_view> parts) {
    LineWriter line(stdout);
    for (std::string_view part : parts) line.AddEscaped(part);
    line.End();
}

void PrintNote(std::initializer_list<std::string_view> parts) {
    LineWriter line(stderr);
    line.Add("tarvik: ");
    for (std::string_view part : parts) line.AddEscaped(part);
    line.End();
}

void PrintFailedFor(std::string_view failed, std::string_view path, int error) {
    if (error == 0) {
        PrintLine({failed, path});
    } else {
        PrintLine({failed, path, ": ", vuvuvu::FbxSystemErrorText(error)});
    }
}

void PrintPastTheMemory(std::string_view failed, std::string_view inputPath, std::string_view subject) {
    // Only a refusal of the limit is lifted by a higher one.
    if (vuvuvu::FbxLastMemoryRefusal() == vuvuvu::FbxMemoryRefusal::eSystem) {
        PrintLine({failed, inputPath, ": ", subject, " ", kPastTheSystemMemory});
    } else {
        PrintLine({failed, inputPath, ": ", subject, " ", kPastTheMemory, kMemoryRemedy});
    }
}

}  // namespace tarvik
