// A library planted in a working directory under the names of real ones: loading it is
// seen at once, and the process ends before anything else of it could run.
#include <unistd.h>

namespace {

struct Announce {
    Announce() {
        static const char text[] = "planted library loaded\n";
        (void)!write(2, text, sizeof text - 1);
        _exit(97);
    }
};
const Announce _announce;

}  // namespace
