#pragma once
#include "Smp/PrimitiveTypes.h"

namespace Smp {
namespace Services {

// Negative when there is none.
using EventId = Int64;
using LogMessageKind = Int32;

}  // namespace Services
}  // namespace Smp
