/*
 * Out-of-line default constructor and virtual destructor for the abstract job interface.
 */
#include "Runnable.h"

namespace corvanite::sys {

Runnable::Runnable() = default;

Runnable::~Runnable() = default;

}  // namespace corvanite::sys
