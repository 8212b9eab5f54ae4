#include "HttpDescriptorLimit.h"

#include <dirent.h>
#include <sys/resource.h>

#include <limits>

namespace corvanite {
namespace rest {

namespace {

// The descriptors open now, as /proc lists them (its own listing's among them); when it
// cannot be read, half the limit is taken as used.
std::size_t openDescriptors(std::size_t limit) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return limit / 2;
    std::size_t count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace

void HttpDescriptorLimit::raise() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);  // refused: the soft limit stays
}

std::size_t HttpDescriptorLimit::room(std::size_t reserve) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY ||
        files.rlim_cur > std::numeric_limits<std::size_t>::max() / 2) {
        return std::numeric_limits<std::size_t>::max() / 2;
    }
    const auto limit = static_cast<std::size_t>(files.rlim_cur);
    const std::size_t taken = openDescriptors(limit) + reserve;
    return taken < limit ? limit - taken : 0;
}

}  // namespace rest
}  // namespace corvanite
