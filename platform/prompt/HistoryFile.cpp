#include "HistoryFile.h"

#include <fcntl.h>
#include <limits.h>
#include <readline/history.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <utility>
#include <vector>

namespace corvanite {
namespace prompt {

namespace {

// Links followed at most, as the system does before it gives up on a path.
const int _maxLinks = 40;
// Times a session opens the file again because another one replaced it meanwhile.
const int _maxReopens = 100;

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

bool writeAll(int file, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(file, text.data() + done, text.size() - done);
        if (n < 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the text in full beside the file, readable by its owner only, then puts it in the
// file's place; on failure the file stays as it was.
void replaceFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new" + std::to_string(getpid());
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        return;
    }
    const bool written = writeAll(file, text);
    if (close(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
    }
}

// Opens the file for appending (made readable by its owner only when it is new) and locks it
// for this session; -1 when it cannot. The lock ends when the file is closed. A file that
// another session put in place of the one opened, while this one waited for the lock, is
// opened again.
int openLocked(const std::string& path) {
    for (int attempt = 0; attempt < _maxReopens; ++attempt) {
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (file < 0) {
            return -1;
        }
        struct stat opened {};
        struct stat named {};
        if (flock(file, LOCK_EX) == 0 && fstat(file, &opened) == 0 &&
            stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            return file;
        }
        close(file);
    }
    return -1;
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

void HistoryFile::add(const std::string& entry) const {
    const std::string file = target();
    const int locked = openLocked(file);
    if (locked < 0) {
        return;
    }
    if (writeAll(locked, "#" + std::to_string(std::time(nullptr)) + "\n" + entry + "\n")) {
        bound(file);
    }
    close(locked);
}

std::string HistoryFile::target() const {
    std::string file = path_;
    for (int link = 0; link < _maxLinks; ++link) {
        char text[PATH_MAX];
        const ssize_t length = readlink(file.c_str(), text, sizeof text);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof text) {
            break;
        }
        // A relative link is taken from the folder that holds it.
        const std::string linked(text, static_cast<std::size_t>(length));
        file = linked[0] == '/' ? linked : file.substr(0, file.rfind('/') + 1) + linked;
    }
    return file;
}

void HistoryFile::bound(const std::string& file) const {
    bool stamped = true;
    const std::vector<std::string> entries = readEntries(file, stamped);
    const std::size_t keep = std::min(entries.size(), static_cast<std::size_t>(maxEntries_));
    if (stamped && keep == entries.size()) {
        return;
    }
    std::string text;
    for (std::size_t i = entries.size() - keep; i < entries.size(); ++i) {
        text += entries[i];
    }
    replaceFile(file, text);
}

}  // namespace prompt
}  // namespace corvanite
