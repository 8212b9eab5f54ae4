/*
 * Sets up every builder test: a kernel simulator with a LuaBuilder added as a service, and a Lua
 * state with the base, string, table and math libraries. A test builds from a Lua expression,
 * which becomes the builder's configuration and stays in configuration_, may run
 * configureAndConnect, then resolves paths and drains the recorded log through takeLog.
 */
#include "BuilderFixture.h"

#include <exception>

#include "Smp/Services/IResolver.h"

namespace corvanite {
namespace lua {
namespace test {

BuilderFixture::BuilderFixture()
    : simulator_(CreateSimulator("sim", "builder tests", nullptr)),
      builder_(new LuaBuilder("LuaBuilder", "Simulation builder from lua script", simulator_)) {
    lua_.open_libraries(sol::lib::base, sol::lib::string, sol::lib::table, sol::lib::math);
    lua_["PKG"] = CORVANITE_TESTPKG;
    simulator_->AddService(builder_);
}

// The simulator owns the builder, whose table reference must go before the Lua state.
BuilderFixture::~BuilderFixture() {
    delete simulator_;
}

sol::table BuilderFixture::tableOf(const std::string& expression) {
    return lua_.script("return " + expression);
}

void BuilderFixture::build(const std::string& expression) {
    // Kept in the fixture so a test can publish it in the Lua state and change it later, as
    // ConnectionsTest does through CFG.
    configuration_ = tableOf(expression);
    builder_->setConfiguration(configuration_);
}

void BuilderFixture::configureAndConnect() {
    simulator_->Publish();
    simulator_->Configure();
    simulator_->Connect();
}

Smp::IObject* BuilderFixture::resolve(const std::string& path) const {
    return simulator_->GetResolver()->ResolveAbsolute(path.c_str());
}

Smp::IComponent* BuilderFixture::component(const std::string& path) const {
    return dynamic_cast<Smp::IComponent*>(resolve(path));
}

std::vector<std::string> BuilderFixture::takeLog() {
    // Only a logger that records can give back its lines; with any other, the test fails instead
    // of crashing.
    auto* recorder = dynamic_cast<kern::ILogRecorder*>(simulator_->GetLogger());
    std::vector<std::string> lines;
    if (recorder == nullptr) {
        ADD_FAILURE() << "the kernel's logger records nothing";
        return lines;
    }
    for (const kern::LogRecord& record : recorder->GetRecords()) {
        lines.push_back(std::to_string(record.kind) + " " + record.message);
    }
    recorder->ClearRecords();
    return lines;
}

// Only std::exception is caught; anything else leaves errorOf and reaches the test framework.
std::string BuilderFixture::errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace test
}  // namespace lua
}  // namespace corvanite
