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

    Smp::String8 GetName() const override { return name_.c_str(); }
    Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override { return kind_; }
    Smp::Uuid GetUuid() const override { return uuid_; }

  private:
    std::string name_;
    Smp::PrimitiveTypeKind kind_;
    Smp::Uuid uuid_;
};

}  // namespace kern
}  // namespace corvanite
