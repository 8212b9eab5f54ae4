/*
 * Declares an object that offers its entry points as a collection and by name.
 */
#pragma once
#include "Smp/IEntryPoint.h"

namespace Smp {

class IEntryPointPublisher : public virtual IObject {
  public:
    virtual const EntryPointCollection* GetEntryPoints() const = 0;
    virtual IEntryPoint* GetEntryPoint(String8 name) const = 0;
};

}  // namespace Smp
