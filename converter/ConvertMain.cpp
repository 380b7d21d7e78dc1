#include "converter/ConvertMain.h"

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
#include "vuvuvu/base/FbxMadeFiles.h"
#include "vuvuvu/base/FbxMemoryAccount.h"
#include "vuvuvu/base/FbxMemoryLine.h"

namespace tarvik {

namespace {

constexpr const char* kUsage = "Usage: tarvik <file.fbx> [--uemodel] [--rootnomove]";

// What the process holds that the line cannot count: the heap's free room (chunks
// freed and not yet given back or reused), the threads' stacks, the code and the
// system's libraries (and, until it takes the handlers, libxml2's blocks). Measured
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

// The two writers and the commit, which keeps the run's media with its outputs; false
// after the line of the step that failed.
bool WriteOutputs(const ConversionContext& context, const std::string& inputPath,
                  vuvuvu::FbxMadeFiles& media) {
    try {
        OutputSet outputs(inputPath);
        return WriteModelFile(context, inputPath + ".bin", outputs) &&
               WriteAnimationFile(context, inputPath + ".anm", outputs) && outputs.Commit(&media);
    } catch (const std::bad_alloc&) {
        PrintLine({"Failed Convert ", inputPath});
        return false;
    }
}

}  // namespace

int64_t RunMemoryLimit(uint64_t inputBytes) {
    return vuvuvu::FbxMemoryAccount::LimitForFileSize(
               inputBytes > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(inputBytes)) -
           kProgramReserve;
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    if (argc < 2) return line;
    line.inputPath = argv[1];
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--uemodel") == 0) {
            line.ueModel = true;
        } else if (std::strcmp(argv[i], "--rootnomove") == 0) {
            line.rootNoMove = true;
        } else {
            PrintLine({"Invalid Option [", argv[i], "]."});
        }
    }
    if (line.ueModel) PrintLine({"Enable UEModel Option."});
    if (line.rootNoMove) PrintLine({"Enable Root NoMove Option."});
    return line;
}

int ConvertMain(int argc, const char* const* argv) {
    const CommandLine line = ReadCommandLine(argc, argv);
    if (!line.inputPath) {
        PrintLine({kUsage});
        return -1;
    }
    const std::string inputPath = line.inputPath;
    ConversionContext context;
    context.options.ueModel = line.ueModel;
    context.options.rootNoMove = line.rootNoMove;
    if (!MeasureInput(context, inputPath)) return -1;
    // Every allocation of the run, the library's and the program's, on every thread,
    // stays under the line, whatever the file: one that would pass it fails as out
    // of memory, and the stage it was in ends the run. A caller that replaced the
    // memory handlers (a test) keeps its own count.
    std::optional<vuvuvu::FbxMemoryLine> memoryLine;
    if (vuvuvu::FbxMemoryLine::CanOpen()) memoryLine.emplace(RunMemoryLimit(context.options.inputBytes));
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
