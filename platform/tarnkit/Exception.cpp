/*
 * Builds the exceptions of the platform: each keeps a name, a description, a message and the
 * sender pointer, and hands them out as C strings that stay valid as long as the exception lives.
 * ExInvalidParent composes its message from the names of the sender and the refused parent, and
 * ExInvalidType takes the caller's message as it is, a null one becoming empty.
 */
#include "tarnkit/Exception.h"

#include <utility>

namespace tarnkit {

namespace {

// A null object reads as "null", and one whose GetName gives null reads as an empty name.
std::string nameOf(const Smp::IObject* object) {
    if (object == nullptr) {
        return "null";
    }
    const Smp::String8 name = object->GetName();
    return name != nullptr ? name : "";
}

std::string invalidParentMessage(const Smp::IObject* sender, const Smp::IObject* parent) {
    // For sender "pump" and parent "bus" this gives 'pump' cannot have 'bus' as its parent.
    return "'" + nameOf(sender) + "' cannot have '" + nameOf(parent) + "' as its parent";
}

}  // namespace

Exception::Exception(std::string name, std::string description, std::string message,
                     const Smp::IObject* sender)
    : name_(std::move(name)),
      description_(std::move(description)),
      message_(std::move(message)),
      sender_(sender) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
    // what and GetMessage return the same stored text.
    return message_.c_str();
}

Smp::String8 Exception::GetName() const noexcept {
    return name_.c_str();
}

Smp::String8 Exception::GetDescription() const noexcept {
    return description_.c_str();
}

Smp::String8 Exception::GetMessage() const noexcept {
    return message_.c_str();
}

const Smp::IObject* Exception::GetSender() const noexcept {
    return sender_;
}

ExInvalidParent::ExInvalidParent(const Smp::IObject* sender, const Smp::IObject* parent,
                                 const Smp::IObject* expected)
    : Exception("InvalidParent", "A component was given a parent it cannot live under",
                invalidParentMessage(sender, parent), sender),
      parent_(parent),
      expected_(expected) {}

ExInvalidParent::~ExInvalidParent() = default;

const Smp::IObject* ExInvalidParent::GetInvalidParent() const noexcept {
    return parent_;
}

const Smp::IObject* ExInvalidParent::GetExpected() const noexcept {
    return expected_;
}

ExInvalidType::ExInvalidType(const Smp::IObject* sender, Smp::String8 message)
    : Exception("InvalidType", "A value or field of the wrong type",
                message != nullptr ? message : "", sender) {}

ExInvalidType::~ExInvalidType() = default;

}  // namespace tarnkit
