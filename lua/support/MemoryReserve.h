#pragma once

namespace corvanite {
namespace lua {

// Memory held back for the report of running out of memory: once memory is exhausted, even the
// few bytes of an error text cannot be had. A chunk that fails for lack of memory gives the
// reserve back before its error is reported; the next Lua state set up takes it again.
class MemoryReserve {
  public:
    // Gives the reserve back to the allocator, when it is held.
    static void release() noexcept;
    // Takes the reserve, when it is not held and there is memory for it.
    static void renew() noexcept;
};

}  // namespace lua
}  // namespace corvanite
