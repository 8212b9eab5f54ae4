#pragma once
#include "Smp/AnySimple.h"
#include "Smp/IField.h"

namespace Smp {

class ISimpleArrayField : public virtual IField {
  public:
    virtual UInt64 GetSize() const = 0;
    virtual AnySimple GetValue(UInt64 index) const = 0;
    virtual void SetValue(UInt64 index, const AnySimple& value) = 0;
    // Copies `length` elements, starting at element `offset`, into `values`.
    virtual void GetValues(UInt64 length, AnySimple* values, UInt64 offset) const = 0;
    virtual void SetValues(UInt64 length, const AnySimple* values) = 0;
};

}  // namespace Smp
