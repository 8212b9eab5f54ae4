/*
 * Declares the array field: a Field whose type name carries the kind and the element count, over
 * count_ elements at a raw address. The size and kind are fixed at construction.
 */
#pragma once
#include "Field.h"
#include "Smp/ISimpleArrayField.h"

namespace corvanite {
namespace kern {

// Contiguous values of one fixed-size primitive kind at the publisher's address.
class ArrayField : public Field, public virtual Smp::ISimpleArrayField {
  public:
    ArrayField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
               const FieldFlags& flags, Smp::PrimitiveTypeKind kind, Smp::UInt64 count,
               void* address);

    Smp::UInt64 GetSize() const override { return count_; }
    // Throw std::out_of_range outside the elements.
    Smp::AnySimple GetValue(Smp::UInt64 index) const override;
    // Throws std::out_of_range outside the elements, the same as GetValue.
    void SetValue(Smp::UInt64 index, const Smp::AnySimple& value) override;
    // The output buffer must hold at least length values.
    void GetValues(Smp::UInt64 length, Smp::AnySimple* values, Smp::UInt64 offset) const override;
    // Throws before any write if the span is too long or a value has the wrong kind.
    void SetValues(Smp::UInt64 length, const Smp::AnySimple* values) override;
    void Store(Smp::IStorageWriter* writer) override;
    void Restore(Smp::IStorageReader* reader) override;

  private:
    void* element(Smp::UInt64 index) const;
    void requireRange(Smp::UInt64 offset, Smp::UInt64 length) const;

    Smp::PrimitiveTypeKind kind_;
    Smp::UInt64 count_;
    // A byte pointer, so element offsets are in bytes. The field does not own this memory.
    unsigned char* address_;
};

}  // namespace kern
}  // namespace corvanite
