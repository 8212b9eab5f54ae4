/*
 * A field of type Structure whose members live in a Publication of its own over the same output
 * registry; GetChild, Store and Restore pass on to that publication's fields.
 */
#include "StructureField.h"

#include "Publication.h"
#include "tarnkit/Utils.h"

namespace corvanite {
namespace kern {

StructureField::StructureField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                               const FieldFlags& flags, OutputRegistry& outputs)
    : Field(name, description, parent, flags,
            FieldType("Structure", Smp::PrimitiveTypeKind::PTK_None,
                      tarnkit::Utils::GenerateUuid("corvanite::kern::Structure"))),
      memberFields_(std::make_unique<Publication>(this, outputs)) {}

StructureField::~StructureField() = default;

Smp::IObject* StructureField::GetChild(Smp::String8 name) const {
    // A null name finds nothing without reaching the publication.
    return name != nullptr ? memberFields_->GetField(name) : nullptr;
}

void StructureField::Store(Smp::IStorageWriter* writer) {
    // Members follow one another with no count or separator, so Restore reads them back only with
    // the same members in the same order.
    for (Smp::IField* member : *memberFields_->GetFields()) {
        member->Store(writer);
    }
}

void StructureField::Restore(Smp::IStorageReader* reader) {
    for (Smp::IField* member : *memberFields_->GetFields()) {
        member->Restore(reader);
    }
}

}  // namespace kern
}  // namespace corvanite
