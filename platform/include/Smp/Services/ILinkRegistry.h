/*
 * Declares a registry of links from a source component to a target component.
 */
#pragma once
#include "Smp/IComponent.h"

namespace Smp {
namespace Services {

class ILinkRegistry : public virtual IComponent {
  public:
    // Only the source is non-const, since the link is recorded against it.
    virtual void AddLink(IComponent* source, const IComponent* target) = 0;
    virtual Bool HasLink(const IComponent* source, const IComponent* target) const = 0;
    virtual void RemoveLink(IComponent* source, const IComponent* target) = 0;
};

}  // namespace Services
}  // namespace Smp
