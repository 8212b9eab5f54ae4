#pragma once
#include <string>

#include "Smp/IObject.h"

namespace corvanite {
namespace kern {

// The path of an object in the simulator's tree: "/" for the simulator, "/Models/m1" for a
// model (a component is reached through the container of its composite parent that holds
// it), "/Models/m1/speed" for its field; "" for null. An object outside a simulator's tree
// gives its names from the top object down, without a leading "/".
std::string pathOf(const Smp::IObject* object);

}  // namespace kern
}  // namespace corvanite
