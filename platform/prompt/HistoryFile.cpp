#include "HistoryFile.h"

#include <fcntl.h>
#include <readline/history.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

namespace corvanite {
namespace prompt {

namespace {

bool isTimestamp(const std::string& line) {
    return line.size() > 1 && line[0] == '#' && std::isdigit(static_cast<unsigned char>(line[1]));
}

// The file's entries, each with its timestamp line; a line without one gets "#0". Also tells
// whether the file already was in that form.
std::vector<std::string> readEntries(const std::string& path, bool& stamped) {
    std::ifstream file(path);
    std::vector<std::string> entries;
    stamped = true;
    bool inStampedEntry = false;
    for (std::string line; std::getline(file, line);) {
        if (isTimestamp(line)) {
            entries.push_back(line + "\n");
            inStampedEntry = true;
        } else if (inStampedEntry) {
            entries.back() += line + "\n";
        } else {
            entries.push_back("#0\n" + line + "\n");
            stamped = false;
        }
    }
    return entries;
}

// Writes the text in full beside the file, readable by its owner only, then puts it in the
// file's place; on failure the file stays as it was.
void replaceFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new" + std::to_string(getpid());
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        return;
    }
    const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (close(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
    }
}

}  // namespace

HistoryFile::HistoryFile(std::string path, int maxEntries)
    : path_(std::move(path)), maxEntries_(maxEntries) {}

void HistoryFile::load() const {
    history_comment_char = '#';
    history_write_timestamps = 1;
    std::ifstream file(path_);
    std::string first;
    std::getline(file, first);
    // Lines without timestamps are entries of their own until the file is rewritten.
    history_multiline_entries = isTimestamp(first) ? 1 : 0;
    read_history(path_.c_str());
}

void HistoryFile::save(int newEntries) const {
    if (newEntries <= 0) {
        return;
    }
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0) {
        return;
    }
    close(file);
    append_history(std::min(newEntries, history_length), path_.c_str());
    bound();
}

void HistoryFile::bound() const {
    bool stamped = true;
    const std::vector<std::string> entries = readEntries(path_, stamped);
    const std::size_t keep = std::min(entries.size(), static_cast<std::size_t>(maxEntries_));
    if (stamped && keep == entries.size()) {
        return;
    }
    std::string text;
    for (std::size_t i = entries.size() - keep; i < entries.size(); ++i) {
        text += entries[i];
    }
    replaceFile(path_, text);
}

}  // namespace prompt
}  // namespace corvanite
