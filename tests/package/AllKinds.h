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
    Smp::Char8 char8 = 'c';
    Smp::Bool boolean = true;
    Smp::Int8 int8 = -8;
    Smp::UInt8 uint8 = 8;
    Smp::Int16 int16 = -16;
    Smp::UInt16 uint16 = 16;
    Smp::Int32 int32 = 32;
    Smp::UInt32 uint32 = 32;
    Smp::Int64 int64 = -64;
    Smp::UInt64 uint64 = 64;
    Smp::Float32 float32 = 1.5f;
    Smp::Float64 float64 = 2.5;
    Smp::Duration duration = 1000;
    Smp::DateTime datetime = 2000;
    std::string string8 = "text";
    Smp::Int32 int32Array3[3] = {1, 2, 3};
    Smp::Float64 float64Array1[1] = {0.5};
    Smp::Int32 inInt32 = 0;
    Smp::Int32 outInt32 = 0;
    struct {
        Smp::Int32 x = 7;
        Smp::Float64 y = 0.25;
    } structure;
    Smp::Int32 opaque = 0;
};

}  // namespace testpkg
