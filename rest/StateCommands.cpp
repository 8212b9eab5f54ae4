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

const Command Commands[] = {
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
    for (const Command& command : Commands) {
        if (command.id == id) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace

StateCommands::StateCommands(Smp::ISimulator* simulator, StateDirectory directory)
    : simulator_(simulator), directory_(std::move(directory)), thread_([this] { serve(); }) {}

StateCommands::~StateCommands() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    thread_.join();
}

StateCommands::Order StateCommands::read(const RequestBody& body) const {
    Order order{commandOf(body.commandId()), ""};
    if (order.command != nullptr && order.command->takesFile) {
        order.file = directory_.pathOf(std::string(body.text("filename")));
    }
    return order;
}

void StateCommands::submit(Order order, Done done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({std::move(order), std::move(done)});
    }
    queued_.notify_all();
}

void StateCommands::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        std::exception_ptr error;
        try {
            const Command* command = next.order.command;
            if (command != nullptr) {
                command->run(*simulator_, command->takesFile ? next.order.file.c_str() : nullptr);
            }
        } catch (...) {
            error = std::current_exception();
        }
        next.done(error);
        lock.lock();
    }
}

}  // namespace rest
}  // namespace corvanite
