/*
 * Collects output fields once each, and pushAll pushes them all. The list is copied under the
 * lock, so a Push that connects more fields can call add without deadlock.
 */
#include "OutputRegistry.h"

#include <algorithm>

namespace corvanite {
namespace kern {

void OutputRegistry::add(Smp::IOutputField* field) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Connect calls add on every connection, and this check keeps a field connected twice from
    // being pushed twice.
    if (std::find(fields_.begin(), fields_.end(), field) == fields_.end()) {
        fields_.push_back(field);
    }
}

void OutputRegistry::pushAll() const {
    std::vector<Smp::IOutputField*> connected;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connected = fields_;
    }
    for (Smp::IOutputField* field : connected) {
        field->Push();
    }
}

}  // namespace kern
}  // namespace corvanite
