#include "converter/ConvertMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "converter/AnimationFileWriter.h"
#include "converter/ConsoleLines.h"
#include "converter/ConversionRecords.h"
#include "converter/ImportScene.h"
#include "converter/ModelFileWriter.h"
#include "converter/OutputFile.h"
#include "vuvuvu/base/files/FbxMadeFiles.h"
#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace tarvik {

namespace {

constexpr const char* kUsage = "Usage: tarvik <file.fbx> [--uemodel] [--rootnomove]";

// What the process holds that the line cannot count: the threads' stacks, the code,
// the system's libraries, the heap as it stood when the line opened (and, where the
// line cannot hold the heap, its free room: off glibc). With the heap held, the
// program alone peaks at 14.5 MiB on a 20 x 20 grid, all it holds included (5.6 MiB
// printing its usage), so the figure below, measured before the line held the heap's
// free room, keeps a margin for the system's own blocks outside the line. Measured
// with bench_ConvertReserveBench (release build, glibc 2.36, x86-64) over the 24
// rows of the peak-memory bench and the 652 files of the fixture catalogue: the
// program alone holds 5.0 MiB past its count (an empty file); the peak resident
// size stood at most 6.5 MiB above the line's peak (extras7_7400.fbx, its XML
// templates outside the line), 5.4 MiB on the rows that reach the line
// (templated_nodes.fbx); and at the millisecond sample of most resident, the
// resident size stood at most 26.7 MiB above the count (triangle_meshes.fbx, 23.2
// in the median of 8 runs, its count 20 MiB below its peak then: heap free room
// the later blocks did not reuse). The reserve is that most, rounded up.
constexpr int64_t kProgramReserve = int64_t{27} << 20;

// The least TARVIK_MEMORY_LIMIT takes: the reserve and a line of 5 MiB, which
// converts the bundled example (84 KB) with room to spare; the release program
// converts it from 28.1 MiB on, all it holds beside the line included.
constexpr int64_t kSmallestLimit = int64_t{32} << 20;
static_assert(kSmallestLimit > kProgramReserve, "a line is left above the reserve");

// The two writers and the commit, which keeps the run's media with its outputs; false
// after the message of the step that failed.
bool WriteOutputs(const ConversionContext& context, const std::string& inputPath,
                  vuvuvu::FbxMadeFiles& media) {
    try {
        OutputSet outputs(inputPath);
        return WriteModelFile(context, inputPath + ".bin", outputs) &&
               WriteAnimationFile(context, inputPath + ".anm", outputs) && outputs.Commit(&media);
    } catch (const std::bad_alloc&) {
        PrintPastTheMemory("Failed Convert ", inputPath, "outputs written");
        return false;
    }
}

}  // namespace

int64_t RunMemoryLimit(uint64_t inputBytes, int64_t setLimit) {
    const int64_t whole = setLimit > 0
                              ? setLimit
                              : vuvuvu::FbxMemoryAccount::LimitForFileSize(
                                    inputBytes > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(inputBytes));
    return whole > kProgramReserve ? whole - kProgramReserve : 0;
}

bool CountAccountFromLine(ConversionContext& context) {
    if (!context.memoryLine || !context.memoryLine->IsOpen()) return false;
    context.memory.Reset(context.memory.Limit(), context.memoryLine->Live());
    return true;
}

