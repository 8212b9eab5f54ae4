/*
 * Writes a field's value from hexadecimal text by acting as the storage reader that the field's
 * own restore operation reads from. setBinValue checks the digits and keeps a HexImage of the
 * current bytes. restoreFrom then points pending_ at the text and calls the field's Restore, which
 * calls back Restore(address, size) for each stretch of bytes. pending_ and position_ carry
 * progress across those callbacks, so each restore must reset them first.
 */
#include "FieldHandler.h"

#include "HexImage.h"
#include "corvanite/HexDigits.h"

namespace corvanite {
namespace rest {

namespace {

// Throws BadImage unless every character of the text is a hexadecimal digit.
void requireDigits(std::string_view text) {
    for (const char character : text) {
        if (hexDigitValue(character) < 0) {
            throw RestService::FieldHandler::BadImage(
                "The value holds a character that is not a hexadecimal digit.");
        }
    }
}

}  // namespace

RestService::FieldHandler::FieldHandler(Smp::IField* field, const char* name,
                                        const char* description, Smp::IObject* parent)
    : tarnkit::Object(name, description, parent, false), field(field) {}

RestService::FieldHandler::~FieldHandler() = default;

// A refused image changes nothing: the bytes held before go back.
void RestService::FieldHandler::setBinValue(std::string_view text) {
    // The check runs before anything is stored, so a bad character throws with the field
    // untouched.
    requireDigits(text);
    if (text.empty()) {
        return;
    }
    HexImage before;
    // Snapshot of the current bytes, written through HexImage's Store, for putting them back on
    // failure.
    field->Store(&before);
    try {
        restoreFrom(text);
    } catch (...) {
        try {
            restoreFrom(before.text());
        } catch (...) {
            // the first failure is the one to report
        }
        throw;
    }
}

void RestService::FieldHandler::restoreFrom(std::string_view image) {
    pending_ = image;
    position_ = 0;
    field->Restore(this);
}

void RestService::FieldHandler::Restore(void* address, Smp::UInt64 size) {
    // Counts whole bytes left, which also avoids overflow from doubling size. For example, 5
    // digits left give 2 bytes, so a request for 3 throws before any byte is written, and an odd
    // trailing digit is never read.
    if ((pending_.size() - position_) / 2 < size) {
        throw BadImage("The value holds fewer bytes than the field restores.");
    }
    auto* bytes = static_cast<unsigned char*>(address);
    for (Smp::UInt64 i = 0; i < size; ++i) {
        // Never negative here: both callers pass checked or HexImage-made text. For example, "a7"
        // gives 10 and 7, so the byte is 0xa7 (167).
        const auto high = static_cast<unsigned>(hexDigitValue(pending_[position_]));
        const auto low = static_cast<unsigned>(hexDigitValue(pending_[position_ + 1]));
        position_ += 2;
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
