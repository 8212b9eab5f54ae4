/*
 * Maps a request's numeric command id to a simulator operation and runs it away from the request
 * thread. read turns a body into an Order, submit pushes a job onto queue_ and wakes thread_, and
 * thread_'s rounds drain the queue through run. Whatever a command throws is caught inside its
 * queued job and passed to that job's done callback; the handler given to runQueued does nothing.
 */
#include "StateCommands.h"

#include <utility>

namespace corvanite {
namespace rest {

// A command: the simulator operations of one id. `file` is the state file's path for the
// commands that take one, otherwise null.
struct StateCommands::Command {
    int id;
    bool takesFile;
    void (*run)(Smp::ISimulator& simulator, const char* file);
};

namespace {

using Command = StateCommands::Command;

// commandOf scans this table in order and returns the first match, so a repeated id would hide
// every later entry with that id.
const Command _commands[] = {
    {0, false,
     [](Smp::ISimulator& simulator, const char*) {
         simulator.Publish();
         simulator.Configure();
     }},
    {1, false, [](Smp::ISimulator& simulator, const char*) { simulator.Connect(); }},
    {2, false, [](Smp::ISimulator& simulator, const char*) { simulator.Initialise(); }},
    {3, false, [](Smp::ISimulator& simulator, const char*) { simulator.Hold(true); }},
    {4, false, [](Smp::ISimulator& simulator, const char*) { simulator.Run(); }},
    {5, true, [](Smp::ISimulator& simulator, const char* file) { simulator.Store(file); }},
    {6, true, [](Smp::ISimulator& simulator, const char* file) { simulator.Restore(file); }},
    {8, false, [](Smp::ISimulator& simulator, const char*) { simulator.Exit(); }},
    {9, false, [](Smp::ISimulator& simulator, const char*) { simulator.Abort(); }},
};

// The command of that id, or null (7 and any other id: no operation).
const Command* commandOf(int id) {
    for (const Command& command : _commands) {
        if (command.id == id) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace

// thread_ is declared after queue_, so it is built after it and its first round already finds the
// queue.
StateCommands::StateCommands(Smp::ISimulator* simulator, StateDirectory directory)
    : simulator_(simulator),
      directory_(std::move(directory)),
      // The commands catch what they throw.
      thread_([this] { queue_.runQueued([](const char*) {}); }) {}

StateCommands::~StateCommands() {
    // Clearing before stopping means the stop waits only for the command already under way.
    queue_.clear();
    thread_.stop();
}

StateCommands::Order StateCommands::read(const RequestBody& body) const {
    // file stays empty unless the command takes one, so an unknown id never reads "filename" and
    // never throws BadName.
    Order order{commandOf(body.commandId()), ""};
    if (order.command != nullptr && order.command->takesFile) {
        order.file = directory_.pathOf(std::string(body.text("filename")));
    }
    return order;
}

std::uint64_t StateCommands::submit(Order order, Done done) {
    // The job owns its Order by move and a copy of done; it runs on thread_, not on the caller's
    // thread.
    const std::uint64_t ticket = queue_.push([this, order = std::move(order), done] {
        std::exception_ptr error;
        try {
            run(order);
        } catch (...) {
            error = std::current_exception();
        }
        done(error);
    });
    // Wakes the thread only after the push, so the round it starts finds the new job.
    thread_.due();
    return ticket;
}

bool StateCommands::withdraw(std::uint64_t ticket) {
    return queue_.withdraw(ticket);
}

void StateCommands::run(const Order& order) const {
    // A null command (id 7 or an unknown id) runs nothing, so its done still gets a null error.
    if (order.command != nullptr) {
        // Commands without a file get a null pointer rather than a pointer to an empty string.
        order.command->run(*simulator_, order.command->takesFile ? order.file.c_str() : nullptr);
    }
}

}  // namespace rest
}  // namespace corvanite
