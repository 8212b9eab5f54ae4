#pragma once
#include "Field.h"

namespace corvanite {
namespace kern {

// A field of a type the kernel does not know: its type has the kind PTK_None and it stores
// no byte.
class OpaqueField : public Field {
  public:
    OpaqueField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                const FieldFlags& flags, const Smp::Uuid& typeUuid);

    void Store(Smp::IStorageWriter* writer) override;
    void Restore(Smp::IStorageReader* reader) override;
};

}  // namespace kern
}  // namespace corvanite
