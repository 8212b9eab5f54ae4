#include "LineReader.h"

#include <poll.h>
#include <readline/readline.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace corvanite {
namespace prompt {

namespace {

volatile std::sig_atomic_t _sigintWhileReading = 0;

void noteSigint(int) {
    _sigintWhileReading = 1;
}

// While a line is read, SIGINT only marks it as dropped. It is blocked except while waiting for
// input (`waitMask`), so that it cannot slip in between the check and the wait.
class ReadingScope {
  public:
    ReadingScope() {
        _sigintWhileReading = 0;
        struct sigaction action {};
        action.sa_handler = noteSigint;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousAction_);
        sigset_t sigint;
        sigemptyset(&sigint);
        sigaddset(&sigint, SIGINT);
        sigprocmask(SIG_BLOCK, &sigint, &previousMask_);
        waitMask = previousMask_;
        sigdelset(&waitMask, SIGINT);
    }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;
    ~ReadingScope() {
        sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
        sigaction(SIGINT, &previousAction_, nullptr);
    }

    bool interrupted() const { return _sigintWhileReading != 0; }
    // Waits until standard input can be read or SIGINT comes; false on an input error.
    bool wait() const {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        return ppoll(&input, 1, nullptr, &waitMask) >= 0 || errno == EINTR;
    }

    sigset_t waitMask;

  private:
    struct sigaction previousAction_;
    sigset_t previousMask_;
};

// What readline's callback interface hands over: the line, once it is complete.
struct TypedLine {
    bool complete = false;
    char* text = nullptr;  // null at the end of input
};
TypedLine _typed;

void takeLine(char* text) {
    _typed.complete = true;
    _typed.text = text;
    rl_callback_handler_remove();
}

// Forgets the line being typed, shows the interruption and puts the terminal back.
void dropTypedLine() {
    rl_free_line_state();
    rl_callback_sigcleanup();
    rl_replace_line("", 0);
    rl_echo_signal_char(SIGINT);
    rl_crlf();
    rl_callback_handler_remove();
}

}  // namespace

LineReader::LineReader(bool terminal) : terminal_(terminal) {}

Input LineReader::read(const char* prompt, std::string& line) const {
    return terminal_ ? readTyped(prompt, line) : readPiped(line);
}

Input LineReader::readTyped(const char* prompt, std::string& line) const {
    const ReadingScope reading;
    _typed = TypedLine();
    rl_catch_signals = 0;  // SIGINT is ours; readline's handlers would keep the line
    rl_callback_handler_install(prompt, takeLine);
    while (!_typed.complete) {
        if (!reading.wait()) {
            rl_callback_handler_remove();
            return Input::End;
        }
        if (reading.interrupted()) {
            dropTypedLine();
            return Input::Dropped;
        }
        rl_callback_read_char();
    }
    if (_typed.text == nullptr) {
        return Input::End;
    }
    line = _typed.text;
    std::free(_typed.text);
    return Input::Line;
}

Input LineReader::readPiped(std::string& line) const {
    const ReadingScope reading;
    sigprocmask(SIG_SETMASK, &reading.waitMask, nullptr);  // getline waits unmasked
    char* text = nullptr;
    size_t capacity = 0;
    const ssize_t length = getline(&text, &capacity, stdin);
    if (length >= 0) {
        line.assign(text, length > 0 && text[length - 1] == '\n' ? length - 1 : length);
    }
    std::free(text);
    if (length >= 0) {
        return Input::Line;
    }
    if (!reading.interrupted()) {
        return Input::End;
    }
    std::clearerr(stdin);
    return Input::Dropped;
}

}  // namespace prompt
}  // namespace corvanite
