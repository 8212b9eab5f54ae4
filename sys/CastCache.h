#pragma once
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>

namespace corvanite {
namespace sys {

// dynamic_cast with a memory, for a walk that casts many objects of a few classes. Within one
// most-derived class, the cast from a given base subobject to a given target always lands at
// the same distance or always fails; the class hierarchy is searched once per class, base
// position and target, and every other cast is a look-up. Keep one for a single walk: what it
// remembers holds while the classes it saw stay loaded.
class CastCache {
  public:
    template <typename To, typename From>
    To* cast(From* from) {
        if (from == nullptr) {
            return nullptr;
        }
        const auto at = reinterpret_cast<std::uintptr_t>(from);
        const auto whole = reinterpret_cast<std::uintptr_t>(dynamic_cast<const void*>(from));
        const Key key{&typeid(*from), &typeid(To), static_cast<std::ptrdiff_t>(at - whole)};
        auto found = casts_.find(key);
        if (found == casts_.end()) {
            To* to = dynamic_cast<To*>(from);
            const Landing landing{to != nullptr, to != nullptr ? distance(at, to) : 0};
            found = casts_.emplace(key, landing).first;
        }
        const Landing& landing = found->second;
        return landing.lands ? reinterpret_cast<To*>(at + landing.distance) : nullptr;
    }

  private:
    struct Key {
        const std::type_info* dynamicType;
        const std::type_info* target;
        std::ptrdiff_t base;  // where the cast object lies in the whole object
        bool operator==(const Key& other) const;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Landing {
        bool lands;
        std::ptrdiff_t distance;  // from the cast object to the target, when it lands
    };

    template <typename To>
    static std::ptrdiff_t distance(std::uintptr_t at, To* to) {
        return static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(to) - at);
    }

    std::unordered_map<Key, Landing, KeyHash> casts_;
};

}  // namespace sys
}  // namespace corvanite
