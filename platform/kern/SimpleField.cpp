#include "SimpleField.h"

#include "PrimitiveValue.h"

namespace corvanite {
namespace kern {

SimpleField::SimpleField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                         const FieldFlags& flags, Smp::PrimitiveTypeKind kind, void* address)
    : Field(name, description, parent, flags, FieldType::primitive(kind)),
      kind(kind),
      address(address) {
    PrimitiveValue::requireFixedSize(kind, GetName());
}

Smp::AnySimple SimpleField::GetValue() const {
    return PrimitiveValue::read(kind, address);
}

void SimpleField::SetValue(const Smp::AnySimple& value) {
    PrimitiveValue::write(kind, address, value);
}

void SimpleField::Store(Smp::IStorageWriter* writer) {
    writer->Store(address, PrimitiveValue::sizeOf(kind));
}

void SimpleField::Restore(Smp::IStorageReader* reader) {
    PrimitiveValue::restore(reader, kind, address, 1);
}

}  // namespace kern
}  // namespace corvanite
