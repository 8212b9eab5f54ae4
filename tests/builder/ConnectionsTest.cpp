/*
 * Tests the connections table that LuaBuilder reads in its Connect hook: each key names a target,
 * its value a source path or a list of them, field pairs are connected and component pairs linked.
 * Each case rewrites CFG.connections in the table the builder already holds and reruns connect,
 * then checks the logged lines, the links in the registry, values pushed through fields, failure
 * lines that name unresolved paths, and the exact type errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuilderFixture.h"
#include "Smp/IOutputField.h"
#include "Smp/Services/ILinkRegistry.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

using Lines = std::vector<std::string>;

// Three components a, b and c connected, and every case's connections made by the Connect hook.
class ConnectionsTest : public BuilderFixture {
  protected:
    ConnectionsTest() {
        // connections and schedule are present but empty, so the setup's own Connect makes
        // nothing; the lines it logged are drained at the end.
        build(R"({ libraries = { PKG }, connections = {}, schedule = {}, components = {
            a = { type = "testpkg::AllKinds" }, b = { type = "testpkg::AllKinds" },
            c = { type = "testpkg::AllKinds" } } })");
        // The same table the builder holds, so an assignment through CFG reaches the builder
        // without a new build.
        lua_["CFG"] = configuration_;
        configureAndConnect();
        takeLog();
    }
    // Runs the Connect hook with these connections; gives the lines it logged.
    Lines connectWith(const std::string& connections) {
        // connect reruns on the changed table; connections made by earlier calls stay in place.
        lua_.script("CFG.connections = " + connections);
        builder_->connect();
        return takeLog();
    }
    bool hasLink(const char* source, const char* target) {
        return simulator_->GetLinkRegistry()->HasLink(component(source), component(target));
    }
};

// Value and key appear in the log as "from to"; a list value repeats this for each entry, and
// 'Models/b' without a leading slash still resolves.
TEST_F(ConnectionsTest, FieldsAndLinksInBothForms) {
    const struct {
        const char* connections;
        Lines lines;
    } cases[] = {
        {"{ ['/Models/b/inInt32'] = '/Models/a/outInt32' }",
         {"4 Connecting field /Models/a/outInt32 to /Models/b/inInt32"}},
        {"{ ['/Models/a/outInt32'] = { '/Models/c/inInt32' } }",
         {"4 Connecting field /Models/c/inInt32 to /Models/a/outInt32"}},
        {"{ ['/Models/b'] = '/Models/a' }", {"4 Linking component /Models/a to /Models/b"}},
        {"{ ['/Models/c'] = { 'Models/b', '/Models/a' } }",
         {"4 Linking component Models/b to /Models/c",
          "4 Linking component /Models/a to /Models/c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(connectWith(c.connections), c.lines) << c.connections;
    }
    // Links follow the log's direction, from value to key: a to b exists, b to a does not.
    EXPECT_TRUE(hasLink("/Models/a", "/Models/b"));
    EXPECT_FALSE(hasLink("/Models/b", "/Models/a"));
    EXPECT_TRUE(hasLink("/Models/b", "/Models/c"));
    EXPECT_TRUE(hasLink("/Models/a", "/Models/c"));

    // After all four cases, one push from a's output must reach both inputs, including c's, whose
    // pair named the output as key.
    component("/Models/a")
        ->SetSimpleValue("outInt32",
                         Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, Smp::Int32(42)));
    dynamic_cast<Smp::IOutputField*>(resolve("/Models/a/outInt32"))->Push();
    EXPECT_EQ(Smp::toString(component("/Models/b")->GetSimpleValue("inInt32")), "42");
    EXPECT_EQ(Smp::toString(component("/Models/c")->GetSimpleValue("inInt32")), "42");
}

TEST_F(ConnectionsTest, FailuresNameThePathsThatLedToNothing) {
    // A failure line lists each side that did not resolve, the value (from) before the key (to);
    // when both resolve but form neither a field pair nor a component pair, the bare prefix is
    // logged.
    const std::string failed = "3 Can't connect fields or add components link";
    const struct {
        const char* connections;
        std::string line;
    } cases[] = {
        {"{ ['/Models/b/inInt32'] = '/Models/c/inInt32' }",
         failed + ", from object /Models/c/inInt32 not found"},
        {"{ ['/nope/k'] = '/nope/v' }",
         failed + ", from object /nope/v not found, to object /nope/k not found"},
        {"{ ['/nope/k'] = { '/nope/i' } }",
         failed + ", from object /nope/i not found, to object /nope/k not found"},
        {"{ ['/nope/k'] = { '/Models/a' } }", failed + ", to object /nope/k not found"},
        {"{ ['/Models/b'] = '/Models/a/outInt32' }", failed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(connectWith(c.connections), Lines{c.line}) << c.connections;
    }
}

// The connection's line is logged before the output field refuses the connection, whose error
// leaves the hook.
TEST_F(ConnectionsTest, AFailingConnectionIsLoggedFirst) {
    // The refusal arrives as the exception text; the log still holds the attempt, drained
    // separately below.
    EXPECT_EQ(errorOf([&] { connectWith("{ ['/Models/b/float64'] = '/Models/a/outInt32' }"); }),
              "cannot connect field 'outInt32' to field 'float64': their values differ in shape");
    EXPECT_EQ(takeLog(), Lines{"4 Connecting field /Models/a/outInt32 to /Models/b/float64"});
}

TEST_F(ConnectionsTest, TypeErrors) {
    const std::string tableError =
        "stack index -1, expected table, received nil: value is not a table or a userdata that "
        "can behave like one (type check failed in constructor)";
    // connections = nil gives the table error; a positional entry has a numeric key, hence
    // "expected string"; keys, single values and list entries are each checked for a NUL byte.
    const struct {
        const char* connections;
        std::string error;
    } cases[] = {
        {"{ ['/Models/b/inInt32'] = 5 }", "stack index -1, expected string, received number"},
        {"{ '/Models/a' }", "stack index -1, expected string, received number"},
        {"{ ['/Models/a/outInt32'] = { 5 } }", "stack index -1, expected string, received number"},
        {"nil", tableError},
        {"{ ['/Models/b/inInt32\\0x'] = '/Models/a/outInt32' }",
         "The name \"/Models/b/inInt32\\0x\" holds a NUL byte"},
        {"{ ['/Models/b/inInt32'] = '/Models/a/outInt32\\0' }",
         "The name \"/Models/a/outInt32\\0\" holds a NUL byte"},
        {"{ ['/Models/a/outInt32'] = { '/Models/b/in\\0Int32' } }",
         "The name \"/Models/b/in\\0Int32\" holds a NUL byte"},
    };
    // Each case replaces the whole connections table, so a failing case leaves nothing for the
    // next.
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { connectWith(c.connections); }), c.error) << c.connections;
    }
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
