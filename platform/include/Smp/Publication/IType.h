#pragma once
#include "Smp/PrimitiveTypes.h"
#include "Smp/Uuid.h"

namespace Smp {
namespace Publication {

// The type of a published field.
class IType {
  public:
    virtual ~IType() = default;
    virtual String8 GetName() const = 0;
    virtual PrimitiveTypeKind GetPrimitiveTypeKind() const = 0;
    virtual Uuid GetUuid() const = 0;
};

}  // namespace Publication
}  // namespace Smp
