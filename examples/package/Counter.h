#pragma once
#include "Smp/PrimitiveTypes.h"
#include "tarnkit/EntryPointPublisher.h"
#include "tarnkit/Model.h"

namespace example {

// A counter: the entry point "add" adds "step" to "count" and remembers in "ticks" how
// often it ran.
class Counter : public tarnkit::Model, public tarnkit::EntryPointPublisher {
  public:
    Counter(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);

    void publish(Smp::IPublication* receiver) override;
    void add();

  private:
    Smp::Int64 count_ = 0;
    Smp::Int32 step_ = 1;
    Smp::UInt32 ticks_ = 0;
};

}  // namespace example
