#include "converter/ConvertMain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "converter/AnimationFileWriter.h"
#include "converter/ConsoleLines.h"
#include "converter/ConversionRecords.h"
#include "converter/ImportScene.h"
#include "converter/ModelFileWriter.h"
#include "converter/OutputFile.h"
#include "vuvuvu/FbxAllSubsystems.h"
#include "vuvuvu/base/commit/FbxFileLock.h"
#include "vuvuvu/base/commit/FbxInputNames.h"
#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxHeldFile.h"
#include "vuvuvu/base/files/FbxRandomBytes.h"
#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace tarvik {

namespace {

constexpr const char* kUsage = "Usage: tarvik <file.fbx> [--uemodel] [--rootnomove]";

// What the process holds that the line cannot count comes off the limit. Where the
// line holds the heap (its growth and free room), that is what the process holds
// resident as the line opens (code, stacks, the system's libraries, the heap as it
// stands), read from the system, and what it may yet make resident beside the line:
// the code and data pages not run yet (the program's are 3.3 MiB) and the decode
// threads' stacks. Measured with bench_ConvertReserveBench (release build, glibc
// 2.36, x86-64) over the rows of the peak-memory bench and the fixture catalogue, the
// program alone holds 5.0 MiB past its count (an empty file), and the peak resident
// size stood at most 6.5 MiB above the line's peak, what was resident as the line
// opened included. The margin below is that, rounded up.
constexpr int64_t kUnseenGrowth = int64_t{8} << 20;
// What is resident as the line opens is read to the whole MiB above: it moves by up to
// a fifth of a MiB from run to run as address randomisation places the program and its
// libraries, and a line that followed it would let a file that nearly fills it convert
// in one run and fail in the next.
constexpr int64_t kResidentStep = int64_t{1} << 20;
// Where the line does not hold the heap, or the system does not tell the resident
// size: the most the resident size was seen above the count at any sample (26.7 MiB,
// triangle_meshes.fbx, before the line held the heap's free room), rounded up.
constexpr int64_t kProgramReserve = int64_t{27} << 20;

// The least TARVIK_MEMORY_LIMIT takes: the fixed reserve and a line of 5 MiB, which
// converts the bundled example (84 KB) with room to spare, whichever reserve comes
// off; the release program converts it from 28.1 MiB on, all it holds beside the line
// included.
constexpr int64_t kSmallestLimit = int64_t{32} << 20;
static_assert(kSmallestLimit > kProgramReserve, "a line is left above the reserve");

// The two writers and the commit, which keeps the run's media with its outputs; false
// after the message of the step that failed.
bool WriteOutputs(const ConversionContext& context, const std::string& inputPath, OutputSet& outputs,
                  vuvuvu::FbxMadeFiles& media) {
    try {
        return WriteModelFile(context, inputPath + ".bin", outputs) &&
               WriteAnimationFile(context, inputPath + ".anm", outputs) && outputs.Commit(&media);
    } catch (const std::bad_alloc&) {
        PrintPastTheMemory("Failed Convert ", inputPath, "outputs written");
        return false;
    }
}

// Whether the lock of the name was taken, or the file system offers none: false after
// the run's failure line, naming the lock file, where something else stands at its
// name or none can be made there, or after `heldElsewhere` where another holds it.
bool TookNameLock(const std::string& inputPath, const std::string& name, vuvuvu::FbxFileLock& lock,
                  int32_t waitMilliseconds, const std::string& heldElsewhere, bool& noLocks) {
    if (lock.TakeName(name.c_str(), waitMilliseconds)) {
        noLocks = noLocks || !lock.IsHeld();
        return true;
    }
    if (lock.HeldElsewhere()) {
        PrintLine({"Failed Convert ", inputPath, ": ", heldElsewhere});
    } else {
        PrintLine({"Failed Convert ", name, vuvuvu::FbxFileLock::kNameLockEnding, ": ", lock.Refusal()});
    }
    return false;
}

// The names beside the input (vuvuvu::FbxInputNames), its own and its media folder's as
// its folder holds them: two spellings of one file, on a file system that takes case for
// none (exFAT, vfat), are one input. What is no regular file keeps its names as given
// (the read refuses it). False after the run's failure line where a look they need was
// refused (the other spellings' runs could not be kept out) or memory ran out.
bool NameInput(const char* given, bool regular, std::optional<vuvuvu::FbxInputNames>& names) {
    try {
        using Spelling = vuvuvu::FbxInputNames::Spelling;
        names.emplace(given, regular ? Spelling::eAsStored : Spelling::eAsGiven);
    } catch (const std::bad_alloc&) {
        // The run's first allocations from the library, as the output set's are.
        PrintPastTheMemory("Failed Import ", given, "scene read");
        return false;
    }
    if (names->Refusal() == 0) return true;
    PrintLine({"Failed Import ", given, ": could not read how its folder spells its name: ",
               vuvuvu::FbxSystemErrorText(names->Refusal())});
    return false;
}

// The run's locks of the names beside the input: its own, and its media folder's,
// which runs on other inputs may share (none where the media folder's name is the
// input's own: its lock is the input's). False after the run's failure line when
// another holds one, no lock file can be had or memory ran out. A file system that
// offers no lock is said once, on the standard error, and the run goes on.
bool LockNames(const vuvuvu::FbxInputNames& names, vuvuvu::FbxFileLock& inputLock,
               vuvuvu::FbxFileLock& mediaLock, int32_t waitMilliseconds) {
    const std::string inputPath = names.Path();
    try {
        bool noLocks = false;
        const char* media = names.MediaFolderLockName();
        if (!TookNameLock(inputPath, names.InputLockName(), inputLock, waitMilliseconds,
                          "another process holds the input's lock", noLocks) ||
            (media &&
             !TookNameLock(inputPath, media, mediaLock, waitMilliseconds,
                           std::string("another process holds the lock of the media folder ") + media,
                           noLocks)))
            return false;
        if (noLocks)
            PrintNote({"the file system offers no locks: another run on this input is not kept out"});
        return true;
    } catch (const std::bad_alloc&) {
        PrintPastTheMemory("Failed Import ", inputPath, "scene read");
    }
    return false;
}

// Every file the run makes beside another takes a name made unique by the system's
// random bytes, as does its journal's key: where the system gives none (getrandom
// refused, as under an old seccomp profile), nothing could be made, which is said
// once, before anything is read. False after that line.
bool RandomBytesGiven(const std::string& inputPath) {
    unsigned char probe[8];
    int error = 0;
    if (vuvuvu::FbxFillRandomBytes(probe, sizeof probe, &error)) return true;
    PrintLine({"Failed Import ", inputPath,
               ": the system gives no random bytes, which new files' names need: ",
               vuvuvu::FbxSystemErrorText(error)});
    return false;
}

// The library's tables, made before main where the system gave the memory; where it
// refused, the call again says so, and only here can the run say it. False after that
// line.
bool LibraryStarted(std::string_view inputPath) {
    try {
        vuvuvu::FbxRegisterAllSubsystems();
        return true;
    } catch (const std::bad_alloc&) {
        PrintPastTheMemory("Failed Import ", inputPath, "library start-up");
        return false;
    }
}

}  // namespace

