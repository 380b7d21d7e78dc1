#pragma once
// Text services the library would take from the Windows runtime: UTF-8 <-> UTF-16
// conversion, C-locale character classes, case-insensitive compare, a reentrant
// tokenizer and bounded printf-style formatting. Internal to the library.
// Other platform concerns (files, threads, time) live in their own files here.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace vuvuvu::platform {

// UTF-8 to UTF-16 as the Windows UTF-8 code page converts: every ill-formed
// sequence (stray continuation, truncated, overlong, encoded surrogate, above
// U+10FFFF) becomes one U+FFFD per maximal invalid subpart; code points above
// U+FFFF become surrogate pairs. NUL bytes are converted like any character.
// Returns the units written; with a null destination, the units needed. When
// the destination is too small, returns 0 (its contents are then unspecified).
// Never produces more units than source bytes.
size_t Utf8ToUtf16(const char* source, size_t sourceBytes, char16_t* destination, size_t destinationUnits);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD (EF BF BD). Same return
// rules as above. Never produces more than 3 bytes per source unit.
size_t Utf16ToUtf8(const char16_t* source, size_t sourceUnits, char* destination, size_t destinationBytes);

// Units before the first zero unit.
size_t Utf16Length(const char16_t* text);

// The C locale's character classes, whatever locale the process runs in, so that
// case folding and trimming never depend on the user's environment. Bytes above
// 0x7F are left alone.
char AsciiToLower(char ch);
char AsciiToUpper(char ch);
bool IsAsciiSpace(char ch);

// Byte-wise compare after ASCII lower-casing, as unsigned bytes; negative, zero or
// positive. Null compares as the empty text.
int CompareIgnoringCase(const char* a, const char* b);

// Reentrant tokenizer: the first call passes the text (which it writes NULs into),
// later calls pass null; context carries the position. Returns null when no
// token is left. A null delimiter set counts as empty.
char* Tokenize(char* text, const char* delimiters, char** context);

// Bounded formatting into a caller buffer: never writes more than bufferSize
// bytes and always terminates when bufferSize > 0 (the text is cut to fit).
// Returns the length the full text has (>= bufferSize means it was cut), or -1
// on an encoding error (the buffer then holds the empty text).
int FormatV(char* buffer, size_t bufferSize, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int Format(char* buffer, size_t bufferSize, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace vuvuvu::platform
