#pragma once
#include "Smp/IComponent.h"

namespace Smp {
namespace Services {

class IResolver : public virtual IComponent {
  public:
    // "/Models/m1/f" or "Models/m1/f"; null when nothing is found.
    virtual IObject* ResolveAbsolute(String8 absolutePath) = 0;
    // Relative to the sender; ".." is the parent.
    virtual IObject* ResolveRelative(String8 relativePath, IObject* sender) = 0;
};

}  // namespace Services
}  // namespace Smp
