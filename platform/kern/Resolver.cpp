/*
 * Resolves object paths against a fixed root object. walk splits the path on '/', skips empty and
 * "." elements, steps to GetParent for ".." and to GetChild for any other element. The absolute
 * and relative entry points only choose the starting object, and they turn any std::exception
 * thrown during the walk into null.
 */
#include "Resolver.h"

#include <exception>
#include <string>

namespace corvanite {
namespace kern {

Resolver::Resolver(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                   Smp::IObject& root)
    : Service(name, description, parent), root_(root) {}

Smp::IObject* Resolver::walk(Smp::IObject* start, Smp::String8 path) {
    if (path == nullptr) {
        return nullptr;
    }
    const std::string text(path);
    Smp::IObject* current = start;
    std::size_t begin = 0;
    // The <= lets a trailing '/' produce one last empty element, which is then skipped. For "a/b"
    // (size 3): "a" is visited, begin becomes 2, then "b", begin becomes 4, and the loop ends. An
    // empty path returns the start object.
    while (current != nullptr && begin <= text.size()) {
        std::size_t end = text.find('/', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string element = text.substr(begin, end - begin);
        // A null result from GetParent or GetChild ends the loop, so the whole walk gives null.
        if (element == "..") {
            current = current->GetParent();
        } else if (!element.empty() && element != ".") {
            current = current->GetChild(element.c_str());
        }
        begin = end + 1;
    }
    return current;
}

Smp::IObject* Resolver::ResolveAbsolute(Smp::String8 absolutePath) {
    try {
        return walk(&root_, absolutePath);
    } catch (const std::exception&) {
        return nullptr;
    }
}

Smp::IObject* Resolver::ResolveRelative(Smp::String8 relativePath, Smp::IObject* sender) {
    // A leading '/' makes the sender irrelevant.
    if (relativePath != nullptr && relativePath[0] == '/') {
        return ResolveAbsolute(relativePath);
    }
    try {
        // A relative path with no sender gives null.
        return sender != nullptr ? walk(sender, relativePath) : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace kern
}  // namespace corvanite
