#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "OutsideWorkQueue.h"
#include "RequestBody.h"
#include "Smp/ISimulator.h"
#include "StateDirectory.h"
#include "WorkThread.h"

namespace corvanite {
namespace rest {

// The simulator's state commands by id, run one at a time, in the order given, on a command
// thread of their own, so that no request thread waits for one. The commands that store or
// restore name their file by a plain name in the state directory.
class StateCommands {
  public:
    // Told on the command thread how the command ended: null, or what it threw.
    using Done = std::function<void(std::exception_ptr)>;

    StateCommands(Smp::ISimulator* simulator, StateDirectory directory);
    // Lets the command that runs finish; the commands still waiting are dropped.
    ~StateCommands();
    StateCommands(const StateCommands&) = delete;
    StateCommands& operator=(const StateCommands&) = delete;

    struct Command;
    // A command with its state file, read from a request.
    struct Order {
        const Command* command;  // null: no operation
        std::string file;
    };

    // The command of the body; an id without a command does nothing. Throws
    // RequestBody::Invalid for a body without a numeric id or without the text "filename" a
    // command needs, and StateDirectory::BadName for a file name that is not plain.
    Order read(const RequestBody& body) const;
    // Queues the command and gives its ticket; `done` is called once it has run.
    std::uint64_t submit(Order order, Done done);
    // True when the command was still waiting and is now taken out: it will not run.
    bool withdraw(std::uint64_t ticket);

  private:
    void run(const Order& order) const;

    Smp::ISimulator* simulator_;
    const StateDirectory directory_;
    kern::OutsideWorkQueue queue_;
    kern::WorkThread thread_;  // last: its rounds use the rest
};

}  // namespace rest
}  // namespace corvanite
