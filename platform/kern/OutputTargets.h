#pragma once
#include <mutex>
#include <vector>

#include "Smp/IField.h"

namespace corvanite {
namespace kern {

// The fields an output field is connected to, and the copying of its value to them: the
// source's stored bytes are restored into each target.
class OutputTargets {
  public:
    // Throws std::invalid_argument unless the target has the source's shape: simple to simple
    // of the same kind, array to array of the same kind and size.
    void connect(Smp::IField* source, Smp::IField* target);
    void disconnect(Smp::IField* target);
    void push(Smp::IField* source) const;

  private:
    mutable std::mutex mutex_;
    std::vector<Smp::IField*> targets_;
};

}  // namespace kern
}  // namespace corvanite
