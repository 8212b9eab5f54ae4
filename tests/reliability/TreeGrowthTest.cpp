// A Lua script grows the component tree while REST clients on keep-alive connections look its
// components up by path, with the simulation stopped and executing, in the simulator's models
// and in a model's own container: every reply is whole and true to the tree of the moment, and
// nothing crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sol/sol.hpp>
#include <string>
#include <utility>

#include "Clients.h"
#include "RawConnection.h"
#include "RestClient.h"
#include "StateFiles.h"

namespace {

using reliability::Clients;
using reliability::RawConnection;
using resttest::Reply;

constexpr int _leaves = 100000;
constexpr int _leafClients = 24;
const std::string _prefix = "/api/v1/grow";

std::string rawGet(const std::string& path) {
    return "GET " + _prefix + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// The script tests/reliability/scripts/grow.lua in a Lua state of the test's own; the
// simulation it builds goes with the state.
class GrowScript {
  public:
    GrowScript() {
        lua_.open_libraries();
        const std::string path = lua_["package"]["path"];
        lua_["package"]["path"] = std::string(RELIABILITY_SCRIPTS) + "/?.lua;" + path;
        grow_ = lua_.script("return require 'grow'");
    }

    // Runs the script's function of that name; its first result, or the Lua error as text.
    template <typename... Args>
    sol::object call(const char* name, Args&&... args) {
        sol::protected_function function = grow_[name];
        sol::protected_function_result result = function(std::forward<Args>(args)...);
        if (!result.valid()) {
            const sol::error error = result;
            ADD_FAILURE() << name << ": " << error.what();
            return sol::make_object(lua_, sol::lua_nil);
        }
        return result.get<sol::object>();
    }

  private:
    sol::state lua_;
    sol::table grow_;
};

// A client's step on a keep-alive connection of its own, made on the first step: `ask` sends one
// request on the connection and answers what it saw wrong, or "".
template <typename Ask>
auto onConnection(unsigned short port, Ask ask) {
    return [port, ask, connection = std::shared_ptr<RawConnection>()]() mutable {
        if (!connection) {
            connection = std::make_shared<RawConnection>(port);
        }
        return ask(*connection);
    };
}

// A client of leaves: asks for leaf after leaf of the `count` below the path `under`, in a
// stride of its own. The script creates the leaves in order, so once a leaf has been found every
// leaf before it must be found too.
class LeafAsker {
  public:
    LeafAsker(int index, std::string under, int count)
        : under_(std::move(under)),
          count_(count),
          next_(1 + index * 997 % count),
          stride_(7919 + 2 * index) {}

    std::string operator()(RawConnection& connection) {
        const int leaf = next_;
        next_ = 1 + (next_ - 1 + stride_) % count_;
        const std::string name = "x" + std::to_string(leaf);
        connection.send(rawGet(under_ + "/" + name));
        const Reply reply = connection.receive();
        if (reply.status == 200 && reply.body.find("{\"name\":\"" + name + "\"") == 0) {
            highestFound_ = std::max(highestFound_, leaf);
            return "";
        }
        if (reply.status == 404 && leaf > highestFound_) {
            return "";
        }
        return name + " answered " + std::to_string(reply.status) + " after x" +
               std::to_string(highestFound_) + " was found: " + reply.body.substr(0, 200);
    }

  private:
    const std::string under_;
    const int count_;
    int next_;
    const int stride_;
    int highestFound_ = 0;
};

// Where the script grows the tree, and whether the simulation executes meanwhile.
struct GrowthCase {
    const char* name;
    bool executing;
    const char* adder;  // the script's function that creates leaves "x<first>" .. "x<last>"
    const char* under;  // the path of the leaves' container
    int count;
};

const GrowthCase _growthCases[] = {
    {"Stopped", false, "add", "/Models", _leaves},
    {"Executing", true, "add", "/Models", _leaves},
    // Looked up through the model's fields and entry points first, then its containers.
    {"ChildrenStopped", false, "addChildren", "/Models/parent/children", _leaves},
};

class TreeGrowthTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(TreeGrowthTest, ClientsLookUpComponentsWhileAScriptAddsThem) {
    const GrowthCase& growth = GetParam();
    GrowScript script;
    const sol::object built = script.call("build", CORVANITE_TEST_LIB_DIR);
    ASSERT_TRUE(built.is<int>());
    const auto port = static_cast<unsigned short>(built.as<int>());
    if (growth.executing) {
        script.call("run");
    }
    Clients clients;
    for (int i = 0; i < _leafClients; ++i) {
        clients.add(onConnection(port, LeafAsker(i, growth.under, growth.count)));
    }
    clients.add(onConnection(port, [](RawConnection& connection) {
        connection.send(rawGet(""));
        const Reply reply = connection.receive();
        return reply.status == 200 ? "" : "the simulator answered " + std::to_string(reply.status);
    }));
    script.call(growth.adder, 1, growth.count);
    EXPECT_EQ(clients.stop(), "");
    EXPECT_EQ(
        resttest::get(port, _prefix + growth.under + "/x" + std::to_string(growth.count)).status,
        200);
    if (growth.executing) {
        script.call("hold");
    }
}

// Clients run and hold the simulation, and store it, while the script adds leaves: each new
// leaf is brought up to the simulator's phase once, whichever thread walks the tree meanwhile.
TEST(TreeGrowthCommandsTest, ClientsRunHoldAndStoreWhileAScriptAddsComponents) {
    const reliability::StateFiles files;
    GrowScript script;
    const sol::object built = script.call("build", CORVANITE_TEST_LIB_DIR);
    ASSERT_TRUE(built.is<int>());
    const auto port = static_cast<unsigned short>(built.as<int>());
    const auto command = [](const std::string& body) {
        return [body](RawConnection& connection) {
            const std::string post = "POST " + _prefix +
                                     "/state HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n" + body;
            connection.send(post);
            const Reply reply = connection.receive();
            // 422: the simulator's state does not allow the command now.
            return reply.status == 200 || reply.status == 422
                       ? ""
                       : body + " answered " + std::to_string(reply.status) + ": " + reply.body;
        };
    };
    Clients clients;
    clients.add(onConnection(port, command(R"({"id":4})")));
    clients.add(onConnection(port, command(R"({"id":3})")));
    clients.add(onConnection(port, command(R"({"id":5,"filename":"grow.state"})")));
    script.call("add", 1, _leaves / 5);
    EXPECT_EQ(clients.stop(), "");
    for (int leaf = 1; leaf <= _leaves / 5; leaf += 97) {
        const Reply reply = resttest::get(port, _prefix + "/Models/x" + std::to_string(leaf));
        EXPECT_NE(reply.body.find(R"("state":{"id":3,"name":"CSK_Connected"})"), std::string::npos)
            << reply.body;
    }
}

INSTANTIATE_TEST_SUITE_P(Growths, TreeGrowthTest, ::testing::ValuesIn(_growthCases),
                         [](const ::testing::TestParamInfo<GrowthCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
