#pragma once
#include <string>
#include <vector>

#include "RestService.h"
#include "Smp/AnySimple.h"
#include "Smp/IField.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "Smp/IStorageReader.h"
#include "Smp/IStorageWriter.h"
#include "Unprocessable.h"
#include "tarnkit/Object.h"

namespace corvanite {
namespace rest {

// The digits that FieldHandler::Store writes: "0123456789abcdef". Restore also reads the
// uppercase ones.
extern const char* const _hexDigit;

// Reads or writes one field's value for one request, on the calling thread: the caller runs
// it under the simulator's outside-access rule. A simple or simple-array field reads as the
// text of each value; any other field as the lowercase hexadecimal image of the bytes its
// store operation writes. A write always takes such an image (in either case), which the
// field's restore operation reads.
class RestService::FieldHandler : public tarnkit::Object,
                                  public virtual Smp::IStorageWriter,
                                  public virtual Smp::IStorageReader {
  public:
    // The hexadecimal image is not one: it holds a character that is no hexadecimal digit, or
    // fewer bytes than the field restores.
    class BadImage : public Unprocessable {
      public:
        using Unprocessable::Unprocessable;
    };

    FieldHandler(Smp::IField* field, const char* name, const char* description,
                 Smp::IObject* parent);
    ~FieldHandler() override;

    // The field's value as texts. Throws what the field's operations throw.
    std::vector<std::string> getValue();
    // Restores the field from the hexadecimal image, then reads it again. Throws BadImage,
    // without touching the field, when the text holds a character that is no hexadecimal
    // digit; throws BadImage, the field left as it was, when it holds too few bytes; throws
    // what the field's operations throw.
    void setBinValue(const std::string& text);
    // Restores the field from the pending image, if any, then reads it.
    void update();

    // Appends the bytes as hexadecimal text.
    void Store(const void* address, Smp::UInt64 size) override;
    // Fills the bytes from the front of the pending text, two digits a byte. Throws BadImage,
    // and leaves the bytes as they are, when fewer digits remain than the bytes need.
    void Restore(void* address, Smp::UInt64 size) override;
    Smp::String8 GetStateVectorFileName() const override;
    Smp::String8 GetStateVectorFilePath() const override;

  private:
    void persist();
    void restoreOrRollBack();
    std::vector<Smp::AnySimple> readValues() const;
    void clearBuffer();

    Smp::IField* field;
    Smp::ISimpleField* simpleField;
    Smp::ISimpleArrayField* arrayField;
    std::vector<Smp::AnySimple> values;
    std::string binValue;
    std::vector<char> binBuffer;
    std::size_t restorePosition = 0;  // characters of binBuffer already restored
};

}  // namespace rest
}  // namespace corvanite
