/*
 * Binds a String8 field to a std::string that the publisher owns: values pass through AnySimple as
 * C strings of the character kind only, and the stored form is the 8-byte length followed by the
 * characters, read back in bounded blocks.
 */
#include "TextField.h"

#include <algorithm>
#include <stdexcept>

#include "tarnkit/StringType.h"

namespace corvanite {
namespace kern {

TextField::TextField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                     const FieldFlags& flags, std::string* address)
    : Field(name, description, parent, flags,
            FieldType("String8", Smp::PrimitiveTypeKind::PTK_String8,
                      tarnkit::StringType::UuidString)),
      text_(address) {}

Smp::AnySimple TextField::GetValue() const {
    return Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_String8, text_->c_str());
}

void TextField::SetValue(const Smp::AnySimple& value) {
    if (value.GetType() != Smp::PrimitiveTypeKind::PTK_String8) {
        throw std::invalid_argument(std::string("a value of kind ") +
                                    Smp::toString(value.GetType()) +
                                    " does not fit the text field '" + GetName() + "'");
    }
    const Smp::String8 chars = value.value.string8Value;
    *text_ = chars != nullptr ? chars : "";
}

void TextField::Store(Smp::IStorageWriter* writer) {
    // For "abc" the length is 3, so 8 + 3 bytes are written.
    const Smp::UInt64 length = text_->size();
    writer->Store(&length, sizeof length);
    writer->Store(text_->data(), length);
}

void TextField::Restore(Smp::IStorageReader* reader) {
    Smp::UInt64 length = 0;
    reader->Restore(&length, sizeof length);
    // Read in blocks so that a damaged length runs out of data instead of memory.
    constexpr Smp::UInt64 block = 4096;
    std::string restored;
    while (restored.size() < length) {
        // A length of 10000 reads blocks of 4096, 4096 and 1808.
        const std::size_t count = std::min(block, length - restored.size());
        const std::size_t start = restored.size();
        restored.resize(start + count);
        reader->Restore(&restored[start], count);
    }
    *text_ = std::move(restored);
}

}  // namespace kern
}  // namespace corvanite