int64_t RunMemoryLimit(uint64_t inputBytes, int64_t setLimit) {
    const int64_t whole = setLimit > 0
                              ? setLimit
                              : vuvuvu::FbxMemoryAccount::LimitForFileSize(
                                    inputBytes > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(inputBytes));
    const bool held = vuvuvu::FbxHeapHeldToLines();
    // A peak before the line (threads a preloaded library ran before main, whose arenas
    // it left free) that passed the limit already leaves no line under which the run
    // could end within it: nothing is let through.
    if (held && vuvuvu::FbxProcessPeakResidentBytes() > whole) return 0;
    int64_t resident = held ? vuvuvu::FbxProcessResidentBytes() : 0;
    if (resident > 0 && resident <= INT64_MAX / 2)
        resident = (resident + kResidentStep - 1) / kResidentStep * kResidentStep;
    const int64_t reserve =
        resident > 0 ? std::min(resident + kUnseenGrowth, INT64_MAX / 2) : kProgramReserve;
    return whole > reserve ? whole - reserve : 0;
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

namespace {

// Every allocation of the run, the library's and the program's, on every thread, stays
// under the line, whatever the file: one that would pass it fails as out of memory, and
// the stage it was in ends the run. A caller that replaced the memory handlers (a test)
// keeps its own count.
void OpenMemoryLine(ConversionContext& context, std::optional<vuvuvu::FbxMemoryLine>& memoryLine) {
    if (vuvuvu::FbxMemoryLine::CanOpen()) {
        // The reserve is read as the line opens: the account takes the same limit.
        const int64_t limit = RunMemoryLimit(context.options.inputBytes, context.options.memoryLimit);
        memoryLine.emplace(limit);
        context.memory.Reset(limit, context.memory.Spent());
    }
    // Under a malloc put in glibc's place (LD_PRELOAD) the line counts what the blocks
    // hold, or nothing where that malloc does not tell it, and the heap around them is
    // not held: said once, beside the run's own lines.
    if (!vuvuvu::FbxMemoryLine::CountsBlockCost()) {
        const bool counted = memoryLine && memoryLine->IsOpen();
        // With no line, a lower limit would only have the account refuse what nothing
        // else holds: it keeps what the file allows by default.
        const int64_t byDefault = RunMemoryLimit(context.options.inputBytes, 0);
        if (!counted && context.memory.Limit() < byDefault)
            context.memory.Reset(byDefault, context.memory.Spent());
        PrintNote({counted
                       ? "this process's malloc is not glibc's: TARVIK_MEMORY_LIMIT bounds the "
                         "blocks tarvik counts, not its resident size"
                       : "this process's malloc does not tell the size of a block: "
                         "TARVIK_MEMORY_LIMIT is not held, and a value below the file's default (64 x its "
                         "size + 256 MiB) is taken as the default"});
    }
    if (memoryLine) context.memoryLine = &*memoryLine;
}

}  // namespace

int ConvertMain(int argc, const char* const* argv, int32_t lockWaitMilliseconds) {
    const CommandLine arguments = ReadCommandLine(argc, argv);
    if (!arguments.inputPath) {
        PrintLine({kUsage});
        return -1;
    }
    if (!LibraryStarted(arguments.inputPath)) return -1;
    const char* const given = arguments.inputPath;
    // One run at a time on an input, from before its first read to its end (the locks
    // go last): a second run would put its media and outputs over this one's, and its
    // recovery would take this run's journal for a killed one's. The locks are of the
    // names, not of the file the input names now: a save (a new file renamed onto the
    // name) takes neither away. Runs on inputs that share a media folder ("in.fbx" and
    // "in.FBX", "hero.fbx" and "hero.bak") exclude each other by its name, there or
    // not; runs on two spellings of one file (where the file system takes case for
    // none) by the one its folder holds. Only a regular file is locked for: the import
    // refuses anything else. A look the system refused (a failing disk) tells nothing
    // of what is there: said as the system says it, before anything is locked or made.
    int refusal = 0;
    const bool regular = vuvuvu::FbxIsRegularFile(given, refusal);
    if (refusal != 0) {
        PrintLine({"Failed Import ", given, ": ", vuvuvu::FbxSystemErrorText(refusal)});
        return -1;
    }
    vuvuvu::FbxFileLock inputLock;
    vuvuvu::FbxFileLock mediaLock;
    if (!RandomBytesGiven(given)) return -1;
    std::optional<vuvuvu::FbxInputNames> names;
    if (!NameInput(given, regular, names)) return -1;
    // The input by its name as stored from here on: the outputs' names and the run
    // folder's are those of every spelling of it.
    const std::string inputPath = names->Path();
    if (regular && !LockNames(*names, inputLock, mediaLock, lockWaitMilliseconds)) return -1;
    // The file the run reads: the read opens the input by its name again, so a save
    // meanwhile is found by this one no longer being the name's.
    vuvuvu::FbxHeldFile input;
    if (regular) input.Hold(inputPath.c_str());
    // First, as a database opens: what a run killed inside its commit left is put
    // right before this run reads or makes anything.
    if (!RecoverKilledCommit(*names, inputLock, mediaLock)) return -1;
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
    if (!MeasureInput(context, inputPath, input)) return -1;
    std::optional<vuvuvu::FbxMemoryLine> memoryLine;
    OpenMemoryLine(context, memoryLine);
    // The outputs' set, which stages the media the read makes in the media folder too:
    // they take their names with the outputs, and a run that fails or is killed before
    // that leaves none. It goes after the media are taken back.
    std::optional<OutputSet> outputs;
    try {
        outputs.emplace(*names);
    } catch (const std::bad_alloc&) {
        PrintPastTheMemory("Failed Import ", inputPath, "scene read");
        return -1;
    }
    // The media the read extracted elsewhere than the media folder (a fall-back) stay
    // only with this run's outputs: a run that fails at any later step takes them back
    // (the record's memory was taken as they were made, so this needs none).
    vuvuvu::FbxMadeFiles media;
    const bool imported = ImportScene(context, inputPath, input, media, outputs->MediaStage());
    if (!imported) {
        media.Remove();
        return -1;
    }
    if (!InputStillNamed(inputPath, input)) {
        media.Remove();
        return -1;
    }
    PrintLine({"Finish Import."});
    const bool written = WriteOutputs(context, inputPath, *outputs, media);
    if (!written) {
        media.Remove();
        return -1;
    }
    PrintLine({"Finish Convert To BinaryFile."});
    return 0;
}

}  // namespace tarvik
