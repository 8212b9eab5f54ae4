/*
 * Declares a model, a component with no members of its own.
 */
#pragma once
#include "Smp/IComponent.h"

namespace Smp {

class IModel : public virtual IComponent {};

}  // namespace Smp
