/*
 * Binds a field of one fixed-size primitive kind to raw memory at the publisher's address. Reads
 * and writes convert through PrimitiveValue, Store writes the kind's size in raw bytes, and
 * Restore reads back one element of that kind.
 */
#include "SimpleField.h"

#include "PrimitiveValue.h"

namespace corvanite {
namespace kern {

SimpleField::SimpleField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                         const FieldFlags& flags, Smp::PrimitiveTypeKind kind, void* address)
    : Field(name, description, parent, flags, FieldType::primitive(kind)),
      kind_(kind),
      address_(address) {
    // Checked once at construction, so Store's byte count from sizeOf is fixed for the kind.
    PrimitiveValue::requireFixedSize(kind, GetName());
}

Smp::AnySimple SimpleField::GetValue() const {
    return PrimitiveValue::read(kind_, address_);
}

void SimpleField::SetValue(const Smp::AnySimple& value) {
    PrimitiveValue::write(kind_, address_, value);
}

void SimpleField::Store(Smp::IStorageWriter* writer) {
    writer->Store(address_, PrimitiveValue::sizeOf(kind_));
}

void SimpleField::Restore(Smp::IStorageReader* reader) {
    PrimitiveValue::restore(reader, kind_, address_, 1);
}

}  // namespace kern
}  // namespace corvanite
