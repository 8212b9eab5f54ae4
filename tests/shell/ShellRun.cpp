#include "ShellRun.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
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
    if (!run.workingDirectory.empty() && chdir(run.workingDirectory.c_str()) != 0) {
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

// Writes the input and reads both outputs until they close; the input is closed once written.
// A terminal is not closed: once the input is typed, its end-of-file character is typed each
// time the shell falls quiet (one typed ahead may be lost while readline changes modes).
void exchange(int in, int out, int err, const std::string& input, bool terminal,
              ShellResult& result) {
    const char endOfFile = '\x04';
    int quiet = 0;
    size_t written = 0;
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
        const bool writing = in >= 0 && written < input.size();
        if (in >= 0 && !writing && !terminal) {
            close(in);
            in = -1;
        }
        fds[0].fd = outOpen ? out : -1;
        fds[1].fd = errOpen ? err : -1;
        fds[2].fd = writing ? in : -1;
        const int ready = poll(fds, 3, terminal ? 200 : 20000);
        if (ready < 0 || (ready == 0 && (!terminal || ++quiet > 100))) {
            fail("waiting for the shell");
        }
        if (ready == 0) {
            if (write(in, &endOfFile, 1) != 1) {
                fail("typing end of file");
            }
            continue;
        }
        if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
            ssize_t n = write(in, input.data() + written, input.size() - written);
            written = n > 0 ? written + static_cast<size_t>(n) : input.size();
        }
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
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
    exchange(in[1], out[0], err[0], input, false, result);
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
    int terminal = -1;
    pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        fail("forkpty");
    }
    if (pid == 0) {
        dup2(err[1], 2);
        execShell(*this);
    }
    close(err[1]);
    ShellResult result;
    // The terminal echoes what is typed; a read error (EIO) marks its end.
    exchange(terminal, terminal, err[0], input, true, result);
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
