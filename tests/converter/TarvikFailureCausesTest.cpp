// Every failure of a run says its cause after the stage's words. The system's
// refusals are stood in for below the C library, where a full disk or a failing
// device shows: in a child, a seccomp filter hands each write, flush, rename, link
// and file making of the run to a handler, which answers the chosen one with an error
// and makes the others as asked. Without random bytes (getrandom refused, as under an
// old seccomp profile) the run says so once and fails before it reads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "converter/ConvertMain.h"
#include "converter/OutputFile.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxFolderEntries.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace tarvik::testing {
namespace failure_causes {

namespace fs = std::filesystem;

#if defined(__x86_64__)

// The sixth argument of a call the handler makes itself, which the filter lets through;
// the calls traced take five at most.
constexpr uint64_t kMadeByTheHandler = 0x5eedfa17c0ffee11u;

std::atomic<int> gCalls{0};
std::atomic<int> gRefusedCall{0};  // from 1; 0 refuses none
std::atomic<int> gRefusedWith{0};
char gRefusedFlush[256];  // the file a refused flush was of
// Whether the call writes to something other than a file (a pipe the process keeps
// for itself), which no refusal stands in for.
bool WritesNoFile(long number, greg_t descriptor) {
    struct stat status;
    return (number == SYS_write || number == SYS_pwrite64) &&
           (fstat(int(descriptor), &status) != 0 || !S_ISREG(status.st_mode));
}

void AnswerTracedCall(int, siginfo_t* info, void* context) {
    const int saved = errno;
    greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    long result = 0;
    if (!WritesNoFile(info->si_syscall, registers[REG_RDI]) && ++gCalls == gRefusedCall) {
        result = -gRefusedWith;
        if (info->si_syscall == SYS_fsync || info->si_syscall == SYS_fdatasync ||
            info->si_syscall == SYS_syncfs) {
            char link[32];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", int(registers[REG_RDI]));
            const ssize_t length = readlink(link, gRefusedFlush, sizeof gRefusedFlush - 1);
            gRefusedFlush[length > 0 ? length : 0] = '\0';
        }
    } else {
        const long made =
            syscall(info->si_syscall, registers[REG_RDI], registers[REG_RSI], registers[REG_RDX],
                    registers[REG_R10], registers[REG_R8], kMadeByTheHandler);
        result = made == -1 ? -errno : made;
    }
    registers[REG_RAX] = result;
    errno = saved;
}

// The calls traced: writes past the standard streams, flushes, renames, links, the
// making of files and the opening of folders (glibc's __O_TMPFILE holds O_DIRECTORY,
// so the filter cannot tell them apart, and a look refused is a refusal too);
// getrandom answered `randomError` where that is not 0.
std::vector<sock_filter> TracingFilter(int randomError) {
    constexpr uint32_t kArgument = offsetof(seccomp_data, args);
    constexpr uint32_t kMakes = O_CREAT | __O_TMPFILE;
    enum class Test { eAny, eAbove, eAnyBit };
    struct Traced {
        int number;
        Test test;
        uint32_t argument;
        uint32_t k;
    };
    const Traced traced[] = {
        {SYS_write, Test::eAbove, 0, 2},      {SYS_pwrite64, Test::eAny, 0, 0},
        {SYS_fsync, Test::eAny, 0, 0},        {SYS_fdatasync, Test::eAny, 0, 0},
        {SYS_syncfs, Test::eAny, 0, 0},       {SYS_rename, Test::eAny, 0, 0},
        {SYS_renameat, Test::eAny, 0, 0},     {SYS_renameat2, Test::eAny, 0, 0},
        {SYS_linkat, Test::eAny, 0, 0},       {SYS_creat, Test::eAny, 0, 0},
        {SYS_open, Test::eAnyBit, 1, kMakes}, {SYS_openat, Test::eAnyBit, 2, kMakes},
    };
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    if (randomError != 0) {
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | uint32_t(randomError)));
    }
    std::vector<size_t> toCheck;  // the jumps to the check below, filled in last
    for (const Traced& call : traced) {
        std::vector<sock_filter> rest;
        if (call.test != Test::eAny) {
            rest.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgument + 8 * call.argument));
            rest.push_back(
                BPF_JUMP(BPF_JMP | (call.test == Test::eAbove ? BPF_JGT : BPF_JSET) | BPF_K, call.k, 1, 0));
            rest.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        }
        rest.push_back(BPF_STMT(BPF_JMP | BPF_JA, 0));
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        program.push_back(
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(call.number), 0, uint8_t(rest.size())));
        program.insert(program.end(), rest.begin(), rest.end());
        toCheck.push_back(program.size() - 1);
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const size_t check = program.size();
    for (size_t jump : toCheck) program[jump].k = uint32_t(check - jump - 1);
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgument + 8 * 5));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(kMadeByTheHandler), 0, 3));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgument + 8 * 5 + 4));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(kMadeByTheHandler >> 32), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    return program;
}

