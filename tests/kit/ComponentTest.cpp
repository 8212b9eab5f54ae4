/*
 * Checks the tarnkit component base classes against the fakes in Fakes.h. The cases cover the
 * state machine that Publish, Configure, Connect and Disconnect drive, and the order and arguments
 * of the hooks those calls run. They also cover what a throwing hook leaves behind, fields taken
 * from the publication receiver, simple values by name, child lookup precedence, composite
 * children, class-based UUIDs and Object's name check. RecordingModel logs each hook and can be
 * told to fail one. Assembly gives entry points and containers overlapping names so that lookup
 * precedence shows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fakes.h"
#include "tarnkit/Component.h"
#include "tarnkit/Composite.h"
#include "tarnkit/EntryPoint.h"
#include "tarnkit/EntryPointPublisher.h"
#include "tarnkit/Model.h"
#include "tarnkit/Service.h"
#include "tarnkit/Utils.h"

namespace kittest {

// A model that records its hooks; `failing` names a hook that throws.
class RecordingModel : public tarnkit::Model {
  public:
    RecordingModel() : Model("rec", "recording model", nullptr) {}

    // Each hook logs its name, adding "without argument" when the value it checks is null: the
    // receiver for publish, the logger for configure, the simulator for connect.
    void publish(Smp::IPublication* receiver) override { record("publish", receiver != nullptr); }
    void configure() override { record("configure", getLogger() != nullptr); }
    void connect() override { record("connect", getSimulator() != nullptr); }
    void disconnect() override { record("disconnect", true); }

    std::vector<std::string> hooks;
    std::string failing;

  private:
    // Throws before logging, so hooks holds exactly the hooks that completed.
    void record(const std::string& hook, bool sawItsArgument) {
        if (hook == failing) {
            throw std::runtime_error(hook + " failed");
        }
        hooks.push_back(sawItsArgument ? hook : hook + " without argument");
    }
};

// A model with fields, entry points and containers, some of them sharing names.
class Assembly : public tarnkit::Model,
                 public tarnkit::EntryPointPublisher,
                 public tarnkit::Composite {
  public:
    // The names "shared" and "epAndContainer" serve both as an entry point and as a container.
    // "shared" is also published as a field in the GetChild test, so the test shows which kind
    // wins.
    Assembly() : Model("assembly", "", nullptr) {
        for (const char* name : {"shared", "epAndContainer", "ep"}) {
            AddEntryPoint(new tarnkit::EntryPoint(name, "", this));
        }
        for (const char* name : {"shared", "epAndContainer", "children"}) {
            AddContainer(name, "");
        }
    }
};

// A plain service, neither publisher nor composite.
class PlainService : public tarnkit::Service {
  public:
    PlainService() : Service("plain", "", nullptr) {}
};

}  // namespace kittest

namespace {

using State = Smp::ComponentStateKind;
using kittest::FakePublication;

enum class Op { Publish, Configure, Connect, Disconnect };

// Configure gets null for both arguments, so the configure hook sees no logger.
void apply(Smp::IComponent& component, Op op, FakePublication& publication,
           kittest::FakeSimulator& simulator) {
    switch (op) {
        case Op::Publish:
            component.Publish(&publication);
            break;
        case Op::Configure:
            component.Configure(nullptr, nullptr);
            break;
        case Op::Connect:
            component.Connect(&simulator);
            break;
        case Op::Disconnect:
            component.Disconnect();
            break;
    }
}

// For each starting state, a fresh model is walked through the first steps phases of path, then
// each of the four operations is tried once. A refused operation must throw logic_error and leave
// the state unchanged. Created serves as the refused marker because no operation leads back to it.
// For example, from Configured (2 steps), Configure again stays Configured and Connect gives
// Connected.
TEST(Component, StateMachine) {
    // The operations that lead to each state, and where each operation goes from there
    // (Created standing for "refused").
    const std::vector<Op> path = {Op::Publish, Op::Configure, Op::Connect, Op::Disconnect};
    const State refused = State::CSK_Created;
    const struct {
        State from;
        std::size_t steps;
        State publish, configure, connect, disconnect;
    } cases[] = {
        {State::CSK_Created, 0, State::CSK_Publishing, refused, refused, refused},
        {State::CSK_Publishing, 1, refused, State::CSK_Configured, refused, refused},
        {State::CSK_Configured, 2, refused, State::CSK_Configured, State::CSK_Connected, refused},
        {State::CSK_Connected, 3, refused, refused, refused, State::CSK_Disconnected},
        {State::CSK_Disconnected, 4, refused, refused, refused, refused},
    };
    for (const auto& c : cases) {
        const State outcomes[] = {c.publish, c.configure, c.connect, c.disconnect};
        for (std::size_t op = 0; op < path.size(); ++op) {
            kittest::RecordingModel model;
            FakePublication publication;
            kittest::FakeSimulator simulator;
            for (std::size_t step = 0; step < c.steps; ++step) {
                apply(model, path[step], publication, simulator);
            }
            ASSERT_EQ(model.GetState(), c.from);
            const std::string where =
                std::string(Smp::toString(c.from)) + " op " + std::to_string(op);
            if (outcomes[op] == refused) {
                EXPECT_THROW(apply(model, path[op], publication, simulator), std::logic_error)
                    << where;
                EXPECT_EQ(model.GetState(), c.from) << where;
            } else {
                apply(model, path[op], publication, simulator);
                EXPECT_EQ(model.GetState(), outcomes[op]) << where;
            }
        }
    }
}

TEST(Component, HooksRunInOrderWithWhatThePhasesGave) {
    kittest::RecordingModel model;
    FakePublication publication;
    kittest::FakeSimulator simulator;
    model.Publish(&publication);
    model.Configure(nullptr, nullptr);
    model.Connect(&simulator);
    model.Disconnect();
    EXPECT_EQ(model.hooks, (std::vector<std::string>{"publish", "configure without argument",
                                                     "connect", "disconnect"}));
}

// Each run fails at a different hook. Because record throws before logging, hooks.size() counts
// the completed phases and indexes the state they reached; a failing connect, for example, leaves
// two hooks and Configured.
TEST(Component, ThrowingHookLeavesTheState) {
    for (const char* hook : {"publish", "configure", "connect", "disconnect"}) {
        kittest::RecordingModel model;
        model.failing = hook;
        FakePublication publication;
        kittest::FakeSimulator simulator;
        try {
            for (Op op : {Op::Publish, Op::Configure, Op::Connect, Op::Disconnect}) {
                apply(model, op, publication, simulator);
            }
            ADD_FAILURE() << hook << " did not fail";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), std::string(hook) + " failed");
        }
        const State expected[] = {State::CSK_Created, State::CSK_Publishing, State::CSK_Configured,
                                  State::CSK_Connected};
        EXPECT_EQ(model.GetState(), expected[model.hooks.size()]) << hook;
    }
}

// Before Publish the field collection exists but is empty. After Publish, GetFields returns the
// publication's own collection.
TEST(Component, FieldsComeFromTheReceiverOfPublish) {
    kittest::RecordingModel model;
    EXPECT_EQ(model.GetField("x"), nullptr);
    ASSERT_NE(model.GetFields(), nullptr);
    EXPECT_TRUE(model.GetFields()->empty());
    FakePublication publication;
    auto* field =
        new kittest::FakeSimpleField("x", Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, 1));
    publication.add(field);
    model.Publish(&publication);
    EXPECT_EQ(model.GetField("x"), field);
    EXPECT_EQ(model.GetField("y"), nullptr);
    EXPECT_EQ(model.GetFields(), publication.GetFields());
}

// A name that exists but names the other kind (count as an array, table as a simple field) is
// refused like a missing one, with invalid_argument naming the model and field. An index past the
// array's two elements gives out_of_range.
TEST(Component, SimpleValuesByName) {
    kittest::RecordingModel model;
    FakePublication publication;
    publication.add(new kittest::FakeSimpleField(
        "count", Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, 1)));
    publication.add(new kittest::FakeArrayField(
        "table", {Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Float64, 0.5),
                  Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Float64, 1.5)}));
    model.Publish(&publication);

    model.SetSimpleValue("count", Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, 7));
    EXPECT_EQ(Smp::toString(model.GetSimpleValue("count")), "7");
    model.SetSimpleArrayValue("table", 1, Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Float64, 2.5));
    EXPECT_EQ(Smp::toString(model.GetSimpleArrayValue("table", 0)), "0.5");
    EXPECT_EQ(Smp::toString(model.GetSimpleArrayValue("table", 1)), "2.5");

    const Smp::AnySimple any(Smp::PrimitiveTypeKind::PTK_Int32, 1);
    const std::vector<std::pair<std::function<void()>, std::string>> failures = {
        {[&] { model.GetSimpleValue("missing"); }, "rec has no simple field 'missing'"},
        {[&] { model.SetSimpleValue("table", any); }, "rec has no simple field 'table'"},
        {[&] { model.GetSimpleArrayValue("count", 0); }, "rec has no simple array field 'count'"},
        {[&] { model.SetSimpleArrayValue("missing", 0, any); },
         "rec has no simple array field 'missing'"},
    };
    for (const auto& failure : failures) {
        try {
            failure.first();
            ADD_FAILURE() << failure.second;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), failure.second);
        }
    }
    EXPECT_THROW(model.GetSimpleArrayValue("table", 2), std::out_of_range);
    EXPECT_THROW(model.SetSimpleArrayValue("table", 2, any), std::out_of_range);
}

// A field wins over an entry point or container of the same name, and an entry point wins over a
// container. A component that is neither a publisher nor a composite finds no child.
TEST(Component, GetChildLooksAtFieldsThenEntryPointsThenContainers) {
    kittest::Assembly assembly;
    FakePublication publication;
    auto* shared = new kittest::FakeSimpleField("shared", Smp::AnySimple());
    auto* field = new kittest::FakeSimpleField("field", Smp::AnySimple());
    publication.add(shared);
    publication.add(field);
    assembly.Publish(&publication);
    const struct {
        const char* name;
        Smp::IObject* expected;
    } cases[] = {
        {"shared", shared},
        {"field", field},
        {"epAndContainer", assembly.GetEntryPoint("epAndContainer")},
        {"ep", assembly.GetEntryPoint("ep")},
        {"children", assembly.GetContainer("children")},
        {"nothing", nullptr},
    };
    for (const auto& c : cases) {
        // Guards the table: every name but "nothing" must resolve to a non-null object, so a
        // mistyped expectation cannot pass as a null match.
        ASSERT_NE(std::string(c.name) == "nothing", c.expected != nullptr) << c.name;
        EXPECT_EQ(assembly.GetChild(c.name), c.expected) << c.name;
    }
    kittest::PlainService plain;
    EXPECT_EQ(plain.GetChild("anything"), nullptr);
}

// Children are found by "[index]", and malformed or overflowing index text yields null. Adding a
// child already held, a null child, or a child to an unknown container throws invalid_argument.
// After a removal, the later child moves down to [0].
TEST(Component, ChildrenLiveInTheCompositesContainers) {
    kittest::Assembly assembly;
    auto* first = new kittest::PlainService();
    auto* second = new kittest::PlainService();
    assembly.AddChild("children", first);
    assembly.AddChild("children", second);
    EXPECT_TRUE(assembly.IsChildInCollection("children", first));
    EXPECT_FALSE(assembly.IsChildInCollection("shared", first));
    Smp::IContainer* children = assembly.GetContainer("children");
    EXPECT_EQ(children->GetCount(), 2);
    EXPECT_EQ(children->GetChild("[0]"), first);
    EXPECT_EQ(children->GetChild("[1]"), second);
    EXPECT_EQ(children->GetChild("[2]"), nullptr);
    EXPECT_EQ(children->GetChild("plain"), first);  // by name: the first of that name
    for (const char* notElement : {"[]", "[x]", "[-1]", "0", "[0", "[99999999999999999999999]"}) {
        EXPECT_EQ(children->GetChild(notElement), nullptr) << notElement;
    }
    EXPECT_EQ(children->GetComponent("plain"), first);
    EXPECT_THROW(assembly.AddChild("children", first), std::invalid_argument);  // already held
    EXPECT_THROW(assembly.AddChild("children", nullptr), std::invalid_argument);
    EXPECT_THROW(assembly.AddChild("missing", first), std::invalid_argument);

    assembly.RemoveChild("children", first);
    EXPECT_FALSE(assembly.IsChildInCollection("children", first));
    EXPECT_EQ(children->GetChild("[0]"), second);
    EXPECT_THROW(assembly.RemoveChild("children", first), std::invalid_argument);
    delete first;  // taken out: the caller owns it again; the container deletes second
}

// AddChild, RemoveChild and IsChildInCollection throw invalid_argument on a component that is not
// a composite.
TEST(Component, ChildOperationsNeedAComposite) {
    kittest::PlainService plain;
    kittest::PlainService child;
    EXPECT_THROW(plain.AddChild("children", &child), std::invalid_argument);
    EXPECT_THROW(plain.RemoveChild("children", &child), std::invalid_argument);
    EXPECT_THROW(plain.IsChildInCollection("children", &child), std::invalid_argument);
}

// Each of Assembly's three containers must report the assembly itself as its parent.
TEST(Component, ContainersHaveTheCompositeAsParent) {
    kittest::Assembly assembly;
    const Smp::ContainerCollection* containers = assembly.GetContainers();
    ASSERT_EQ(containers->size(), 3u);
    for (Smp::IContainer* container : *containers) {
        EXPECT_EQ(container->GetParent(), static_cast<Smp::IObject*>(&assembly));
    }
}

// The UUID is generated from the qualified name of the most derived class, even when read through
// an IComponent reference, and is the same for every instance.
TEST(Component, UuidFollowsTheDynamicClass) {
    kittest::RecordingModel model;
    kittest::PlainService service;
    const Smp::IComponent& asInterface = model;
    EXPECT_EQ(asInterface.GetUuid(), tarnkit::Utils::GenerateUuid("kittest::RecordingModel"));
    EXPECT_EQ(service.GetUuid(), tarnkit::Utils::GenerateUuid("kittest::PlainService"));
    EXPECT_EQ(model.GetUuid(), kittest::RecordingModel().GetUuid());
}

// The last constructor argument turns the name check on, and only then are an empty name, a
// leading digit, a space, a hyphen or a slash refused. A null name and description read back as
// empty strings.
TEST(Object, NamesAreCheckedOnlyWhenAsked) {
    for (const char* bad : {"", "1abc", "a b", "a-b", "a/b"}) {
        EXPECT_THROW(tarnkit::Object(bad, "", nullptr, true), std::invalid_argument) << bad;
        EXPECT_NO_THROW(tarnkit::Object(bad, "", nullptr, false)) << bad;
    }
    EXPECT_NO_THROW(tarnkit::Object("a_1B", "", nullptr, true));
    const tarnkit::Object unnamed(nullptr, nullptr, nullptr, false);
    EXPECT_STREQ(unnamed.GetName(), "");
    EXPECT_STREQ(unnamed.GetDescription(), "");
}

}  // namespace
