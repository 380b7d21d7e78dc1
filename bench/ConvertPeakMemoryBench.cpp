// The built tarvik's peak memory on small hostile files: arrays that deflate to
// hundreds of megabytes, polygon lists of millions of tiny or degenerate polygons, a
// curve of millions of keys, steps and spans at the converter's own limits, skins and
// shapes that the material split or the shapes' completion multiply. Each run must
// stay under the line, 64 x the file's size + 256 MiB (or the TARVIK_MEMORY_LIMIT a
// row sets, given in the fourth field of its --list line), or fail cleanly before it:
// exit status -1 with a "Failed ..." line and no output file. A row may also set
// variables of the run's environment (the fifth field of its --list line, NAME=VALUE
// entries apart by spaces): the user's malloc settings, which must move no run past
// its line. Rows of the second
// kind are valid files (many meshes, a deep chain, heavy layers, a skinned scene)
// that must also convert: exit 0 and the model written; some under a line set just
// above their peak (keyed curves, the shapes that needed most and scenes that are mostly one
// embedded file at 1.15 x it, or 16 MiB past it under 70 MiB; a big pose at 20 MiB past it). A crash, any
// other status, a peak past the line or a valid file not converted fails the bench.
//
// Each run's address space is capped at its line + 4 GiB (RLIMIT_AS), so a file
// that would take tens of GiB ends there (a failed allocation: a clean failure, an
// abort or a crash, but its peak is far past the line) and the machine survives.
//
// The files come from tests/fixtures/fbxhostile.py, written untimed at the start
// (about two minutes: each deflates its hundreds of megabytes in Python, and the
// converter bench's million triangles take 20 s a form). The floor is
// tarvik's peak on a small valid scene of the converter bench (a 20 x 20 grid), the
// size of the program and the library before any input weighs in, measured in the
// same run. The files take turns, run by run; per file the median peak of the runs
// with the smallest and largest, its ratio to the line, the median wall and CPU time
// (user and system), the exit status and what the run said.
//
//   bench_ConvertPeakMemoryBench [--runs N] [--least-line [CONFIRM]] [NAME ...]
//                                (names as fbxhostile.py --list prints them; all when none)
//
// --least-line finds, for each row that must convert, the smallest line it converts under (a
// bisection in steps of 1 MiB between a line below its peak, which refuses it, and one it
// converts under), then runs it CONFIRM times there (16 when not given), stepping up 1 MiB
// until every run converts, and prints that line as a multiple of the row's peak: held against
// the same figure of the main line before a change lands, a rise shows. The peak is the median
// of N runs under 4 GiB, or the file's default line if more. This mode fails where a run passes
// its line, or where a row needs more than the README promises: 1.15 x its peak, or its peak +
// 16 MiB under 70 MiB.
//
// Built with TARVIK_PROGRAM, the tarvik it runs, and VUVUVU_FIXTURES_DIR, the
// folder of fbxhostile.py; it links nothing of the library.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FbxBenchTiming.h"

extern char** environ;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr uint64_t kLineBase = uint64_t{256} << 20;
constexpr uint64_t kLinePerFileByte = 64;
constexpr uint64_t kCapAboveLine = uint64_t{4} << 30;

// What a row's file must do: stay under the line or fail cleanly, or (a valid file)
// stay under it and convert. fbxhostile.py --list names the kind.
enum class RowKind { Hostile, Converts };

struct Run {
    uint64_t peakBytes = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system time of the run
    bool exited = false;    // false: ended by a signal, or never started
    int status = 0;         // the exit status, or the signal
    std::string lastLine;
    bool failedLine = false;  // a line "Failed ..." was printed
    bool outputLeft = false;  // a model or animation file was left behind
    bool modelLeft = false;   // the model file was
};

uint64_t FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

void RemoveOutputs(const std::string& input) {
    for (const char* suffix : {".bin", ".bin.txt", ".anm", ".anm.txt"}) std::remove((input + suffix).c_str());
}

constexpr std::string_view kLimitVariable = "TARVIK_MEMORY_LIMIT=";

