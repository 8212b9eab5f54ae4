#include "FieldHandler.h"

namespace corvanite {
namespace rest {

const char* const _hexDigit = "0123456789abcdef";

namespace {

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

RestService::FieldHandler::FieldHandler(Smp::IField* field, const char* name,
                                        const char* description, Smp::IObject* parent)
    : tarnkit::Object(name, description, parent, false),
      field(field),
      simpleField(dynamic_cast<Smp::ISimpleField*>(field)),
      arrayField(dynamic_cast<Smp::ISimpleArrayField*>(field)) {}

RestService::FieldHandler::~FieldHandler() = default;

std::vector<std::string> RestService::FieldHandler::getValue() {
    update();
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
    binBuffer.assign(text.begin(), text.end());
    restorePosition = 0;
    update();
}

void RestService::FieldHandler::update() {
    persist();
    values = readValues();
}

void RestService::FieldHandler::persist() {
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
