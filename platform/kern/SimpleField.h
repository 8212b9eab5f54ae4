#pragma once
#include "Field.h"
#include "Smp/ISimpleField.h"

namespace corvanite {
namespace kern {

// A value of a fixed-size primitive kind at the publisher's address.
class SimpleField : public Field, public virtual Smp::ISimpleField {
  public:
    SimpleField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                const FieldFlags& flags, Smp::PrimitiveTypeKind kind, void* address);

    Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override { return kind_; }
    Smp::AnySimple GetValue() const override;
    void SetValue(const Smp::AnySimple& value) override;
    void Store(Smp::IStorageWriter* writer) override;
    void Restore(Smp::IStorageReader* reader) override;

  private:
    Smp::PrimitiveTypeKind kind_;
    void* address_;
};

}  // namespace kern
}  // namespace corvanite
