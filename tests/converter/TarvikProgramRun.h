#pragma once
// Runs the built tarvik as a user runs it, from a shell in a folder, and collects
// its console lines, exit status and standard error.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tarvik::testing {

inline constexpr int kTarvikFailed = 255;  // -1 as the shell sees it

// Called, when set, as this test program's fopen (TarvikInputStreamTest.cpp) opens a
// file for reading only, before it opens it.
inline std::atomic<void (*)(const char* path)> gOnStreamOpenForReading{nullptr};

struct ProgramRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string errors;
};

inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Has the fixture script `script` write its scenes into `folder`, made if missing:
// `before` and `after` are its arguments on either side of the folder's path. True
// when the script succeeded.
inline bool WriteFixtureScenes(const std::filesystem::path& folder, const std::string& script,
                               const std::string& before, const std::string& after = "") {
    std::filesystem::create_directories(folder);
    const std::string command = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/" + script + "\" " + before +
                                " " + ShellQuoted(folder.string()) + " " + after;
    return std::system(command.c_str()) == 0;
}

// Runs tarvik in the folder with the arguments, after the shell commands of
// `prelude` (limits, say); standard output split in lines, standard error kept apart.
inline ProgramRun RunTarvik(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                            const std::string& prelude = "") {
    const std::filesystem::path errorFile = folder / "stderr.log";
    std::string command =
        "cd " + ShellQuoted(folder.string()) + " && " + prelude + ShellQuoted(TARVIK_PROGRAM);
    for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
    command += " 2>" + ShellQuoted(errorFile.string());
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) run.lines.push_back(line);
    std::ifstream errors(errorFile);
    run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    std::filesystem::remove(errorFile);
    return run;
}

// Runs `body` in a child process, its standard output a pipe and its standard error
// /dev/null (`body` ends the child itself, with _exit or exec): its console lines and
// exit status, as RunTarvik gives them.
template <typename Body>
ProgramRun RunInChild(Body&& body) {
    ProgramRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return run;
    // What this process has buffered is not the child's to print.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        body();
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) run.lines.push_back(line);
    return run;
}

inline std::set<std::string> FilesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

}  // namespace tarvik::testing
