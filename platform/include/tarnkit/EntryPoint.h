#pragma once
#include "Smp/IEntryPoint.h"
#include "tarnkit/Object.h"

namespace tarnkit {

// An entry point whose Execute does nothing; concrete entry points derive from it.
class EntryPoint : public Object, public virtual Smp::IEntryPoint {
  public:
    EntryPoint(Smp::String8 name, Smp::String8 description, Smp::IObject* publisher)
        : Object(name, description, publisher, false) {}
    ~EntryPoint() override = default;
    void Execute() const override {}
};

// An entry point that calls a member function of its target.
template <typename T, typename M>
class TEntryPoint : public EntryPoint {
  public:
    TEntryPoint(Smp::String8 name, Smp::String8 description, Smp::IObject* parent, T object,
                M method)
        : EntryPoint(name, description, parent), object(object), method(method) {}
    void Execute() const override { (object->*method)(); }

  private:
    T object;
    M method;
};

}  // namespace tarnkit
