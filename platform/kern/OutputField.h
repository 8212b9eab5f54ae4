#pragma once
#include <utility>

#include "OutputRegistry.h"
#include "OutputTargets.h"
#include "Smp/IOutputField.h"

namespace corvanite {
namespace kern {

// A field of class F published as an output: it connects to fields of its shape, pushes its
// value once on Connect and, through the registry, after every executed event.
template <typename F>
class OutputField final : public F, public virtual Smp::IOutputField {
  public:
    template <typename... Args>
    explicit OutputField(OutputRegistry& registry, Args&&... args)
        : F(std::forward<Args>(args)...), registry_(registry) {}

    void Connect(Smp::IField* target) override {
        targets_.connect(this, target);
        registry_.add(this);
        Push();
    }
    void Disconnect(Smp::IField* target) override { targets_.disconnect(target); }
    void Push() override { targets_.push(this); }

  private:
    OutputRegistry& registry_;
    OutputTargets targets_;
};

}  // namespace kern
}  // namespace corvanite
