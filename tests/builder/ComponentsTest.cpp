/*
 * Tests how LuaBuilder turns the components table into simulator objects: top-level models and
 * services, children in the named containers of composites to any depth, keys that are no
 * containers, logged creation failures and the exact error texts of malformed tables. Each test
 * builds from a Lua table literal in which PKG names the test package, then checks resolved paths,
 * descriptions, parents and the drained log. The last test checks the builder after its Lua state
 * has been closed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BuilderFixture.h"
#include "Smp/IContainer.h"
#include "builder/LuaBuilder.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

using ComponentsTest = BuilderFixture;
using Lines = std::vector<std::string>;

// The suffix of sol's message when a value cannot become a table; each case that expects a table
// appends it.
const std::string _tableError =
    ": value is not a table or a userdata that can behave like one (type check failed in "
    "constructor)";

// Both keys present but empty: Models stays empty and not one line is logged, so empty input is no
// error.
TEST_F(ComponentsTest, EmptyTablesLoadAndCreateNothing) {
    build("{ libraries = {}, components = {} }");
    EXPECT_EQ(simulator_->GetContainer("Models")->GetCount(), 0);
    EXPECT_EQ(takeLog(), Lines{});
}

TEST_F(ComponentsTest, ChildrenAreCreatedToAnyDepth) {
    // root's children and others keys become containers of those names in its path; svc, at the
    // top level, lands under Services rather than Models.
    build(R"({ libraries = { PKG }, components = {
        root = { type = "testpkg::AllKinds", description = "the root",
            children = {
                middle = { type = "testpkg::AllKinds",
                    others = { deep = { type = "testpkg::Leaf", description = "deepest" } } },
            },
            others = { leaf = { type = "testpkg::Leaf", description = 5 } } },
        svc = { type = "testpkg::Service" },
    } })");
    struct Expected {
        const char* path;
        const char* description;
        const char* parent;
    };
    // A missing description and the number 5 both give the empty string; a top-level component's
    // parent resolves as the root path "/".
    const Expected cases[] = {
        {"/Models/root", "the root", "/"},
        {"/Models/root/children/middle", "", "/Models/root"},
        {"/Models/root/children/middle/others/deep", "deepest", "/Models/root/children/middle"},
        {"/Models/root/others/leaf", "", "/Models/root"},
        {"/Services/svc", "", "/"},
    };
    for (const Expected& c : cases) {
        Smp::IComponent* found = component(c.path);
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_STREQ(found->GetDescription(), c.description) << c.path;
    }
    // Nested parents are the composites that hold them, compared as resolved pointers.
    EXPECT_EQ(component("/Models/root/children/middle")->GetParent(), component("/Models/root"));
    EXPECT_EQ(component("/Models/root/children/middle/others/deep")->GetParent(),
              component("/Models/root/children/middle"));
    // A top-level service is also registered under its name with the simulator.
    EXPECT_NE(simulator_->GetService("svc"), nullptr);
    EXPECT_EQ(takeLog(), Lines{});
}

TEST_F(ComponentsTest, TheFirstFactoryThatGivesAComponentIsUsed) {
    build(R"({ libraries = { PKG }, components = {
        twin = { type = "testpkg::Twin" },
        root = { type = "testpkg::AllKinds", others = { twin = { type = "testpkg::Twin" } } } } })");
    // Both placements resolve, and the empty log shows that creation failed nowhere.
    EXPECT_NE(component("/Models/twin"), nullptr);
    EXPECT_NE(component("/Models/root/others/twin"), nullptr);
    EXPECT_EQ(takeLog(), Lines{});
}

TEST_F(ComponentsTest, FailuresToCreateAreLoggedAtTheTopLevelOnly) {
    // neither carries children = 5, a type error on a created composite; the build must still not
    // throw, and the nested lost must log nothing.
    build(R"({ libraries = { PKG }, components = {
        nope = { type = "testpkg::Nope" },
        neither = { type = "testpkg::Neither", children = 5 },
        root = { type = "testpkg::AllKinds",
            children = { lost = { type = "testpkg::Nope" }, kept = { type = "testpkg::Leaf" } } },
    } })");
    Lines log = takeLog();
    // Sorted because Lua fixes no order for walking string keys, so the two lines may come either
    // way.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log,
              (Lines{"3 Component is neither a service or a model. Can't add it to the "
                     "simulator",
                     "3 No factory found to build instances of component type testpkg::Nope"}));
    EXPECT_EQ(component("/Models/nope"), nullptr);
    EXPECT_EQ(component("/Models/neither"), nullptr);
    // The failed nested component leaves no trace, yet its sibling kept is still created.
    EXPECT_EQ(component("/Models/root/children/lost"), nullptr);
    EXPECT_NE(component("/Models/root/children/kept"), nullptr);
}

TEST_F(ComponentsTest, TheReservedKeysAreNeverContainers) {
    // Reserved's containers named type and description must stay empty, even though description
    // holds a table shaped like a component.
    build(R"({ libraries = { PKG }, components = {
        r = { type = "testpkg::Reserved", description = { x = { type = "testpkg::Leaf" } } } } })");
    auto* reserved = dynamic_cast<Smp::IComposite*>(component("/Models/r"));
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(reserved->GetContainer("type")->GetCount(), 0);
    EXPECT_EQ(reserved->GetContainer("description")->GetCount(), 0);
    // Publish comes first, then configure on the published simulator must finish without an
    // exception.
    simulator_->Publish();
    EXPECT_EQ(errorOf([&] { builder_->configure(); }), "");
}

TEST_F(ComponentsTest, AServiceInAContainerBelongsToTheContainerOnly) {
    // A service inside root's others container is found there, but is neither registered by name
    // nor placed under Services.
    build(R"({ libraries = { PKG }, components = {
        root = { type = "testpkg::AllKinds", others = { svc = { type = "testpkg::Service" } } } } })");
    EXPECT_NE(component("/Models/root/others/svc"), nullptr);
    EXPECT_EQ(simulator_->GetService("svc"), nullptr);
    EXPECT_EQ(component("/Services/svc"), nullptr);
}

TEST_F(ComponentsTest, ContainerKeysAreTheContainersOfTheComponent) {
    // Keys naming no container of root (unknown, int8) are skipped, and a Leaf's other entries are
    // not walked: the same [1] key on AllKinds is a type error in TypeErrors.
    build(R"({ libraries = { PKG }, components = {
        root = { type = "testpkg::AllKinds", unknown = 5, int8 = 3,
                 others = { a = { type = "testpkg::Leaf" } } },
        leaf = { type = "testpkg::Leaf", [1] = "not walked" } } })");
    EXPECT_NE(component("/Models/root/others/a"), nullptr);
    EXPECT_NE(component("/Models/leaf"), nullptr);
}

// Type errors: the text, and what was made before the failure stays.
TEST_F(ComponentsTest, TypeErrors) {
    // The first case has no libraries key, whose nil gives the table error; positional entries
    // have numeric keys, hence "expected string, received number".
    const struct {
        const char* table;
        std::string error;
    } cases[] = {
        {"{ components = {} }", "stack index -1, expected table, received nil" + _tableError},
        {"{ libraries = {}, components = 4 }",
         "stack index -1, expected table, received number" + _tableError},
        {"{ libraries = { 7 }, components = {} }",
         "stack index -1, expected string, received number"},
        {"{ libraries = {}, components = { { type = 'testpkg::Leaf' } } }",
         "stack index -1, expected string, received number"},
        {"{ libraries = { PKG }, components = { a = { description = 'x' } } }",
         "stack index -1, expected string, received nil"},
        {"{ libraries = { PKG }, components = { a = { type = 3 } } }",
         "stack index -1, expected string, received number"},
        {"{ libraries = { PKG }, components = { r = { type = 'testpkg::AllKinds', [1] = 2 } } }",
         "stack index -1, expected string, received number"},
        {"{ libraries = { PKG }, components = { r = { type = 'testpkg::AllKinds', children = 2 } } "
         "}",
         "stack index -1, expected table, received number" + _tableError},
        {"{ libraries = { PKG }, components = { r = { type = 'testpkg::AllKinds',"
         " children = { { type = 'testpkg::Leaf' } } } } }",
         "stack index -1, expected string, received number"},
        {"{ libraries = { PKG }, components = { r = { type = 'testpkg::AllKinds',"
         " children = { c = { } } } } }",
         "stack index -1, expected string, received nil"},
        {"{ libraries = { PKG .. '\\0x' }, components = {} }",
         "The name \"" CORVANITE_TESTPKG "\\0x\" holds a NUL byte"},
        {"{ libraries = { PKG }, components = { ['a\\0b'] = { type = 'testpkg::Leaf' } } }",
         "The name \"a\\0b\" holds a NUL byte"},
        {"{ libraries = { PKG }, components = { a = { type = 'testpkg::Leaf\\0' } } }",
         "The name \"testpkg::Leaf\\0\" holds a NUL byte"},
        {"{ libraries = { PKG }, components = { r = { type = 'testpkg::AllKinds',"
         " ['children\\0'] = {} } } }",
         "The name \"children\\0\" holds a NUL byte"},
        {"{ libraries = { PKG }, components = { r = { type = 'testpkg::AllKinds',"
         " children = { ['c\\0d'] = { type = 'testpkg::Leaf' } } } } }",
         "The name \"c\\0d\" holds a NUL byte"},
    };
    // All cases share one fixture and builder, building one after another; only the error text is
    // compared.
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { build(c.table); }), c.error) << c.table;
    }
}

// A bad entry value inside components is reported at some stack index other than -1, so only the
// prefix and the suffix of the text are fixed.
TEST_F(ComponentsTest, AnEntryThatIsNoTableNamesItsPosition) {
    const std::string error =
        errorOf([&] { build("{ libraries = {}, components = { a = 'text' } }"); });
    // rfind from position 0 returns 0 just when the text starts with "stack index ".
    EXPECT_EQ(error.rfind("stack index ", 0), 0u) << error;
    EXPECT_NE(error.find(", expected table, received string" + _tableError), std::string::npos)
        << error;
    EXPECT_EQ(error.find("stack index -1"), std::string::npos) << error;
}

TEST_F(ComponentsTest, StaticOperations) {
    build("{ libraries = { PKG }, components = { root = { type = 'testpkg::AllKinds' } } }");
    auto* root = dynamic_cast<Smp::IComposite*>(component("/Models/root"));
    ASSERT_NE(root, nullptr);
    // As called here the arguments are simulator, parent, type, container name, component name and
    // description: the result resolves at /Models/root/others/x.
    Smp::IComponent* made =
        LuaBuilder::componentCreateComponent(simulator_, root, "testpkg::Leaf", "others", "x", "d");
    EXPECT_EQ(made, component("/Models/root/others/x"));
    // A container that root lacks gives null, and so does a null simulator for either call, all
    // without a log line.
    EXPECT_EQ(
        LuaBuilder::componentCreateComponent(simulator_, root, "testpkg::Leaf", "none", "y", ""),
        nullptr);
    EXPECT_EQ(LuaBuilder::simulatorCreateComponent(nullptr, "testpkg::Leaf", "z", ""), nullptr);
    EXPECT_EQ(
        LuaBuilder::componentCreateComponent(nullptr, root, "testpkg::Leaf", "others", "z", ""),
        nullptr);
    EXPECT_EQ(takeLog(), Lines{});
    // An unknown type logs the same line as a failed top-level build and gives null.
    EXPECT_EQ(LuaBuilder::simulatorCreateComponent(simulator_, "testpkg::Nope", "z", ""), nullptr);
    EXPECT_EQ(takeLog(),
              Lines{"3 No factory found to build instances of component type testpkg::Nope"});
}

// Built without the fixture, so the Lua state can close while the builder still holds the table
// taken from it.
TEST(BuilderLifetime, TheTableOfAClosedStateIsLeftAlone) {
    Smp::ISimulator* simulator = CreateSimulator("sim", "", nullptr);
    auto* builder = new LuaBuilder("LuaBuilder", "", simulator);
    simulator->AddService(builder);
    {
        sol::state lua;
        // The state closes at the end of this block, leaving the builder's table reference
        // pointing into a closed state.
        builder->setConfiguration(lua.script("return { libraries = {}, components = {} }"));
    }
    // configure must refuse with this text instead of reading the table.
    EXPECT_EQ(BuilderFixture::errorOf([&] { builder->configure(); }),
              "The Lua state of the simulation table is closed");
    delete simulator;  // destroys the builder, which must not release its reference now
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
