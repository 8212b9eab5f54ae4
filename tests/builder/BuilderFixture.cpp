#include "BuilderFixture.h"

#include <exception>

#include "Smp/Services/IResolver.h"

namespace corvanite {
namespace lua {
namespace test {

BuilderFixture::BuilderFixture()
    : simulator(CreateSimulator("sim", "builder tests", nullptr)),
      builder(new LuaBuilder("LuaBuilder", "Simulation builder from lua script", simulator)) {
    lua.open_libraries(sol::lib::base, sol::lib::string, sol::lib::table, sol::lib::math);
    lua["PKG"] = CORVANITE_TESTPKG;
    simulator->AddService(builder);
}

// The simulator owns the builder, whose table reference must go before the Lua state.
BuilderFixture::~BuilderFixture() {
    delete simulator;
}

sol::table BuilderFixture::tableOf(const std::string& expression) {
    return lua.script("return " + expression);
}

void BuilderFixture::build(const std::string& expression) {
    configuration = tableOf(expression);
    builder->setConfiguration(configuration);
}

void BuilderFixture::configureAndConnect() {
    simulator->Publish();
    simulator->Configure();
    simulator->Connect();
}

Smp::IObject* BuilderFixture::resolve(const std::string& path) const {
    return simulator->GetResolver()->ResolveAbsolute(path.c_str());
}

Smp::IComponent* BuilderFixture::component(const std::string& path) const {
    return dynamic_cast<Smp::IComponent*>(resolve(path));
}

std::vector<std::string> BuilderFixture::takeLog() {
    auto* recorder = dynamic_cast<kern::ILogRecorder*>(simulator->GetLogger());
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
