#pragma once
#include <string>

#include "Smp/Publication/IType.h"

namespace corvanite {
namespace kern {

// The type of a published field: a name, a primitive kind and a uuid.
class FieldType : public Smp::Publication::IType {
  public:
    FieldType(std::string name, Smp::PrimitiveTypeKind kind, const Smp::Uuid& uuid);
    // The type of a primitive kind, with the kit's uuid of that kind.
    static FieldType primitive(Smp::PrimitiveTypeKind kind);

    Smp::String8 GetName() const override { return name.c_str(); }
    Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override { return kind; }
    Smp::Uuid GetUuid() const override { return uuid; }

  private:
    std::string name;
    Smp::PrimitiveTypeKind kind;
    Smp::Uuid uuid;
};

}  // namespace kern
}  // namespace corvanite
