#pragma once
#include <mutex>
#include <vector>

#include "Smp/IOutputField.h"

namespace corvanite {
namespace kern {

// The output fields that have been connected; the scheduler pushes them after every event.
class OutputRegistry {
  public:
    // Adds the field once.
    void add(Smp::IOutputField* field);
    void pushAll() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Smp::IOutputField*> fields_;
};

}  // namespace kern
}  // namespace corvanite
