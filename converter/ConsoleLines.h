#pragma once
// Every message the converter prints goes through here: to standard output, ended
// with a newline and flushed at once, so a message reaches a pipe even when the
// process stops right after it. Nothing is written to standard error.

#include <initializer_list>
#include <string_view>

namespace tarvik {

// The parts one after the other, as one line; nothing is allocated, so the
// out-of-memory messages print too.
void PrintLine(std::initializer_list<std::string_view> parts);

// "<failed><path>: <the system's words for error>", or "<failed><path>" alone where
// error is 0 (no system call failed); nothing is allocated.
void PrintFailedFor(std::string_view failed, std::string_view path, int error);

// The words of every refusal for memory, the read's as the run's own.
inline constexpr std::string_view kPastTheMemory = "past the memory the file allows";

// After "Failed Import <input>" where the path names another file than the one the
// run holds, or none, once the read is done or has failed.
inline constexpr std::string_view kReplacedWhileRead =
    ": the input was replaced or removed while the run read it";

// "<failed><path>: <subject> past the memory the file allows (TARVIK_MEMORY_LIMIT
// raises it)": a stage refused for memory, by the run's account or by its line,
// naming what it was reading or building. It allocates nothing, so it can be said
// where memory ran out.
void PrintPastTheMemory(std::string_view failed, std::string_view inputPath, std::string_view subject);

}  // namespace tarvik
