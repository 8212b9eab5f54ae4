/*
 * Declares the source that persistent objects read their stored bytes from.
 */
#pragma once
#include "Smp/PrimitiveTypes.h"

namespace Smp {

class IStorageReader {
  public:
    virtual ~IStorageReader() = default;
    // Fills `size` bytes at the address from the stored state.
    virtual void Restore(void* address, UInt64 size) = 0;
    virtual String8 GetStateVectorFileName() const = 0;
    virtual String8 GetStateVectorFilePath() const = 0;
};

}  // namespace Smp
