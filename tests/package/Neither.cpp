/*
 * A bare component whose constructor only forwards to tarnkit::Component.
 */
#include "Neither.h"

namespace testpkg {

Neither::Neither(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Component(name, description, parent) {}

Neither::~Neither() = default;

}  // namespace testpkg
