#pragma once
#include <cstddef>
#include <string_view>

#include "RestService.h"
#include "Smp/IField.h"
#include "Smp/IStorageReader.h"
#include "Unprocessable.h"
#include "tarnkit/Object.h"

namespace corvanite {
namespace rest {

// Writes one field's value for one request, on the calling thread: the caller runs it under
// the simulator's outside-access rule. A write takes the hexadecimal image (digits of either
// case, two a byte, high half first) of the bytes that the field's restore operation reads,
// for every kind of field.
class RestService::FieldHandler : public tarnkit::Object, public virtual Smp::IStorageReader {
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

    // Restores the field from the image; digits beyond the bytes the field reads are dropped,
    // and an empty image restores nothing. Throws BadImage, without touching the field, when
    // the text holds a character that is no hexadecimal digit. When the restore fails (BadImage
    // for an image too short, or what the field throws), the bytes the field held before are
    // restored again and the failure passes on.
    void setBinValue(std::string_view text);

    // Fills the bytes from the front of the pending image, two digits a byte. Throws BadImage,
    // and leaves the bytes as they are, when fewer digits remain than the bytes need.
    void Restore(void* address, Smp::UInt64 size) override;
    Smp::String8 GetStateVectorFileName() const override;
    Smp::String8 GetStateVectorFilePath() const override;

  private:
    void restoreFrom(std::string_view image);

    Smp::IField* field;
    std::string_view pending_;  // the image being restored, the caller's
    std::size_t position_ = 0;  // characters of pending already restored
};

}  // namespace rest
}  // namespace corvanite
