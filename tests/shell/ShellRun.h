#pragma once
// Runs the shell as a child process with the given arguments, environment and standard input,
// and captures what it writes and its exit status.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace corvanite {
namespace test {

struct ShellResult {
    int status = -1;  // exit status, or -1 when the shell did not exit normally
    std::string out;
    std::string err;
};

// On a terminal: once `awaited` has appeared in the output (after what the turn before awaited),
// `typed` is typed, or the signal is sent to the shell when there is one.
struct Turn {
    std::string awaited;
    std::string typed;
    int signal = 0;
};

struct ShellRun {
    std::vector<std::string> arguments;
    // Variables set on top of the test's environment (the tests give HOME and LUA_CPATH), then
    // variables taken out of it.
    std::map<std::string, std::string> environment;
    std::vector<std::string> removed;
    std::string input;              // written to the shell's standard input, then closed
    std::vector<Turn> turns;        // on a terminal, typed after the input
    std::string workingDirectory;   // empty: the test's own
    bool errorsOnTerminal = false;  // on a terminal, standard error too
    // The most address space the shell may map, in bytes (ulimit -v); 0: no limit.
    std::size_t addressSpace = 0;

    // Through pipes: standard input is not a terminal.
    ShellResult run() const;
    // Standard input and output on a pseudo-terminal (standard error stays a pipe unless
    // errorsOnTerminal); the input is typed, then the turns are taken, then the terminal's
    // end-of-file character is typed.
    ShellResult runOnTerminal() const;
};

// A fresh directory under the system's temporary directory.
std::string makeTempDir();
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace test
}  // namespace corvanite
