// Running another program to its end: its output collected, a time limit kept.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pluvora::platform {

struct ProgramRunRequest {
    // A path, or a bare name looked up on the search path (PATH).
    std::string program;
    std::vector<std::string> arguments;
    // The folder the program runs in; empty: the current folder.
    std::filesystem::path workingFolder;
    // The program is killed when it runs longer.
    std::chrono::milliseconds timeLimit{std::chrono::minutes(5)};
};

struct ProgramRunOutcome {
    bool started = false;   // false: the program could not be started (startError says why)
    std::string startError; // the system's reason
    bool timedOut = false;  // killed at the time limit
    int exitCode = -1;      // the exit status when it ended by itself; -1 otherwise
    int signal = 0;         // the signal that ended it, 0 when none
    std::string output;     // standard output and standard error, in the order written
};

// Starts the program with the arguments, waits for its end or the time limit, and collects
// everything it writes. Never throws for a program that cannot be found or fails.
ProgramRunOutcome runProgram(const ProgramRunRequest& request);

}  // namespace pluvora::platform
