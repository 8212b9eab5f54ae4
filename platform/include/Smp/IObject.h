#pragma once
#include "Smp/PrimitiveTypes.h"

namespace Smp {

class IObject {
  public:
    virtual ~IObject() = default;
    virtual String8 GetName() const = 0;
    virtual String8 GetDescription() const = 0;
    virtual IObject* GetParent() const = 0;
    // The child of that name, or null.
    virtual IObject* GetChild(String8 name) const = 0;
};

}  // namespace Smp
