/*
 * Declares the unit of work that schedulers and event managers take by pointer and call through
 * Execute.
 */
#pragma once
#include "Smp/ICollection.h"
#include "Smp/IObject.h"

namespace Smp {

class IEntryPoint : public virtual IObject {
  public:
    virtual void Execute() const = 0;
};

using EntryPointCollection = ICollection<IEntryPoint>;

}  // namespace Smp
