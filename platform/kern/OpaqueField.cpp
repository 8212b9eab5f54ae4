/*
 * Gives a field of an unknown type a type named by its uuid's text, with kind PTK_None. Store and
 * Restore do nothing, so the field adds no bytes to saved state.
 */
#include "OpaqueField.h"

namespace corvanite {
namespace kern {

OpaqueField::OpaqueField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                         const FieldFlags& flags, const Smp::Uuid& typeUuid)
    : Field(name, description, parent, flags,
            FieldType(typeUuid.toString(), Smp::PrimitiveTypeKind::PTK_None, typeUuid)) {}

void OpaqueField::Store(Smp::IStorageWriter*) {}

void OpaqueField::Restore(Smp::IStorageReader*) {}

}  // namespace kern
}  // namespace corvanite
