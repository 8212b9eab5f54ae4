#pragma once
#include <string>

#include "Field.h"
#include "Smp/ISimpleField.h"

namespace corvanite {
namespace kern {

// A std::string at the publisher's address, seen as a simple field of kind PTK_String8. Its
// stored form is the length (8 bytes, native order) followed by the characters.
class TextField : public Field, public virtual Smp::ISimpleField {
  public:
    TextField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
              const FieldFlags& flags, std::string* address);

    Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override {
        return Smp::PrimitiveTypeKind::PTK_String8;
    }
    Smp::AnySimple GetValue() const override;
    void SetValue(const Smp::AnySimple& value) override;
    void Store(Smp::IStorageWriter* writer) override;
    void Restore(Smp::IStorageReader* reader) override;

  private:
    std::string* text_;
};

}  // namespace kern
}  // namespace corvanite