// The bench's environment for a run: TARVIK_MEMORY_LIMIT set to `setLine` bytes, or
// not at all when it is 0, and the row's own variables.
std::vector<std::string> RunEnvironment(uint64_t setLine, const std::vector<std::string>& rowVariables) {
    std::vector<std::string> out;
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).rfind(kLimitVariable, 0) != 0) out.emplace_back(*entry);
    if (setLine != 0) out.push_back(std::string(kLimitVariable) + std::to_string(setLine));
    out.insert(out.end(), rowVariables.begin(), rowVariables.end());
    return out;
}

// The built tarvik on the file as a program, its standard output into `console`,
// its address space capped at `cap` bytes, under the line the user sets if any.
Run RunTarvik(const std::string& input, const std::string& console, uint64_t cap, uint64_t setLine = 0,
              const std::vector<std::string>& rowVariables = {}) {
    RemoveOutputs(input);
    const std::vector<std::string> environment = RunEnvironment(setLine, rowVariables);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec: the bench has one thread.
        const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        const rlimit limit{cap, cap};
        if (out < 0 || null < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(127);
        const char* argv[] = {TARVIK_PROGRAM, input.c_str(), nullptr};
        execve(TARVIK_PROGRAM, const_cast<char**>(argv), envp.data());
        _exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakBytes = uint64_t(usage.ru_maxrss) * 1024;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    if (std::FILE* file = std::fopen(console.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, file)) {
            std::string text = buffer;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (text.empty()) continue;
            run.lastLine = text;
            if (text.rfind("Failed ", 0) == 0) run.failedLine = true;
        }
        std::fclose(file);
    }
    run.modelLeft = Exists(input + ".bin");
    run.outputLeft = run.modelLeft || Exists(input + ".anm");
    RemoveOutputs(input);
    return run;
}

struct Case {
    std::string name, what, path;
    RowKind kind = RowKind::Hostile;
    uint64_t size = 0;
    uint64_t setLine = 0;                // TARVIK_MEMORY_LIMIT for the row's runs; 0: the default line
    std::vector<std::string> variables;  // the row's own environment, NAME=VALUE
    std::vector<Run> runs;

    uint64_t DefaultLine() const { return kLineBase + kLinePerFileByte * size; }
    // The line a row's peak is measured under: its default line, or 4 GiB if more.
    uint64_t PeakLine() const { return std::max(DefaultLine(), uint64_t{4} << 30); }
    uint64_t Line() const { return setLine != 0 ? setLine : DefaultLine(); }
    uint64_t Cap() const { return Line() + kCapAboveLine; }
    bool MustConvert() const { return kind == RowKind::Converts; }
};

// What a run did against its row; empty when it is allowed.
std::string Fault(const Run& run, const Case& row) {
    if (!run.exited)
        return run.peakBytes == 0 ? "did not start" : "CRASH (signal " + std::to_string(run.status) + ")";
    if (run.peakBytes > row.Line()) return "OVER the line";
    if (run.status == 0 && run.failedLine) return "exit 0 after a Failed line";
    if (row.MustConvert()) {
        if (run.status != 0) return "NOT CONVERTED";
        return run.modelLeft ? "" : "exit 0 without the model";
    }
    if (run.status == 0) return "";
    if (run.status != 255) return "exit status " + std::to_string(run.status);
    if (!run.failedLine) return "exit -1 without a Failed line";
    if (run.outputLeft) return "failed, but left an output file";
    return "";
}

std::string Outcome(const Run& run, const Case& row) {
    const std::string fault = Fault(run, row);
    if (!fault.empty()) return fault;
    return run.status == 0 ? "converted under the line" : "failed cleanly";
}

// The exit as a shell would show it: tarvik's -1 is 255.
std::string ExitText(const Run& run) {
    if (!run.exited) return run.peakBytes == 0 ? "none" : "sig " + std::to_string(run.status);
    return run.status == 255 ? "-1" : std::to_string(run.status);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
        if (pclose(pipe) != 0) out.clear();
    }
    return out;
}

constexpr uint64_t kStep = uint64_t{1} << 20;