// The child's status where the system would not take the filter.
constexpr int kNoFilter = 126;

struct RefusedRun {
    ProgramRun program;
    int calls = 0;             // the traced calls the run made
    std::string refusedFlush;  // the file of a refused flush
};

// tarvik's main in a child in the folder, the traced call of that number (from 1)
// answered `error`, the media folder taken for a mount when `mediaMounted`; the
// child's exit status is its own when it ends well, and its count of traced calls goes
// through a pipe.
RefusedRun RunRefusing(const fs::path& folder, int refusedCall, int error, int randomError = 0,
                       bool mediaMounted = false) {
    int counted[2];
    RefusedRun run;
    if (pipe(counted) != 0) return run;
    run.program = RunInChild([&] {
        close(counted[0]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::optional<vuvuvu::testing_support::MountedFolder> mounted;
        if (mediaMounted) mounted.emplace("in.fbm");
        gCalls = 0;
        gRefusedFlush[0] = '\0';
        gRefusedCall = refusedCall;
        gRefusedWith = error;
        struct sigaction answer = {};
        answer.sa_sigaction = AnswerTracedCall;
        answer.sa_flags = SA_SIGINFO;
        sigaction(SIGSYS, &answer, nullptr);
        std::vector<sock_filter> filter = TracingFilter(randomError);
        const sock_fprog program{uint16_t(filter.size()), filter.data()};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
            _exit(kNoFilter);
        const char* arguments[] = {"tarvik", "in.fbx"};
        const int status = ConvertMain(2, arguments);
        const int calls = gCalls;
        syscall(SYS_write, counted[1], &calls, sizeof calls, 0, 0, kMadeByTheHandler);
        syscall(SYS_write, counted[1], gRefusedFlush, sizeof gRefusedFlush, 0, 0, kMadeByTheHandler);
        _exit(status == 0 ? 0 : 255);
    });
    close(counted[1]);
    if (read(counted[0], &run.calls, sizeof run.calls) != sizeof run.calls) run.calls = -1;
    char flushed[sizeof gRefusedFlush] = {};
    if (read(counted[0], flushed, sizeof flushed) == sizeof flushed) run.refusedFlush = flushed;
    close(counted[0]);
    return run;
}

// Every entry below the folder, a file by its size and a hash of its bytes.
using Entries = std::map<std::string, std::string>;

Entries EntriesIn(const fs::path& folder) {
    return vuvuvu::testing_support::EntriesBelow(folder, vuvuvu::testing_support::ShortTextOrHash);
}

// An input over earlier outputs: a scene with animation over an earlier model and
// animation; a scene without over a whole earlier set, whose animation and its
// summary go at the commit; or a scene with two textures over a user's one in a media
// folder taken for a mount (their run folder of its own there).
enum class Layout { eWithAnimation, eWithoutAnimation, eMediaMounted };

void Lay(const vuvuvu::testing_support::TempFolder& folder, Layout layout = Layout::eWithAnimation) {
    const char* scene = layout == Layout::eWithoutAnimation ? "v5doc_rig_5800.fbx"
                        : layout == Layout::eMediaMounted   ? "converter7_media_7500.fbx"
                                                            : "converter7_7400.fbx";
    fs::copy_file(vuvuvu::testing::FixturePath(scene), folder.Path() / "in.fbx");
    folder.Write("in.fbx.bin", "earlier bin");
    folder.Write("in.fbx.anm", "earlier anm");
    if (layout == Layout::eWithoutAnimation) folder.Write("in.fbx.anm.txt", "earlier anm.txt");
    if (layout == Layout::eMediaMounted) {
        fs::create_directory(folder.Path() / "in.fbm");
        folder.Write("in.fbm/skin.png", "mine");
    }
}

// Each write, flush, rename, link, file making and folder opening of a run with
// earlier outputs in turn answered ENOSPC, EIO or EDQUOT: the run either ends well with
// the whole set in place (what it could not remove of its own folder gone with the next
// run's recovery), or fails with a line that says the system's reason ("Failed Convert
// in.fbx.bin: No space left on device", "Failed Convert .: the new files could not be
// put on the disk: Input/output error", "Failed Import in.fbx: in.fbm: Input/output
// error"): before the commit's point with the folder as it was, past it with the next
// run's recovery finishing the whole set.
TEST(TarvikFailureCauses, EveryRefusedWriteFlushOrRenameIsSaidWithItsReason) {
    // The second: the earlier animation's move refused must fail the run too.
    for (const Layout layout : {Layout::eWithAnimation, Layout::eWithoutAnimation, Layout::eMediaMounted}) {
        SCOPED_TRACE(layout == Layout::eWithoutAnimation ? "a scene without animation"
                     : layout == Layout::eMediaMounted   ? "textures in a mounted media folder"
                                                         : "a scene with animation");
        const bool withoutAnimation = layout == Layout::eWithoutAnimation;
        const bool mediaMounted = layout == Layout::eMediaMounted;
        const vuvuvu::testing_support::TempFolder clean;
        Lay(clean, layout);
        const Entries before = EntriesIn(clean.Path());
        const RefusedRun whole = RunRefusing(clean.Path(), 0, 0, 0, mediaMounted);
        if (whole.program.status == kNoFilter) GTEST_SKIP() << "the system takes no seccomp filter here";
        ASSERT_EQ(whole.program.status, 0);
        ASSERT_GT(whole.calls, 5);
        const Entries after = EntriesIn(clean.Path());
        ASSERT_NE(after.at("in.fbx.bin"), before.at("in.fbx.bin"));
        ASSERT_EQ(after.count("in.fbx.anm"), withoutAnimation ? 0u : 1u);

        const int errors[] = {ENOSPC, EIO, EDQUOT};
        int failed = 0;
        for (int call = 1; call <= whole.calls; ++call) {
            const int error = errors[call % 3];
            const std::string reason = std::string(": ") + strerrordesc_np(error);
            SCOPED_TRACE("call " + std::to_string(call) + reason);
            const vuvuvu::testing_support::TempFolder folder;
            Lay(folder, layout);
            const RefusedRun run = RunRefusing(folder.Path(), call, error, 0, mediaMounted);
            if (run.program.status == 0) {
                // A flush of the set refused (its files, its folders, the folders of its
                // names) is never a run that ended well: before the point the run fails,
                // past it the commit is left to the next run.
                const std::string input = fs::canonical(folder.Path()).string();
                const std::string& flushed = run.refusedFlush;
                EXPECT_FALSE(flushed.find("/.in.fbx.tarvik-") != std::string::npos || flushed == input ||
                             flushed == input + "/in.fbm" || flushed.starts_with(input + "/in.fbm/"))
                    << flushed;
                // A removal of the run's own folder refused after the commit leaves it,
                // said on standard error; the next run's recovery removes it.
                EXPECT_TRUE(tarvik::RecoverKilledCommit(vuvuvu::FbxInputNames(folder.File("in.fbx").c_str()),
                                                        vuvuvu::FbxFileLock(), vuvuvu::FbxFileLock()));
                EXPECT_EQ(EntriesIn(folder.Path()), after);
                continue;
            }
            ++failed;
            EXPECT_EQ(run.program.status, kTarvikFailed);
            // A rename refused past the commit's point leaves the rest to the next run,
            // which finishes the whole set.
            const std::string leftToTheNextRun = reason + "; the next run finishes the commit from ";
            const bool pastThePoint = !run.program.lines.empty() &&
                                      run.program.lines.back().find(leftToTheNextRun) != std::string::npos;
            if (pastThePoint) {
                EXPECT_TRUE(tarvik::RecoverKilledCommit(vuvuvu::FbxInputNames(folder.File("in.fbx").c_str()),
                                                        vuvuvu::FbxFileLock(), vuvuvu::FbxFileLock()));
            }
            EXPECT_EQ(EntriesIn(folder.Path()), pastThePoint ? after : before);
            bool said = false;
            for (const std::string& line : run.program.lines) {
                const bool failure = line.rfind("Failed ", 0) == 0;
                said = said || (failure && line.size() > reason.size() &&
                                line.compare(line.size() - reason.size(), reason.size(), reason) == 0);
                said = said || (failure && line.find(leftToTheNextRun) != std::string::npos);
                if (failure && line.find(": ") == std::string::npos)
                    ADD_FAILURE() << "said without a cause: " << line;
            }
            EXPECT_TRUE(said) << (run.program.lines.empty() ? std::string("no line")
                                                            : run.program.lines.back());
        }
        EXPECT_GT(failed, 5) << "most refusals fail the run";
    }
}

// getrandom refused: said once, before anything is read or made, for either answer an
// old seccomp profile gives.
TEST(TarvikFailureCauses, NoRandomBytesIsSaidOnceBeforeTheRead) {
    for (const int error : {ENOSYS, EPERM}) {
        SCOPED_TRACE(strerrordesc_np(error));
        const vuvuvu::testing_support::TempFolder folder;
        Lay(folder);
        const Entries before = EntriesIn(folder.Path());
        const RefusedRun run = RunRefusing(folder.Path(), 0, 0, error);
        if (run.program.status == kNoFilter) GTEST_SKIP() << "the system takes no seccomp filter here";
        EXPECT_EQ(run.program.status, kTarvikFailed);
        EXPECT_EQ(run.program.lines,
                  std::vector<std::string>{
                      std::string("Failed Import in.fbx: the system gives no random bytes, which "
                                  "new files' names need: ") +
                      strerrordesc_np(error)});
        EXPECT_EQ(run.calls, 0) << "nothing written, flushed, named or made";
        EXPECT_EQ(EntriesIn(folder.Path()), before);
    }
}

#else

TEST(TarvikFailureCauses, EveryRefusedWriteFlushOrRenameIsSaidWithItsReason) {
    GTEST_SKIP() << "the stand-in's handler reads x86-64 registers";
}

#endif

// A text file whose list holds a value its type refuses names the field and the value
// after the read's words.
TEST(TarvikFailureCauses, ARefusedTextValueIsSaidWithItsFieldAndValue) {
    const vuvuvu::testing_support::TempFolder folder;
    const std::vector<unsigned char> bytes =
        vuvuvu::testing::ReadWholeFile(vuvuvu::testing::FixturePath("converter7_ascii_7400.fbx"));
    std::string text(bytes.begin(), bytes.end());
    // The polygons' second corner, written as a real that is no whole number.
    const size_t values = text.find("a: ", text.find("\tPolygonVertexIndex: *")) + 3;
    const size_t second = text.find(',', values) + 1;
    text.replace(second, text.find(',', second) - second, "7.9");
    vuvuvu::testing::WriteWholeFile(folder.File("in.fbx"),
                                    std::vector<unsigned char>(text.begin(), text.end()));
    const ProgramRun run = RunTarvik(folder.Path(), {"in.fbx"});
    EXPECT_EQ(run.status, kTarvikFailed);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(),
              "Failed Import in.fbx: field \"PolygonVertexIndex\": \"7.9\" is no whole number");
}

}  // namespace failure_causes
}  // namespace tarvik::testing
