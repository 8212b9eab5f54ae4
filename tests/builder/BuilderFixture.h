#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <sol/sol.hpp>
#include <string>
#include <vector>

#include "Smp/ISimulator.h"
#include "builder/LuaBuilder.h"
#include "corvanite/kern/Kernel.h"

namespace corvanite {
namespace lua {
namespace test {

// A kernel simulator with a builder added as CreateSimulator adds it, and a Lua state whose
// global PKG is the path of the test package.
class BuilderFixture : public ::testing::Test {
  public:
    // The what() text of the exception that `action` throws; "" when it throws none.
    static std::string errorOf(const std::function<void()>& action);

  protected:
    BuilderFixture();
    ~BuilderFixture() override;

    // The table that `return <expression>` gives in the test's Lua state.
    sol::table tableOf(const std::string& expression);
    // Hands the builder the table of the expression: loads the packages, creates the components.
    void build(const std::string& expression);
    // Publish, Configure and Connect of the simulator.
    void configureAndConnect();

    Smp::IObject* resolve(const std::string& path) const;
    Smp::IComponent* component(const std::string& path) const;
    // The messages logged since the last call (or since the start), as "<kind> <message>".
    std::vector<std::string> takeLog();

    sol::state lua_;
    Smp::ISimulator* simulator_;
    LuaBuilder* builder_;
    sol::table configuration_;
};

}  // namespace test
}  // namespace lua
}  // namespace corvanite
