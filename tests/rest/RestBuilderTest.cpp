// The REST service in a simulation built from a Lua table: the initial values the table gives
// the service are the ones its server starts with.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <string>

#include "BuilderFixture.h"
#include "RestClient.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

using RestBuilderTest = BuilderFixture;

// A loopback port that was free a moment ago: bound with port 0, read, released.
unsigned short freePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(
        io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

TEST_F(RestBuilderTest, TheServiceListensOnThePortOfTheTable) {
    const unsigned short port = freePort();
    lua_["REST"] = CORVANITE_REST_PACKAGE;
    build(R"({ libraries = { REST }, connections = {}, schedule = {}, components = {
        rest = { type = "corvanite::rest::RestService", host = "127.0.0.1", port = )" +
          std::to_string(port) + " } } }");
    configureAndConnect();
    EXPECT_EQ(component("/Services/rest")->GetSimpleValue("port").value.uint16Value, port);
    const resttest::Reply reply = resttest::get(port, "/api/v1/sim/state");
    EXPECT_EQ(reply.status, 200);
    rapidjson::Document state;
    state.Parse(reply.body.c_str());
    ASSERT_TRUE(state.IsObject()) << reply.body;
    EXPECT_STREQ(state["name"].GetString(), "SSK_Standby");
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
