#pragma once
// The prompt's history file in readline's format with timestamps: each entry is a timestamp
// line ("#" and digits) followed by its text, so that an entry of several lines is read back
// as one. Lines without a timestamp at the head of an older file are entries of their own.
#include <string>

namespace corvanite {
namespace prompt {

class HistoryFile {
  public:
    HistoryFile(std::string path, int maxEntries);

    // Adds the file's entries to readline's history.
    void load() const;
    // Appends the newest `newEntries` of readline's history, so that runs that overlap keep
    // each other's, then cuts the file to its latest entries.
    void save(int newEntries) const;

  private:
    // Rewrites the file with its latest maxEntries_ entries, every one with a timestamp line;
    // the file is replaced at once, never left half written.
    void bound() const;

    std::string path_;
    int maxEntries_;
};

}  // namespace prompt
}  // namespace corvanite
