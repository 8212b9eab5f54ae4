/*
 * Reads and writes the state file with POSIX calls. read opens without following a link, checks by
 * fstat that the file is regular and within the limit, then reads to its end. write fills a hidden
 * temporary file in the target's directory, flushes it with fsync and renames it over the target.
 * Failures become std::runtime_error naming the action and the file, and the Descriptor guard
 * closes each opened descriptor on the way out.
 */
#include "StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "StateFileName.h"

namespace corvanite {
namespace kern {

namespace {

// Closes the descriptor when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // Copying is deleted, so each descriptor is closed once.
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// For example "Cannot read the state file s.bin: not a regular file".
[[noreturn]] void fail(const char* action, const std::string& fileName, const std::string& why) {
    throw std::runtime_error(std::string("Cannot ") + action + " the state file " + fileName +
                             ": " + why);
}

std::string lastError() {
    // Must run straight after the failing call, before anything else can change errno.
    return std::strerror(errno);
}

void writeAll(int fd, const std::vector<char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is simply tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 would make no progress, so it ends the loop as an error, as a negative one
        // does.
        if (written <= 0) {
            throw std::runtime_error(lastError());
        }
        // Partial writes move on by what was written.
        done += static_cast<std::size_t>(written);
    }
}

// The name, in the directory, of the hidden file that a write fills before it takes the
// target's name: "." + the target's name + ".XXXXXX" for mkostemp, the target's part cut short
// where the whole would be longer than the file system takes for a name.
std::string temporaryName(const std::string& directory, const std::string& base) {
    constexpr std::size_t marks = 8;  // "." and ".XXXXXX"
    // pathconf returns -1 when there is no limit or it fails; NAME_MAX is used then. With 255,
    // room is 247, and a 300-character name is cut to 247, giving 1 + 247 + 7 = 255 characters.
    const long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    const std::size_t longest = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    const std::size_t room = longest > marks ? longest - marks : 0;
    return directory + "/." + base.substr(0, room) + ".XXXXXX";
}

}  // namespace

std::vector<char> StateFile::read(const std::string& fileName, std::uint64_t limit) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the S_ISREG check below then
    // refuses it.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail("read", fileName, lastError());
    }
    // Made only once the open succeeded, so every later failure closes the descriptor.
    const Descriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail("read", fileName, lastError());
    }
    if (!S_ISREG(info.st_mode)) {
        fail("read", fileName, "not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        fail("read", fileName,
             "larger than the simulation's state can hold (" + std::to_string(limit) + " bytes)");
    }
    // Read one byte past the size: a file that grew meanwhile is refused as well.
    std::vector<char> bytes(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail("read", fileName, lastError());
        }
        // End of file; a file that shrank simply gives fewer bytes.
        if (count == 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    // With a limit of 100 and a 100-byte file, the buffer has 101 places and a 101st byte read
    // here is refused.
    if (done > limit) {
        fail("read", fileName, "it grew while it was read");
    }
    // Drops the unused place at the end.
    bytes.resize(done);
    return bytes;
}

void StateFile::write(const std::string& fileName, const std::vector<char>& bytes) {
    // "s.bin" gives ".", "/s.bin" gives "/", and "a/b/s.bin" gives "a/b".
    const std::size_t slash = fileName.rfind('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : fileName.substr(0, slash);
    std::string temporary = temporaryName(directory, StateFileName::base(fileName));
    // mkostemp replaces the XXXXXX in the string itself, so `temporary` then holds the created
    // file's name.
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        fail("write", fileName, lastError());
    }
    try {
        const Descriptor file(fd);
        // mkostemp creates the file readable by its owner alone; 0644 is set explicitly.
        if (::fchmod(fd, 0644) != 0) {
            throw std::runtime_error(lastError());
        }
        writeAll(fd, bytes);
        // The bytes reach the disk before the rename makes them the state file.
        if (::fsync(fd) != 0) {
            throw std::runtime_error(lastError());
        }
    } catch (const std::exception& e) {
        ::unlink(temporary.c_str());
        fail("write", fileName, e.what());
    }
    // Both names are in one directory, so the rename replaces the target in a single step.
    if (::rename(temporary.c_str(), fileName.c_str()) != 0) {
        const std::string why = lastError();
        ::unlink(temporary.c_str());
        fail("write", fileName, why);
    }
}

}  // namespace kern
}  // namespace corvanite
