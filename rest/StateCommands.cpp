#include "StateCommands.h"

#include <string>
#include <utility>

namespace corvanite {
namespace rest {

namespace {

// A command: the simulator operations of one id. `file` is the state file's path for the
// commands that take one, otherwise null.
struct Command {
    int id;
    bool takesFile;
    void (*run)(Smp::ISimulator& simulator, const char* file);
};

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
    : simulator_(simulator), directory_(std::move(directory)) {}

void StateCommands::run(const RequestBody& body) {
    const Command* command = commandOf(body.commandId());
    if (command == nullptr) {
        return;
    }
    const std::string file = command->takesFile ? directory_.pathOf(body.text("filename")) : "";
    std::lock_guard<std::mutex> lock(mutex_);
    command->run(*simulator_, command->takesFile ? file.c_str() : nullptr);
}

}  // namespace rest
}  // namespace corvanite
