/*
 * Service is a Component built with its name, description and parent, nothing added.
 */
#include "tarnkit/Service.h"

namespace tarnkit {

Service::Service(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Component(name, description, parent) {}

Service::~Service() = default;

}  // namespace tarnkit
