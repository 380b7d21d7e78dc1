#pragma once
// Every message the converter prints goes through here: to standard output, ended
// with a newline and flushed at once, so a message reaches a pipe even when the
// process stops right after it; only the notes beside the run's own lines (a
// recovery's, what a run could not remove, a malloc not glibc's) go to standard error
// (PrintNote).
//
// A line quotes bytes that are not ours: names and values from the file, the paths of
// its media, the input path and options as given. None of them reaches the terminal
// as it is, or a file could set the terminal's title, clear its screen or recolour it:
// every part of every line is shown as EscapeForConsole shows it. Our own words are
// printable ASCII without a backslash, which pass unchanged.

#include <initializer_list>
#include <string_view>

#include "vuvuvu/base/containers/FbxFunctionRef.h"

namespace tarvik {

// Hands `write` the text in pieces, as a terminal may show it, escaped the way
// `ls -b` escapes a name but in hex: valid printable UTF-8 passes as it is; a control
// byte (C0 and DEL), each of the two bytes of a C1 control (U+0080 to U+009F), and
// each byte that is no part of a valid UTF-8 character (a lone continuation byte, a
// cut or overlong sequence, a surrogate, a code past U+10FFFF) becomes "\xHH", two
// lowercase hex digits; a backslash becomes "\\", so that what a line shows reads back
// to one byte string. Nothing is allocated.
void EscapeForConsole(std::string_view text, vuvuvu::FbxFunctionRef<void(std::string_view)> write);

// The parts one after the other, as one line; nothing is allocated, so the
// out-of-memory messages print too.
void PrintLine(std::initializer_list<std::string_view> parts);

// The same, as one line on standard error, prefixed by "tarvik: ": what the user
// should know beside the run's own lines.
void PrintNote(std::initializer_list<std::string_view> parts);

// "<failed><path>: <the system's words for error>", or "<failed><path>" alone where
// error is 0 (no system call failed); nothing is allocated.
void PrintFailedFor(std::string_view failed, std::string_view path, int error);

// The words of every refusal for memory, the read's as the run's own.
inline constexpr std::string_view kPastTheMemory = "past the memory the file allows";

// After "Failed Import <input>" where the path names another file than the one the
// run holds, or none, once the read is done or has failed.
inline constexpr std::string_view kReplacedWhileRead =
    ": the input was replaced or removed while the run read it";

// After "Failed Import <input>" where the file the run holds is shorter than it was
// when the run took it: it was cut in place while the run read it.
inline constexpr std::string_view kCutWhileRead = ": the input was cut while the run read it";

// The words of a refusal by the system: the heap gave no memory, short of the run's
// limit, which a higher one would not lift.
inline constexpr std::string_view kPastTheSystemMemory =
    "past the memory the system gives (short of the run's limit)";

// "<failed><path>: <subject> past the memory the file allows (TARVIK_MEMORY_LIMIT
// raises it)": a stage refused for memory, by the run's account or by its line,
// naming what it was reading or building; "<failed><path>: <subject> " and
// kPastTheSystemMemory where the last block refused was the system's
// (vuvuvu::FbxLastMemoryRefusal). It allocates nothing, so it can be said where memory
// ran out.
void PrintPastTheMemory(std::string_view failed, std::string_view inputPath, std::string_view subject);

}  // namespace tarvik
