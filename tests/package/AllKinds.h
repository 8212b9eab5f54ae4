#pragma once
#include <string>

#include "Smp/PrimitiveTypes.h"
#include "tarnkit/Composite.h"
#include "tarnkit/EntryPointPublisher.h"
#include "tarnkit/Model.h"

namespace testpkg {

// A model with a field of every kind the kernel publishes, two entry points and two empty
// containers, for tests of everything that walks or reads a component.
class AllKinds : public tarnkit::Model,
                 public tarnkit::EntryPointPublisher,
                 public tarnkit::Composite {
  public:
    AllKinds(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~AllKinds() override;

    void publish(Smp::IPublication* receiver) override;

    // Entry point "step": increments int32 and copies it to outInt32.
    void step();
    // Entry point "fail": throws std::runtime_error.
    void fail();

  private:
    Smp::Char8 char8_ = 'c';
    Smp::Bool boolean_ = true;
    Smp::Int8 int8_ = -8;
    Smp::UInt8 uint8_ = 8;
    Smp::Int16 int16_ = -16;
    Smp::UInt16 uint16_ = 16;
    Smp::Int32 int32_ = 32;
    Smp::UInt32 uint32_ = 32;
    Smp::Int64 int64_ = -64;
    Smp::UInt64 uint64_ = 64;
    Smp::Float32 float32_ = 1.5f;
    Smp::Float64 float64_ = 2.5;
    Smp::Duration duration_ = 1000;
    Smp::DateTime datetime_ = 2000;
    std::string string8_ = "text";
    Smp::Int32 int32Array3_[3] = {1, 2, 3};
    Smp::Float64 float64Array1_[1] = {0.5};
    Smp::Int32 inInt32_ = 0;
    Smp::Int32 outInt32_ = 0;
    struct {
        Smp::Int32 x = 7;
        Smp::Float64 y = 0.25;
    } structure_;
    Smp::Int32 opaque_ = 0;
};

}  // namespace testpkg
