/*
 * Equality and hashing for the cast cache's key, so casts that share most-derived class, target
 * type and base offset find one remembered landing.
 */
#include "CastCache.h"

#include <functional>

namespace corvanite {
namespace sys {

bool CastCache::Key::operator==(const Key& other) const {
    return dynamicType == other.dynamicType && target == other.target && base == other.base;
}

std::size_t CastCache::KeyHash::operator()(const Key& key) const {
    const std::hash<const void*> hash;
    // The target hash is shifted by one and the offset by two before the XOR, so equal fields in
    // different positions rarely cancel out.
    return hash(key.dynamicType) ^ (hash(key.target) << 1) ^
           (static_cast<std::size_t>(key.base) << 2);
}

}  // namespace sys
}  // namespace corvanite