// Whether a run under `line` converted the row and stayed under it; `over` counts those
// that passed it.
bool ConvertsUnder(const Case& row, uint64_t line, const std::string& console, int& over) {
    const Run run = RunTarvik(row.path, console, line + kCapAboveLine, line, row.variables);
    if (run.exited && run.peakBytes > line) ++over;
    return run.exited && run.status == 0 && run.modelLeft && !run.failedLine && run.peakBytes <= line;
}

struct LeastLine {
    uint64_t found = 0;        // the bisection's answer; 0: the row converts under no line tried
    int convertedAtFound = 0;  // of the confirming runs there
    uint64_t line = 0;  // the smallest line, from `found` up, under which every confirming run converted
    int runs = 0;       // tarvik runs it took
    int over = 0;       // runs that passed their line
};

// The row's smallest converting line in whole MiB, from a line below its peak that
// refuses it and one it converts under; then `confirm` runs a line, 1 MiB up at a time
// (at most 8 MiB), until every one converts.
LeastLine FindLeastLine(const Case& row, uint64_t peakBytes, int confirm, const std::string& console) {
    LeastLine out;
    auto converts = [&](uint64_t line) {
        ++out.runs;
        return ConvertsUnder(row, line, console, out.over);
    };
    uint64_t high = (std::max(row.Line(), peakBytes) + kStep - 1) / kStep * kStep;
    if (!converts(high)) {
        high = std::max(high, row.PeakLine());
        if (!converts(high)) return out;
    }
    uint64_t low = peakBytes / kStep * kStep;
    while (low > kStep && converts(low)) {
        high = low;
        low = low / 2 / kStep * kStep;
    }
    while (high - low > kStep) {
        const uint64_t middle = low + (high - low) / kStep / 2 * kStep;
        (converts(middle) ? high : low) = middle;
    }
    out.found = high;
    for (uint64_t line = high; line <= high + 8 * kStep; line += kStep) {
        int converted = 0;
        for (int run = 0; run < confirm; ++run) converted += converts(line) ? 1 : 0;
        if (line == high) out.convertedAtFound = converted;
        if (converted == confirm) {
            out.line = line;
            break;
        }
    }
    return out;
}

// The line a valid file converts under, as the README promises: 1.15 x its peak, or
// its peak + 16 MiB where that peak is under 70 MiB.
constexpr uint64_t kSmallPeak = uint64_t{70} << 20;
constexpr uint64_t kSmallPeakRoom = uint64_t{16} << 20;

uint64_t PromisedLine(double peak) {
    return peak < double(kSmallPeak) ? uint64_t(peak) + kSmallPeakRoom : uint64_t(peak * 1.15);
}

// The least-line mode: each row's peak, then its smallest converting line as a multiple
// of it, against the promised line. False when a run passed its line or a row needed
// more than the promise.
bool PrintLeastLines(const std::vector<Case>& cases, int runs, int confirm, const std::string& console) {
    std::printf(
        "smallest converting line (1 MiB bisection; %d runs convert there, else 1 MiB up) as a multiple of "
        "the peak (median of %d runs under 4 GiB or the default line if more); rows are held at their set "
        "line\n",
        confirm, runs);
    bool ok = true;
    std::printf("%-31s %9s %9s %10s %10s %10s %8s %6s  %s\n", "file", "peak MiB", "set MiB", "set/peak",
                "least MiB", "least/peak", "found at", "runs", "note");
    for (const Case& c : cases) {
        if (!c.MustConvert()) continue;
        std::vector<double> peaks;
        for (int run = 0; run < runs; ++run)
            peaks.push_back(
                double(RunTarvik(c.path, console, c.PeakLine() + kCapAboveLine, c.PeakLine(), c.variables)
                           .peakBytes));
        const double peak = vuvuvu::bench::SpreadOf(peaks).median;
        const LeastLine least = FindLeastLine(c, uint64_t(peak), confirm, console);
        std::string note;
        ok = ok && least.over == 0;
        if (least.over != 0)
            note += (note.empty() ? "" : "; ") + std::to_string(least.over) + " runs OVER the line";
        if (least.found == 0) {
            std::printf("%-31s %9.1f %9.0f %10.3f %10s %10s %8s %6d  converts under no line tried %s\n",
                        c.name.c_str(), peak / kMiB, double(c.Line()) / kMiB, double(c.Line()) / peak, "-",
                        "-", "-", least.runs, note.c_str());
            continue;
        }
        char found[32];
        std::snprintf(found, sizeof found, "%d/%d", least.convertedAtFound, confirm);
        if (least.line == 0) note += (note.empty() ? "" : "; ") + std::string("never every run within 8 MiB");
        const uint64_t line = least.line != 0 ? least.line : least.found;
        if (line > PromisedLine(peak)) {
            ok = false;
            note += (note.empty() ? "" : "; ") + std::string("PAST THE PROMISED LINE");
        }
        std::printf("%-31s %9.1f %9.0f %10.3f %10.0f %10.3f %8s %6d  %s\n", c.name.c_str(), peak / kMiB,
                    double(c.Line()) / kMiB, double(c.Line()) / peak, double(line) / kMiB,
                    double(line) / peak, found, least.runs, note.c_str());
        std::fflush(stdout);
    }
    return ok;
}

