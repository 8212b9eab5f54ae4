#pragma once
// Reads the prompt's lines from standard input: on a terminal through readline's callback
// interface, else line by line. Ctrl-C while a line is read drops it: on a terminal the line
// is cleared and "^C" shown, and the caller gives a fresh prompt.
#include <string>

namespace corvanite {
namespace prompt {

enum class Input { Line, End, Dropped };

class LineReader {
  public:
    explicit LineReader(bool terminal);

    // The next line, without its newline, into `line`; `prompt` is shown on a terminal only.
    Input read(const char* prompt, std::string& line) const;

  private:
    Input readTyped(const char* prompt, std::string& line) const;
    Input readPiped(std::string& line) const;

    bool terminal_;
};

}  // namespace prompt
}  // namespace corvanite