MemoryLimitSetting ReadMemoryLimit(const char* text) {
    if (!text || !*text) return {};
    int64_t bytes = 0;
    const char* at = text;
    for (; *at >= '0' && *at <= '9'; ++at) {
        if (bytes > (INT64_MAX - (*at - '0')) / 10) return {0, "is too large"};
        bytes = bytes * 10 + (*at - '0');
    }
    // K, M or G, as the last letter: 2 to the 10, 20 or 30.
    static constexpr const char* kSuffixes = "KMG";
    int shift = 0;
    const char* suffix = at != text && *at && !at[1] ? std::strchr(kSuffixes, *at) : nullptr;
    if (suffix) {
        shift = 10 * int(suffix - kSuffixes + 1);
        ++at;
    }
    if (at == text || *at) return {0, "is not a size (bytes, or a number with K, M or G)"};
    if (bytes == 0) return {0, "is not a positive size"};
    if (bytes > (INT64_MAX >> shift)) return {0, "is too large"};
    bytes <<= shift;
    static_assert(kSmallestLimit == int64_t{32} << 20, "the message gives the floor");
    if (bytes < kSmallestLimit) return {0, "is below the 32 MiB the program needs to convert"};
    return {bytes, nullptr};
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine arguments;
    if (argc < 2) return arguments;
    arguments.inputPath = argv[1];
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--uemodel") == 0) {
            arguments.ueModel = true;
        } else if (std::strcmp(argv[i], "--rootnomove") == 0) {
            arguments.rootNoMove = true;
        } else {
            PrintLine({"Invalid Option [", argv[i], "]."});
        }
    }
    if (arguments.ueModel) PrintLine({"Enable UEModel Option."});
    if (arguments.rootNoMove) PrintLine({"Enable Root NoMove Option."});
    return arguments;
}

int ConvertMain(int argc, const char* const* argv) {
    const CommandLine arguments = ReadCommandLine(argc, argv);
    if (!arguments.inputPath) {
        PrintLine({kUsage});
        return -1;
    }
    const std::string inputPath = arguments.inputPath;
    // First, as a database opens: what a run killed inside its commit left is put
    // right before this run reads or makes anything.
    if (!RecoverKilledCommit(inputPath)) return -1;
    // Before anything is read or made: a limit the user mistyped ends the run.
    const MemoryLimitSetting setLimit = ReadMemoryLimit(std::getenv(kMemoryLimitVariable));
    if (setLimit.fault) {
        PrintLine({"Failed Import ", inputPath, ": ", kMemoryLimitVariable, " ", setLimit.fault});
        return -1;
    }
    ConversionContext context;
    context.options.ueModel = arguments.ueModel;
    context.options.rootNoMove = arguments.rootNoMove;
    context.options.memoryLimit = setLimit.bytes;
    if (!MeasureInput(context, inputPath)) return -1;
    // Every allocation of the run, the library's and the program's, on every thread,
    // stays under the line, whatever the file: one that would pass it fails as out
    // of memory, and the stage it was in ends the run. A caller that replaced the
    // memory handlers (a test) keeps its own count.
    std::optional<vuvuvu::FbxMemoryLine> memoryLine;
    if (vuvuvu::FbxMemoryLine::CanOpen())
        memoryLine.emplace(RunMemoryLimit(context.options.inputBytes, context.options.memoryLimit));
    // Under a malloc put in glibc's place (LD_PRELOAD) the line counts what the blocks
    // hold, or nothing where that malloc does not tell it, and the heap around them is
    // not held: said once, beside the run's own lines.
    if (!vuvuvu::FbxMemoryLine::CountsBlockCost()) {
        std::fputs(memoryLine && memoryLine->IsOpen()
                       ? "tarvik: this process's malloc is not glibc's: TARVIK_MEMORY_LIMIT bounds the "
                         "blocks tarvik counts, not its resident size\n"
                       : "tarvik: this process's malloc does not tell the size of a block: "
                         "TARVIK_MEMORY_LIMIT is not held\n",
                   stderr);
    }
    if (memoryLine) context.memoryLine = &*memoryLine;
    // The media the read extracted beside the file stay only with this run's outputs:
    // a run that fails at any later step takes them back (the record's memory was
    // taken as they were made, so this needs none).
    vuvuvu::FbxMadeFiles media;
    if (!ImportScene(context, inputPath, media)) {
        media.Remove();
        return -1;
    }
    PrintLine({"Finish Import."});
    if (!WriteOutputs(context, inputPath, media)) {
        media.Remove();
        return -1;
    }
    PrintLine({"Finish Convert To BinaryFile."});
    return 0;
}

}  // namespace tarvik