struct Options {
    int runs = 5;
    int confirm = 0;  // runs at the least line; 0: not in that mode
    std::vector<std::string> wanted;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--least-line") {
            options.confirm = 16;
            if (i + 1 < argc && std::atoi(argv[i + 1]) > 0) options.confirm = std::atoi(argv[++i]);
        } else {
            options.wanted.emplace_back(arg);
        }
    }
    return options;
}

// The rows the fixture script lists, those named in `wanted` (all when none is).
std::vector<Case> ListCases(const std::string& script, const std::string& folder,
                            const std::vector<std::string>& wanted) {
    std::vector<Case> cases;
    for (const std::string& row : Split(CommandOutput("python3 \"" + script + "\" --list"), '\n')) {
        const std::vector<std::string> fields = Split(row, '\t');
        if (fields.size() < 3 || fields.size() > 5) continue;
        bool take = wanted.empty();
        for (const std::string& name : wanted) take = take || name == fields[0];
        const RowKind kind = fields[1] == "converts" ? RowKind::Converts : RowKind::Hostile;
        const uint64_t setLine = fields.size() >= 4 ? std::strtoull(fields[3].c_str(), nullptr, 10) : 0;
        std::vector<std::string> variables;
        if (fields.size() == 5)
            for (const std::string& variable : Split(fields[4], ' '))
                if (!variable.empty()) variables.push_back(variable);
        if (take)
            cases.push_back(
                {fields[0], fields[2], folder + "/" + fields[0], kind, 0, setLine, variables, {}});
    }
    return cases;
}

// The hostile files and the floor's scene, written by the fixture scripts. False when
// they failed.
bool WriteFiles(std::vector<Case>& cases, const std::string& fixtures, const std::string& script,
                const std::string& folder, const std::string& floorInput) {
    std::string command = "python3 \"" + script + "\" \"" + folder + "\"";
    for (const Case& c : cases) command += " " + c.name;
    command +=
        " && python3 \"" + fixtures + "fbxconverter.py\" --bench triangles \"" + floorInput + "\" 20 20";
    std::printf("writing %zu hostile files and the floor's scene into %s ...\n", cases.size(),
                folder.c_str());
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) return false;
    for (Case& c : cases) c.size = FileSize(c.path);
    return true;
}

// Each run converts the floor's scene, then every file. False when the floor failed.
bool RunAll(std::vector<Case>& cases, int runs, const std::string& floorInput, const std::string& console,
            std::vector<double>& floorPeaks) {
    for (int run = 0; run < runs; ++run) {
        const Run floor = RunTarvik(floorInput, console, kLineBase + kCapAboveLine);
        if (!floor.exited || floor.status != 0) {
            std::printf("the floor's scene failed to convert: %s\n", floor.lastLine.c_str());
            return false;
        }
        floorPeaks.push_back(double(floor.peakBytes) / kMiB);
        for (Case& c : cases) c.runs.push_back(RunTarvik(c.path, console, c.Cap(), c.setLine, c.variables));
    }
    return true;
}

