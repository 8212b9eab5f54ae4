/*
 * Declares a service, a component with no members of its own.
 */
#pragma once
#include "Smp/IComponent.h"

namespace Smp {

class IService : public virtual IComponent {};

using ServiceCollection = ICollection<IService>;

}  // namespace Smp
