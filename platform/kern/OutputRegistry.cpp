#include "OutputRegistry.h"

#include <algorithm>

namespace corvanite {
namespace kern {

void OutputRegistry::add(Smp::IOutputField* field) {
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) {
        fields.push_back(field);
    }
}

void OutputRegistry::pushAll() const {
    std::vector<Smp::IOutputField*> connected;
    {
        std::lock_guard<std::mutex> lock(mutex);
        connected = fields;
    }
    for (Smp::IOutputField* field : connected) {
        field->Push();
    }
}

}  // namespace kern
}  // namespace corvanite
