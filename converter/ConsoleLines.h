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

}  // namespace tarvik
