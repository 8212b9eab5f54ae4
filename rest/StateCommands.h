#pragma once
#include <mutex>

#include "RequestBody.h"
#include "Smp/ISimulator.h"
#include "StateDirectory.h"

namespace corvanite {
namespace rest {

// The simulator's state commands by id, run one at a time. The commands that store or restore
// name their file by a plain name in the state directory.
class StateCommands {
  public:
    StateCommands(Smp::ISimulator* simulator, StateDirectory directory);

    // Runs the command of the body's id on the calling thread; an id without a command does
    // nothing. Throws RequestBody::Invalid for a body without a numeric id or without the text
    // "filename" a command needs, StateDirectory::BadName for a file name that is not plain,
    // and what the simulator throws.
    void run(const RequestBody& body);

  private:
    Smp::ISimulator* simulator_;
    const StateDirectory directory_;
    std::mutex mutex_;  // held while a command runs
};

}  // namespace rest
}  // namespace corvanite
