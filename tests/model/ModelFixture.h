#pragma once
// A kernel simulator for LuaModel tests, with script files written on the fly and the
// simulator's log records at hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Smp/ISimulator.h"
#include "corvanite/kern/Kernel.h"
#include "model/LuaModel.h"

namespace corvanite {
namespace lua {
namespace test {

class ModelFixture : public ::testing::Test {
  protected:
    ModelFixture() { newSimulator(); }

    // Replaces the simulator (and with it its models) by a new one.
    void newSimulator() {
        simulator_.reset();
        simulator_.reset(CreateSimulator("sim", "", nullptr));
        recorder_ = dynamic_cast<kern::ILogRecorder*>(simulator_->GetLogger());
    }

    // Writes a script file, under a name of its own in the temporary directory (test programs
    // run side by side), and returns its path.
    static std::string writeScript(const std::string& fileName, const std::string& text) {
        static int count = 0;
        const std::string path = ::testing::TempDir() + "model" + std::to_string(getpid()) + "_" +
                                 std::to_string(++count) + "_" + fileName;
        std::ofstream(path) << text;
        return path;
    }

    // A model of the script text, named `name`, added to the simulator (which owns it).
    LuaModel* addModel(const std::string& name, const std::string& script) {
        const std::string path = writeScript(name + ".lua", script);
        auto* model = new LuaModel((name + "=" + path).c_str(), "", models());
        simulator_->AddModel(model);
        return model;
    }

    Smp::IObject* models() const { return simulator_->GetContainer("Models"); }

    // The messages logged with the kind error.
    std::vector<kern::LogRecord> errors() const {
        std::vector<kern::LogRecord> found;
        for (const kern::LogRecord& record : recorder_->GetRecords()) {
            if (record.kind == Smp::Services::ILogger::LMK_Error) {
                found.push_back(record);
            }
        }
        return found;
    }

    // The text up to the traceback that the message handler appends.
    static std::string beforeTraceback(const std::string& text) {
        return text.substr(0, text.find("\nstack traceback:"));
    }
    static bool hasTraceback(const std::string& text) {
        return text.find("\nstack traceback:") != std::string::npos;
    }

    std::unique_ptr<Smp::ISimulator> simulator_;
    kern::ILogRecorder* recorder_ = nullptr;
};

}  // namespace test
}  // namespace lua
}  // namespace corvanite
