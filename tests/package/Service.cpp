/*
 * A service that publishes its Float64 field "gain", which starts at 1.0, by address, so writes
 * through the publication change it.
 */
#include "Service.h"

#include "Smp/IPublication.h"

namespace testpkg {

Service::Service(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : tarnkit::Service(name, description, parent) {}

Service::~Service() = default;

void Service::publish(Smp::IPublication* receiver) {
    receiver->PublishField("gain", "Gain", &gain_);
}

}  // namespace testpkg
