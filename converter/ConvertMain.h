#pragma once
// The program: reads the command line, imports and extracts the scene, runs the
// writers, and answers the exit status, 0 or -1.
//
//     tarvik <file.fbx> [--uemodel] [--rootnomove]

#include <cstdint>

namespace tarvik {

struct ConversionContext;

struct CommandLine {
    const char* inputPath = nullptr;  // null when no argument was given
    bool ueModel = false;
    bool rootNoMove = false;
};

// Options are compared whole and case-sensitively; each unknown one prints its
// "Invalid Option [...]." line, and the lines of the options given follow, once
// each, in a fixed order.
CommandLine ReadCommandLine(int argc, const char* const* argv);

int ConvertMain(int argc, const char* const* argv);

}  // namespace tarvik
