#pragma once
#include <mutex>
#include <set>
#include <utility>

#include "Smp/Services/ILinkRegistry.h"
#include "tarnkit/Service.h"

namespace corvanite {
namespace kern {

// Links between components; each AddLink counts, RemoveLink takes one away.
class LinkRegistry : public tarnkit::Service, public virtual Smp::Services::ILinkRegistry {
  public:
    LinkRegistry(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);

    // Throws std::invalid_argument for a null component.
    void AddLink(Smp::IComponent* source, const Smp::IComponent* target) override;
    Smp::Bool HasLink(const Smp::IComponent* source, const Smp::IComponent* target) const override;
    void RemoveLink(Smp::IComponent* source, const Smp::IComponent* target) override;

  private:
    using Link = std::pair<const Smp::IComponent*, const Smp::IComponent*>;
    mutable std::mutex mutex_;
    std::multiset<Link> links_;
};

}  // namespace kern
}  // namespace corvanite
