/*
 * Drives the simulator through its states and checks which events each transition emits, using a
 * recorder subscribed to event ids 1 through 13. The recorder stores each event as an "id:state"
 * line, with the state read when the event fired. take() hands over the lines recorded since the
 * last call and clears them, so each check sees only what the preceding call produced. Further
 * cases cover refused operations and their exact message, immediate events posted around Run and
 * Hold, a Hold issued from an event, and a model whose connect hook throws.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KernelFixture.h"
#include "Recorder.h"
#include "tarnkit/Model.h"

namespace kerntest {
namespace {

using State = Smp::SimulatorStateKind;
using Events = Smp::Services::IEventManager;

// Records every standard event with the simulator's state at that moment.
class StateMachineTest : public KernelFixture {
  protected:
    // The entry points stay in entries_ so that the pointers handed to Subscribe remain valid for
    // as long as the simulator may call them.
    void SetUp() override {
        KernelFixture::SetUp();
        for (Smp::Services::EventId id = 1; id <= 13; ++id) {
            auto entry = std::make_unique<FunctionEntryPoint>("record", [this, id] {
                events_.add(std::to_string(id) + ":" + Smp::toString(simulator_->GetState()));
            });
            simulator_->GetEventManager()->Subscribe(id, entry.get());
            entries_.push_back(std::move(entry));
        }
    }
    // The simulator is reset before entries_ is cleared, so the event manager that holds the
    // subscribed pointers is gone before those entry points are destroyed.
    void TearDown() override {
        simulator_.reset();
        entries_.clear();
    }
    std::vector<std::string> take() {
        auto lines = events_.get();
        events_.clear();
        return lines;
    }

    Recorder events_;
    std::vector<std::unique_ptr<FunctionEntryPoint>> entries_;
};

using Lines = std::vector<std::string>;

TEST_F(StateMachineTest, WalksTheStatesWithTheirEvents) {
    const std::string file = ::testing::TempDir() + "kern_states.bin";
    simulator_->Publish();
    simulator_->Configure();
    EXPECT_EQ(simulator_->GetState(), State::SSK_Building);
    EXPECT_TRUE(take().empty());

    simulator_->Connect();
    EXPECT_EQ(take(), (Lines{"1:SSK_Connecting", "2:SSK_Initialising", "3:SSK_Initialising",
                             "4:SSK_Standby"}));
    simulator_->Initialise();
    EXPECT_EQ(take(), (Lines{"5:SSK_Standby", "2:SSK_Initialising", "3:SSK_Initialising",
                             "4:SSK_Standby"}));
    simulator_->Run();
    EXPECT_EQ(simulator_->GetState(), State::SSK_Executing);
    EXPECT_EQ(take(), (Lines{"5:SSK_Standby", "6:SSK_Executing"}));
    // By the time Hold(true) returns, both the leaving of Executing and the return to Standby are
    // already recorded, which the take() right after it relies on.
    simulator_->Hold(true);
    EXPECT_EQ(take(), (Lines{"7:SSK_Standby", "4:SSK_Standby"}));
    simulator_->Store(file.c_str());
    EXPECT_EQ(take(), (Lines{"5:SSK_Standby", "8:SSK_Storing", "9:SSK_Storing", "4:SSK_Standby"}));
    simulator_->Restore(file.c_str());
    EXPECT_EQ(take(),
              (Lines{"5:SSK_Standby", "10:SSK_Restoring", "11:SSK_Restoring", "4:SSK_Standby"}));
    simulator_->Exit();
    EXPECT_EQ(simulator_->GetState(), State::SSK_Exiting);
    EXPECT_EQ(take(), (Lines{"12:SSK_Exiting"}));
    std::remove(file.c_str());
}

TEST_F(StateMachineTest, AbortLeavesExecutingFirst) {
    simulator_->Connect();
    simulator_->Run();
    take();
    simulator_->Abort();
    EXPECT_EQ(simulator_->GetState(), State::SSK_Aborting);
    EXPECT_EQ(take(), (Lines{"7:SSK_Aborting", "13:SSK_Aborting"}));
}

// Each case uses a fresh simulator, so one refused call cannot change the state the next case
// starts from. The message must name the operation and the state read just before the call.
TEST_F(StateMachineTest, RefusesOperationsOutOfState) {
    struct Case {
        const char* operation;
        std::function<void(Smp::ISimulator*)> call;
        bool connected;  // whether the simulator is connected first
    };
    const std::vector<Case> cases = {
        {"run", [](Smp::ISimulator* s) { s->Run(); }, false},
        {"hold", [](Smp::ISimulator* s) { s->Hold(true); }, false},
        {"store", [](Smp::ISimulator* s) { s->Store("x"); }, false},
        {"restore", [](Smp::ISimulator* s) { s->Restore("x"); }, false},
        {"initialise", [](Smp::ISimulator* s) { s->Initialise(); }, false},
        {"publish", [](Smp::ISimulator* s) { s->Publish(); }, true},
        {"configure", [](Smp::ISimulator* s) { s->Configure(); }, true},
        {"connect", [](Smp::ISimulator* s) { s->Connect(); }, true},
        {"hold", [](Smp::ISimulator* s) { s->Hold(true); }, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Smp::ISimulator> other(createSimulator(kernelPath(), "other"));
        if (c.connected) {
            other->Connect();
        }
        const std::string state = Smp::toString(other->GetState());
        try {
            c.call(other.get());
            ADD_FAILURE() << c.operation << " in " << state << " did not throw";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Simulator cannot ") + c.operation + " in state " + state);
        }
    }
}

// The expected order shows that the Executing event comes before the scheduled immediate event
// runs. With nothing else scheduled, the run then drops back to Standby.
TEST_F(StateMachineTest, EnteringExecutingIsToldBeforeTheFirstEventRuns) {
    simulator_->Connect();
    FunctionEntryPoint event("event", [this] { events_.add("event"); });
    simulator_->GetScheduler()->AddImmediateEvent(&event);
    take();
    ASSERT_TRUE(runUntil([this] { return events_.size() >= 3; }));
    EXPECT_EQ(take(), (Lines{"5:SSK_Standby", "6:SSK_Executing", "event", "7:SSK_Standby",
                             "4:SSK_Standby"}));
}

// An immediate event posted by the leave-executing handler during Hold must not run within that
// Hold; it runs only on the next Run. The poster is unsubscribed first so that the next leave
// posts nothing.
TEST_F(StateMachineTest, WhatIsPostedOnLeavingExecutingRunsOnTheNextRun) {
    // Like a client that posts an immediate event until it hears that execution ends.
    FunctionEntryPoint served("served", [this] { events_.add("served"); });
    FunctionEntryPoint poster(
        "poster", [this, &served] { simulator_->GetScheduler()->AddImmediateEvent(&served); });
    simulator_->GetEventManager()->Subscribe(Events::SMP_LeaveExecutingId, &poster);
    simulator_->Connect();
    simulator_->Run();
    take();
    simulator_->Hold(true);
    EXPECT_EQ(take(), (Lines{"7:SSK_Standby", "4:SSK_Standby"}));
    simulator_->GetEventManager()->Unsubscribe(Events::SMP_LeaveExecutingId, &poster);
    ASSERT_TRUE(runUntil([this] { return events_.size() >= 3; }));
    EXPECT_EQ(take(), (Lines{"5:SSK_Standby", "6:SSK_Executing", "served", "7:SSK_Standby",
                             "4:SSK_Standby"}));
}

// Hold called from inside a running event must return rather than wait for that same event to
// finish. waitFor then polls until the state reaches Standby.
TEST_F(StateMachineTest, HoldFromAnEventDoesNotWaitForItself) {
    FunctionEntryPoint holder("holder", [this] { simulator_->Hold(true); });
    simulator_->Connect();
    simulator_->GetScheduler()->AddImmediateEvent(&holder);
    simulator_->Run();
    ASSERT_TRUE(waitFor([this] { return simulator_->GetState() == State::SSK_Standby; }));
    simulator_->Run();  // the simulator can run again
    simulator_->Hold(true);
    EXPECT_EQ(simulator_->GetState(), State::SSK_Standby);
}

// A model whose connect hook fails until told otherwise.
class FailingModel : public tarnkit::Model {
  public:
    FailingModel() : Model("failing", "", nullptr) {}
    void connect() override {
        // fail starts true, so the first Connect always throws; the test clears it before
        // retrying.
        if (fail) {
            throw std::runtime_error("connect failed");
        }
    }
    bool fail = true;
};

// A throwing connect hook must put the simulator back in Building, so that a second Connect is
// accepted once the model stops failing.
TEST_F(StateMachineTest, FailedConnectGoesBackToBuilding) {
    auto* model = new FailingModel();
    simulator_->AddModel(model);
    EXPECT_THROW(simulator_->Connect(), std::runtime_error);
    EXPECT_EQ(simulator_->GetState(), State::SSK_Building);
    model->fail = false;
    simulator_->Connect();
    EXPECT_EQ(simulator_->GetState(), State::SSK_Standby);
    EXPECT_EQ(model->GetState(), Smp::ComponentStateKind::CSK_Connected);
}

}  // namespace
}  // namespace kerntest
