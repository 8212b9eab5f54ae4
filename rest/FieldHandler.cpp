#include "FieldHandler.h"

#include "UpdateDispatcher.h"
#include "tarnkit/EntryPoint.h"

namespace corvanite {
namespace rest {

const char* const _hexDigit = "0123456789abcdef";

namespace {

using UpdateEntryPoint =
    tarnkit::TEntryPoint<RestService::FieldHandler*, void (RestService::FieldHandler::*)()>;

// The value of a hexadecimal digit of either case; -1 for any other character.
int digitValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// Throws BadImage unless every character of the text is a hexadecimal digit.
void requireDigits(const std::string& text) {
    for (const char character : text) {
        if (digitValue(character) < 0) {
            throw RestService::FieldHandler::BadImage(
                "The value holds a character that is not a hexadecimal digit.");
        }
    }
}

}  // namespace

RestService::FieldHandler::FieldHandler(Smp::IField* field, UpdateDispatcher* dispatcher,
                                        bool* executing, std::mutex* stateMutex, const char* name,
                                        const char* description, Smp::IObject* parent)
    : tarnkit::Object(name, description, parent, false),
      dispatcher(dispatcher),
      updateEntryPoint(nullptr),
      field(field),
      simpleField(dynamic_cast<Smp::ISimpleField*>(field)),
      arrayField(dynamic_cast<Smp::ISimpleArrayField*>(field)),
      executing(executing),
      stateMutex(stateMutex) {
    updateEntryPoint = new UpdateEntryPoint("update", "Update the value of the handled fields.",
                                            this, this, &FieldHandler::update);
    AddEntryPoint(updateEntryPoint);
}

RestService::FieldHandler::~FieldHandler() = default;

std::vector<std::string> RestService::FieldHandler::getValue() {
    scheduleUpdate();
    awaitUpdate();
    std::lock_guard<std::mutex> lock(outputMutex);
    if (values.empty()) {
        return {binValue};
    }
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const Smp::AnySimple& value : values) {
        texts.push_back(Smp::toString(value));
    }
    return texts;
}

void RestService::FieldHandler::setBinValue(const std::string& text) {
    requireDigits(text);
    {
        std::lock_guard<std::mutex> lock(inputMutex);
        binBuffer.assign(text.begin(), text.end());
        restorePosition = 0;
    }
    scheduleUpdate();
    awaitUpdate();
}

void RestService::FieldHandler::scheduleUpdate() {
    std::lock_guard<std::mutex> lock(*stateMutex);
    if (*executing) {
        // Shares ownership of this handler with the posted work.
        dispatcher->post(
            std::shared_ptr<const Smp::IEntryPoint>(shared_from_this(), updateEntryPoint));
    } else {
        update();
    }
}

void RestService::FieldHandler::update() {
    try {
        persist();
        finish(readValues(), Failure());
    } catch (...) {
        finish({}, currentFailure());
    }
}

// The exception being handled, as a failure of its kind with its message.
RestService::FieldHandler::Failure RestService::FieldHandler::currentFailure() {
    try {
        throw;
    } catch (const Timeout& error) {
        return {Failure::Kind::Timeout, error.what()};
    } catch (const BadImage& error) {
        return {Failure::Kind::BadImage, error.what()};
    } catch (const std::exception& error) {
        return {Failure::Kind::Other, error.what()};
    } catch (...) {
        return {Failure::Kind::Other, "The request failed."};
    }
}

// Throws a fresh exception of the failure's kind, with a copy of its message.
void RestService::FieldHandler::raise(const Failure& failure) {
    switch (failure.kind) {
        case Failure::Kind::Timeout:
            throw Timeout(failure.message);
        case Failure::Kind::BadImage:
            throw BadImage(failure.message);
        default:
            throw std::runtime_error(failure.message);
    }
}

void RestService::FieldHandler::persist() {
    std::lock_guard<std::mutex> lock(inputMutex);
    try {
        if (!binBuffer.empty()) {
            restoreOrRollBack();
        }
        clearBuffer();
        if (simpleField == nullptr && arrayField == nullptr) {
            field->Store(this);
            binValue.assign(binBuffer.begin(), binBuffer.end());
        }
    } catch (...) {
        clearBuffer();
        throw;
    }
    clearBuffer();
}

// Restores the field from the pending image; when that fails, puts back the bytes the field
// held before, so that a refused image changes nothing, and passes the failure on.
void RestService::FieldHandler::restoreOrRollBack() {
    std::vector<char> image;
    image.swap(binBuffer);
    field->Store(this);
    std::vector<char> before;
    before.swap(binBuffer);
    binBuffer.swap(image);
    restorePosition = 0;
    try {
        field->Restore(this);
    } catch (...) {
        binBuffer.swap(before);
        restorePosition = 0;
        try {
            field->Restore(this);
        } catch (...) {
            // the first failure is the one to report
        }
        throw;
    }
}

std::vector<Smp::AnySimple> RestService::FieldHandler::readValues() const {
    std::vector<Smp::AnySimple> read;
    if (simpleField != nullptr) {
        read.push_back(simpleField->GetValue());
    } else if (arrayField != nullptr) {
        read.resize(arrayField->GetSize());
        if (!read.empty()) {
            arrayField->GetValues(read.size(), read.data(), 0);
        }
    }
    return read;
}

void RestService::FieldHandler::finish(std::vector<Smp::AnySimple> read, Failure error) {
    std::lock_guard<std::mutex> lock(outputMutex);
    values = std::move(read);
    failure = std::move(error);
    updated = true;
    updatedCondition.notify_all();
}

void RestService::FieldHandler::awaitUpdate() {
    std::unique_lock<std::mutex> lock(outputMutex);
    const auto isUpdated = [this] { return updated; };
    if (!updatedCondition.wait_for(lock, updateTimeout, isUpdated)) {
        lock.unlock();
        // Withdrawn, the update never starts; running now, it gets the time to finish.
        const bool withdrawn = dispatcher->withdraw(updateEntryPoint);
        lock.lock();
        if (!updated && (withdrawn || !updatedCondition.wait_for(lock, updateTimeout, isUpdated))) {
            throw Timeout("The simulation did not serve the field in time.");
        }
    }
    if (failure.kind != Failure::Kind::None) {
        raise(failure);
    }
}

void RestService::FieldHandler::clearBuffer() {
    binBuffer.clear();
    restorePosition = 0;
}

void RestService::FieldHandler::Store(const void* address, Smp::UInt64 size) {
    const auto* bytes = static_cast<const unsigned char*>(address);
    for (Smp::UInt64 i = 0; i < size; ++i) {
        binBuffer.push_back(_hexDigit[bytes[i] >> 4]);
        binBuffer.push_back(_hexDigit[bytes[i] & 0x0f]);
    }
}

void RestService::FieldHandler::Restore(void* address, Smp::UInt64 size) {
    if ((binBuffer.size() - restorePosition) / 2 < size) {
        throw BadImage("The value holds fewer bytes than the field restores.");
    }
    auto* bytes = static_cast<unsigned char*>(address);
    for (Smp::UInt64 i = 0; i < size; ++i) {
        const auto high = static_cast<unsigned>(digitValue(binBuffer[restorePosition]));
        const auto low = static_cast<unsigned>(digitValue(binBuffer[restorePosition + 1]));
        restorePosition += 2;
        bytes[i] = static_cast<unsigned char>(((high << 4) | low) & 0xffu);
    }
}

Smp::String8 RestService::FieldHandler::GetStateVectorFileName() const {
    return nullptr;
}

Smp::String8 RestService::FieldHandler::GetStateVectorFilePath() const {
    return nullptr;
}

}  // namespace rest
}  // namespace corvanite
