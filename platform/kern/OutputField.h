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
        : F(std::forward<Args>(args)...), registry(registry) {}

    void Connect(Smp::IField* target) override {
        targets.connect(this, target);
        registry.add(this);
        Push();
    }
    void Disconnect(Smp::IField* target) override { targets.disconnect(target); }
    void Push() override { targets.push(this); }

  private:
    OutputRegistry& registry;
    OutputTargets targets;
};

}  // namespace kern
}  // namespace corvanite
