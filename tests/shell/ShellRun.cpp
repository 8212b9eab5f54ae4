#include "ShellRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvanite {
namespace test {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " failed");
}

// In the child: environment, directory, then the program; never returns.
[[noreturn]] void execShell(const ShellRun& run) {
    for (const auto& variable : run.environment) {
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    }
    for (const std::string& variable : run.removed) {
        unsetenv(variable.c_str());
    }
    if (!run.workingDirectory.empty() && chdir(run.workingDirectory.c_str()) != 0) {
        _exit(126);
    }
    const rlimit addressSpace = {run.addressSpace, run.addressSpace};
    if (run.addressSpace != 0 && setrlimit(RLIMIT_AS, &addressSpace) != 0) {
        _exit(126);
    }
    std::vector<char*> argv;
    std::string program = CORVANITE_SHELL;
    argv.push_back(program.data());
    std::vector<std::string> arguments = run.arguments;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// What a failed wait reports: the turn it was at and the ends of both outputs.
std::string seenSoFar(const std::vector<Turn>& turns, std::size_t turn, const ShellResult& result) {
    const auto end = [](const std::string& text) {
        return text.substr(text.size() > 400 ? text.size() - 400 : 0);
    };
    const std::string at =
        turn < turns.size() ? "awaiting \"" + turns[turn].awaited + "\"" : "every turn taken";
    return at + "; output ends: \"" + end(result.out) + "\"; errors end: \"" + end(result.err) +
           "\"";
}

// Types each turn's text (or sends its signal to the shell) once its awaited text has appeared
// in the output, and reads both outputs until they close. Through pipes the input is closed once
// written. A terminal is not closed: once every turn is typed, its end-of-file character is typed
// each time the shell falls quiet (one typed ahead may be lost while readline changes modes).
void exchange(pid_t pid, int in, int out, int err, const std::vector<Turn>& turns, bool terminal,
              ShellResult& result) {
    const char endOfFile = '\x04';
    int quiet = 0;
    std::size_t turn = 0;       // the next turn to take
    std::size_t awaitFrom = 0;  // where its awaited text is looked for
    std::string pending;        // typed, not yet written
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        if (pending.empty() && turn < turns.size()) {
            const std::size_t found = result.out.find(turns[turn].awaited, awaitFrom);
            if (found != std::string::npos) {
                awaitFrom = found + turns[turn].awaited.size();
                if (turns[turn].signal != 0) {
                    kill(pid, turns[turn].signal);
                }
                pending = turns[turn++].typed;
            }
        }
        const bool typedAll = turn == turns.size() && pending.empty();
        if (in >= 0 && typedAll && !terminal) {
            close(in);
            in = -1;
        }
        pollfd fds[3] = {{outOpen ? out : -1, POLLIN, 0},
                         {errOpen ? err : -1, POLLIN, 0},
                         {pending.empty() ? -1 : in, POLLOUT, 0}};
        const int ready = poll(fds, 3, terminal ? 200 : 20000);
        if (ready < 0 || (ready == 0 && (!terminal || ++quiet > 100))) {
            fail("waiting for the shell (" + seenSoFar(turns, turn, result) + ")");
        }
        if (ready == 0) {
            if (typedAll && write(in, &endOfFile, 1) != 1) {
                fail("typing end of file");
            }
            continue;
        }
        if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
            const ssize_t n = write(in, pending.data(), pending.size());
            pending.erase(0, n > 0 ? static_cast<std::size_t>(n) : pending.size());
        }
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
                } else {
                    (i == 0 ? outOpen : errOpen) = false;
                }
            }
        }
    }
    if (in >= 0 && !terminal) {
        close(in);
    }
}

// Runs the exchange; when it fails, the shell is killed before the failure goes on.
template <typename Exchange>
void exchangeOrKill(pid_t pid, Exchange exchange) {
    try {
        exchange();
    } catch (...) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        throw;
    }
}

int waitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        fail("waitpid");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ShellResult ShellRun::run() const {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execShell(*this);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ShellResult result;
    exchangeOrKill(pid, [&] {
        exchange(pid, in[1], out[0], err[0], {{"", input}}, false, result);
    });
    close(out[0]);
    close(err[0]);
    result.status = waitFor(pid);
    return result;
}

ShellResult ShellRun::runOnTerminal() const {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    // The terminal's master side is never inherited, and its slave side is opened by the
    // shell's process alone: a shell that another thread starts meanwhile holds neither, which
    // would keep this terminal open after this shell has ended.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char slave[128];
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0 ||
        ptsname_r(terminal, slave, sizeof slave) != 0) {
        fail("posix_openpt");
    }
    pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        // A new session, whose controlling terminal is the first one it opens.
        const int opened = setsid() < 0 ? -1 : open(slave, O_RDWR);
        if (opened < 0) {
            _exit(126);
        }
        dup2(opened, 0);
        dup2(opened, 1);
        dup2(errorsOnTerminal ? opened : err[1], 2);
        if (opened > 2) {
            close(opened);
        }
        execShell(*this);
    }
    close(err[1]);
    ShellResult result;
    // The terminal echoes what is typed; a read error (EIO) marks its end.
    std::vector<Turn> typed = {{"", input}};
    typed.insert(typed.end(), turns.begin(), turns.end());
    exchangeOrKill(pid, [&] { exchange(pid, terminal, terminal, err[0], typed, true, result); });
    close(terminal);
    close(err[0]);
    result.status = waitFor(pid);
    return result;
}

std::string makeTempDir() {
    std::string pattern = "/tmp/corvanite-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        fail("mkdtemp");
    }
    return pattern;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) {
        fail("writing " + path);
    }
}

}  // namespace test
}  // namespace corvanite
