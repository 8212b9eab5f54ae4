#pragma once
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "RequestBody.h"
#include "Smp/ISimulator.h"
#include "StateDirectory.h"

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
    // Queues the command; `done` is called once it has run.
    void submit(Order order, Done done);

  private:
    struct Queued {
        Order order;
        Done done;
    };

    void serve();

    Smp::ISimulator* simulator_;
    const StateDirectory directory_;
    std::mutex mutex_;  // guards queue_ and stopping_
    std::condition_variable queued_;
    std::deque<Queued> queue_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the rest is built
};

}  // namespace rest
}  // namespace corvanite
