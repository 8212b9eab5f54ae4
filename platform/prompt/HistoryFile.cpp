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
    const std::string temporary = path_ + ".new" + std::to_string(getpid());
    {
        std::ofstream file(temporary, std::ios::trunc);
        for (std::size_t i = entries.size() - keep; i < entries.size(); ++i) {
            file << entries[i];
        }
        if (!file.flush()) {
            std::remove(temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), path_.c_str()) != 0) {
        std::remove(temporary.c_str());
    }
}

}  // namespace prompt
}  // namespace corvanite
