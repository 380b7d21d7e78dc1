/*
 * Builds ReadString on the virtual Read, one byte per call, so nothing past the ending byte is
 * consumed.
 */
#include "vuvuvu/base/files/FbxUserStream.h"

namespace vuvuvu {

FbxUserStream::~FbxUserStream() = default;

char* FbxUserStream::ReadString(char* buffer, int32_t size, bool stopAtSpace) {
    if (!buffer || size < 1) return nullptr;
    int32_t stored = 0;
    // One place is kept for the terminator: size 4 on "abcdef" stores "abc" and leaves "def"
    // unread.
    while (stored < size - 1) {
        unsigned char byte = 0;
        if (Read(&byte, 1) != 1) {
            if (stored == 0) return nullptr;
            break;
        }
        if (stopAtSpace) {
            if (byte == ' ' || (byte >= 9 && byte <= 13)) break;
            buffer[stored++] = static_cast<char>(byte);
        } else {
            buffer[stored++] = static_cast<char>(byte);
            if (byte == '\r' || byte == '\n') break;
        }
    }
    buffer[stored] = '\0';
    return buffer;
}

}  // namespace vuvuvu