// One file's row and what it said. False when a run crossed its line or ended wrong.
bool PrintRow(const Case& c) {
    bool ok = true;
    std::vector<double> peaks, walls, cpus;
    const Run* shown = &c.runs.front();
    for (const Run& run : c.runs) {
        peaks.push_back(double(run.peakBytes) / kMiB);
        walls.push_back(run.wallSeconds);
        cpus.push_back(run.cpuSeconds);
        if (!Fault(run, c).empty()) {
            ok = false;
            shown = &run;
        }
    }
    // Every run of a file ends the same way, or the worst is shown.
    std::string outcome = Outcome(*shown, c);
    for (const Run& run : c.runs)
        if (Outcome(run, c) != outcome) outcome += " (not in every run)";
    const vuvuvu::bench::Spread peak = vuvuvu::bench::SpreadOf(peaks);
    char span[64];
    std::snprintf(span, sizeof span, "%.1f [%.1f, %.1f]", peak.median, peak.low, peak.high);
    std::printf("%-31s %10.1f %9.1f %26s %9.2f %8.2f %7.2f %5s  %s\n", c.name.c_str(),
                double(c.size) / 1000.0, double(c.Line()) / kMiB, span, peak.median * kMiB / double(c.Line()),
                vuvuvu::bench::SpreadOf(walls).median, vuvuvu::bench::SpreadOf(cpus).median,
                ExitText(*shown).c_str(), outcome.c_str());
    std::printf("%-31s   %s%s; said: %s\n", "", c.MustConvert() ? "must convert: " : "", c.what.c_str(),
                shown->lastLine.c_str());
    return ok;
}

// The peak table. False when some row's runs crossed their line or ended wrong.
bool PrintPeaks(const std::vector<Case>& cases, int runs, const std::vector<double>& floorPeaks) {
    const vuvuvu::bench::Spread floorPeak = vuvuvu::bench::SpreadOf(floorPeaks);
    std::printf(
        "tarvik's peak RSS, %d runs each, median [min, max] MiB; line = 64 x file + 256 MiB or as set; "
        "address space capped at the line + 4 GiB\n",
        runs);
    std::printf("floor (a valid 20 x 20 grid): %.1f [%.1f, %.1f] MiB\n", floorPeak.median, floorPeak.low,
                floorPeak.high);
    std::printf("%-31s %10s %9s %26s %9s %8s %7s %5s  %s\n", "file", "size KB", "line MiB", "peak MiB",
                "peak/line", "wall s", "CPU s", "exit", "outcome");
    bool ok = true;
    for (const Case& c : cases) ok = PrintRow(c) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vuvuvu-peak-memory-bench";
    const std::string fixtures = VUVUVU_FIXTURES_DIR "/";
    const std::string script = fixtures + "fbxhostile.py";

    std::vector<Case> cases = ListCases(script, folder, options.wanted);
    if (cases.empty()) {
        std::printf("no hostile file by those names (python3 %s --list)\n", script.c_str());
        return 1;
    }
    const std::string floorInput = folder + "/floor.fbx";
    if (!WriteFiles(cases, fixtures, script, folder, floorInput)) return 1;

    const std::string console = folder + "/console.txt";
    const auto removeFiles = [&] {
        for (const Case& c : cases) std::remove(c.path.c_str());
        std::remove(floorInput.c_str());
        std::remove(console.c_str());
    };
    if (options.confirm != 0) {
        const bool held = PrintLeastLines(cases, options.runs, options.confirm, console);
        removeFiles();
        if (!held)
            std::printf("SOME RUNS CROSSED THEIR LINE, OR SOME ROWS NEEDED MORE THAN THE PROMISED LINE\n");
        return held ? 0 : 1;
    }
    std::vector<double> floorPeaks;
    if (!RunAll(cases, options.runs, floorInput, console, floorPeaks)) return 1;
    const bool ok = PrintPeaks(cases, options.runs, floorPeaks);
    removeFiles();
    std::printf(ok ? "every run stayed under its line or failed cleanly, and every valid file converted\n"
                   : "SOME RUNS CROSSED THEIR LINE, CRASHED, FAILED UNCLEANLY OR DID NOT CONVERT\n");
    return ok ? 0 : 1;
}
