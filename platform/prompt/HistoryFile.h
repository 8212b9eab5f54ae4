#pragma once
// The prompt's history file in readline's format with timestamps: each entry is a timestamp
// line ("#" and digits) followed by its text, so that an entry of several lines is read back
// as one. Lines without a timestamp at the head of an older file are entries of their own.
// A history file that is a symbolic link stays one: the file it points to is written.
#include <string>

namespace corvanite {
namespace prompt {

class HistoryFile {
  public:
    HistoryFile(std::string path, int maxEntries);

    // Adds the file's entries to readline's history.
    void load() const;
    // Appends one entry to the file at once, so that no way of ending the session loses it,
    // then cuts the file to its latest entries. Sessions that overlap take turns on the file
    // and keep each other's entries. A file that cannot be written is left alone.
    void add(const std::string& entry) const;

  private:
    // The file that the path names once its symbolic links are followed.
    std::string target() const;
    // Rewrites the file with its latest maxEntries_ entries, every one with a timestamp line,
    // when it holds more or lines without one; the file is replaced at once, never left half
    // written, and readable by its owner only.
    void bound(const std::string& file) const;

    std::string path_;
    int maxEntries_;
};

}  // namespace prompt
}  // namespace corvanite
