#pragma once
#include <exception>
#include <string>

#include "Smp/IObject.h"

namespace tarnkit {

// Base of the kit's exceptions: a name, a description, the message that what() gives, and
// the object that raised it. Copied member by member.
class Exception : public std::exception {
  public:
    Exception(std::string name, std::string description, std::string message,
              const Smp::IObject* sender);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() override;

    const char* what() const noexcept override;
    Smp::String8 GetName() const noexcept;
    Smp::String8 GetDescription() const noexcept;
    Smp::String8 GetMessage() const noexcept;
    const Smp::IObject* GetSender() const noexcept;

  private:
    std::string name_;
    std::string description_;
    std::string message_;
    const Smp::IObject* sender_;
};

// A component was given a parent it cannot live under. The message names the sender and
// the parent ("null" for none).
class ExInvalidParent : public Exception {
  public:
    ExInvalidParent(const Smp::IObject* sender, const Smp::IObject* parent,
                    const Smp::IObject* expected);
    ExInvalidParent(const ExInvalidParent&) = default;
    ExInvalidParent& operator=(const ExInvalidParent&) = default;
    ~ExInvalidParent() override;
    const Smp::IObject* GetInvalidParent() const noexcept;
    const Smp::IObject* GetExpected() const noexcept;

  private:
    const Smp::IObject* parent_;
    const Smp::IObject* expected_;
};

// A value or field of the wrong type; what() is the message as given.
class ExInvalidType : public Exception {
  public:
    ExInvalidType(const Smp::IObject* sender, Smp::String8 message);
    ExInvalidType(const ExInvalidType&) = default;
    ExInvalidType& operator=(const ExInvalidType&) = default;
    ~ExInvalidType() override;
};

}  // namespace tarnkit
