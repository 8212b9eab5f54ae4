#pragma once
#include "Smp/AnySimple.h"
#include "Smp/IField.h"

namespace Smp {

class ISimpleField : public virtual IField {
  public:
    virtual PrimitiveTypeKind GetPrimitiveTypeKind() const = 0;
    virtual AnySimple GetValue() const = 0;
    // Throws std::invalid_argument when the value's kind does not fit the field.
    virtual void SetValue(const AnySimple& value) = 0;
};

}  // namespace Smp
