#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "RestService.h"
#include "Smp/AnySimple.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IField.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "Smp/IStorageReader.h"
#include "Smp/IStorageWriter.h"
#include "Unprocessable.h"
#include "tarnkit/EntryPointPublisher.h"
#include "tarnkit/Object.h"

namespace corvanite {
namespace rest {

class UpdateDispatcher;

// The digits that FieldHandler::Store writes: "0123456789abcdef". Restore also reads the
// uppercase ones.
extern const char* const _hexDigit;

// Reads or writes one field's value for one request. The work is done by `update`: on the
// calling thread while the simulation does not execute, otherwise on the scheduler's thread,
// posted through the service's dispatcher, while the request waits (bounded) for it. A simple
// or simple-array field reads as the text of each value; any other field as the lowercase
// hexadecimal image of the bytes its store operation writes. A write always takes such an
// image (in either case), which the field's restore operation reads. Handlers that may post are
// owned by a std::shared_ptr: the posted work shares that ownership.
class RestService::FieldHandler : public tarnkit::Object,
                                  public tarnkit::EntryPointPublisher,
                                  public virtual Smp::IStorageWriter,
                                  public virtual Smp::IStorageReader,
                                  public std::enable_shared_from_this<RestService::FieldHandler> {
  public:
    // The scheduler did not run the posted update in time.
    class Timeout : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    // The hexadecimal image is not one: it holds a character that is no hexadecimal digit, or
    // fewer bytes than the field restores.
    class BadImage : public Unprocessable {
      public:
        using Unprocessable::Unprocessable;
    };

    static constexpr std::chrono::seconds updateTimeout{5};

    FieldHandler(Smp::IField* field, UpdateDispatcher* dispatcher, bool* executing,
                 std::mutex* stateMutex, const char* name, const char* description,
                 Smp::IObject* parent);
    ~FieldHandler() override;

    // The field's value as texts. Throws Timeout, or the exception that the field's
    // operations raised during the update.
    std::vector<std::string> getValue();
    // Restores the field from the hexadecimal image (digits of either case) and returns once
    // that is done; throws as getValue, BadImage among others, and BadImage at once, without
    // touching the field, when the text holds a character that is no hexadecimal digit.
    void setBinValue(const std::string& text);
    // Runs update now, or posts it when the simulation executes.
    void scheduleUpdate();
    // Restores the field from the pending image, if any, then reads it; records a failure of
    // the field's operations instead of passing it on, and wakes the waiting request.
    void update();

    // Appends the bytes as hexadecimal text.
    void Store(const void* address, Smp::UInt64 size) override;
    // Fills the bytes from the front of the pending text, two digits a byte. Throws BadImage,
    // and leaves the bytes as they are, when fewer digits remain than the bytes need.
    void Restore(void* address, Smp::UInt64 size) override;
    Smp::String8 GetStateVectorFileName() const override;
    Smp::String8 GetStateVectorFilePath() const override;

  private:
    // What the field's operations threw in an update, kept as plain data so that the request
    // thread never shares an exception object with the scheduler's thread.
    struct Failure {
        enum class Kind { None, Timeout, BadImage, Other };
        Kind kind = Kind::None;
        std::string message;
    };

    static Failure currentFailure();
    [[noreturn]] static void raise(const Failure& failure);
    void persist();
    void restoreOrRollBack();
    std::vector<Smp::AnySimple> readValues() const;
    void finish(std::vector<Smp::AnySimple> read, Failure error);
    void awaitUpdate();
    void clearBuffer();

    UpdateDispatcher* dispatcher;
    Smp::IEntryPoint* updateEntryPoint;
    Smp::IField* field;
    Smp::ISimpleField* simpleField;
    Smp::ISimpleArrayField* arrayField;
    std::vector<Smp::AnySimple> values;
    std::string binValue;
    std::mutex inputMutex;  // guards binBuffer and restorePosition
    std::vector<char> binBuffer;
    std::size_t restorePosition = 0;  // characters of binBuffer already restored
    std::mutex outputMutex;           // guards values, failure and updated
    bool updated = false;
    Failure failure;  // of the last update
    bool* executing;
    std::mutex* stateMutex;
    std::condition_variable updatedCondition;
};

}  // namespace rest
}  // namespace corvanite
