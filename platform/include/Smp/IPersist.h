/*
 * Declares an object whose state goes to a storage writer and comes back from a reader.
 */
#pragma once
#include "Smp/IObject.h"
#include "Smp/IStorageReader.h"
#include "Smp/IStorageWriter.h"

namespace Smp {

class IPersist : public virtual IObject {
  public:
    virtual void Restore(IStorageReader* reader) = 0;
    virtual void Store(IStorageWriter* writer) = 0;
};

}  // namespace Smp
