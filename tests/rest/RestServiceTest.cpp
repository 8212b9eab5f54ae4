// The service as an SMP component: construction, entry points, package registration, the
// order of the schedule queue, server start failures and destruction under load.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DocumentWriter.h"
#include "RestService.h"
#include "RestSimulation.h"
#include "Smp/IService.h"
#include "Smp/Services/ILogger.h"
#include "Smp/Services/IScheduler.h"
#include "corvanite/kern/Kernel.h"
#include "corvanite/kern/Schedule.h"
#include "tarnkit/Container.h"
#include "tarnkit/EntryPoint.h"
#include "tarnkit/Exception.h"
#include "tarnkit/Utils.h"

namespace corvanite {
namespace rest {
namespace {

using kern::Schedule;
using resttest::RestSimulation;

// Each test gets a parentless simulator from the kernel's CreateSimulator, deleted in TearDown. It
// also gets a parentless entry point "ep" that hand-built Schedule records refer to.
class RestServiceTest : public ::testing::Test {
  protected:
    void TearDown() override { delete simulator_; }
    Smp::ISimulator* simulator_ = CreateSimulator("sim", "", nullptr);
    tarnkit::EntryPoint entryPoint_{"ep", "An entry point", nullptr};
};

// The constructor throws ExInvalidParent unless the parent is the simulator; both a null parent
// and the Models container fail.
TEST_F(RestServiceTest, ItsParentMustBeTheSimulator) {
    EXPECT_THROW(RestService("rest", "", nullptr), tarnkit::ExInvalidParent);
    Smp::IObject* models = simulator_->GetContainer("Models");
    EXPECT_THROW(RestService("rest", "", models), tarnkit::ExInvalidParent);
    // The service is built again so that the exception can be caught and checked to carry the
    // rejected parent.
    try {
        RestService("rest", "", models);
    } catch (const tarnkit::ExInvalidParent& error) {
        EXPECT_EQ(error.GetInvalidParent(), models);
    }
}

// The service publishes exactly these two entry points, in this order. Lookup by name is
// case-sensitive, so a differently cased name yields null.
TEST_F(RestServiceTest, HasItsTwoEntryPoints) {
    RestService service("rest", "", simulator_);
    const Smp::EntryPointCollection* entryPoints = service.GetEntryPoints();
    ASSERT_EQ(entryPoints->size(), 2u);
    EXPECT_STREQ(entryPoints->at(std::size_t{0})->GetName(), "onsimexecuting");
    EXPECT_STREQ(entryPoints->at(std::size_t{1})->GetName(), "onsimleavingexec");
    EXPECT_STREQ(entryPoints->at(std::size_t{0})->GetDescription(), "Internal use only");
    EXPECT_EQ(service.GetEntryPoint("onsimexecuting"), entryPoints->at(std::size_t{0}));
    EXPECT_EQ(service.GetEntryPoint("OnSimExecuting"), nullptr);
}

// The comparator puts records that do not wait before waiting ones. It then orders by earlier
// time, then larger priority, then smaller id. It is strict, so a record is never before itself.
TEST(RestScheduleOrderTest, WaitingLastThenTimeThenLargerPriorityThenId) {
    // Hand-made records: id, time, waiting for a start event, priority.
    struct Record {
        Smp::Services::EventId id;
        Smp::Duration time;
        bool waits;
        std::uint64_t priority;
    };
    const Record records[] = {
        {1, 50, true, 0},  {2, 10, false, 0}, {3, 10, false, 5},
        {4, 10, false, 5}, {5, 5, true, 9},   {6, 20, false, 0},
    };
    tarnkit::EntryPoint entryPoint("ep", "", nullptr);
    std::vector<std::unique_ptr<Schedule>> schedules;
    for (const Record& r : records) {
        schedules.push_back(std::make_unique<Schedule>(r.id, &entryPoint, r.time, 0, 0));
        // sortFlag marks a record as waiting for a start event, and sortKey holds its priority;
        // these are the two fields the comparator reads besides time and id.
        schedules.back()->sortFlag = r.waits;
        schedules.back()->sortKey = r.priority;
    }
    RestService::_compareSchedule before;
    // Record 2 precedes 1 because 1 waits. 3 precedes 2 at equal time 10 because its priority is 5
    // against 0. 3 precedes 4 at equal time and priority by id. 6 precedes 5 although 5 is
    // earlier, because 5 waits.
    EXPECT_TRUE(before(schedules[1].get(), schedules[0].get()));
    EXPECT_FALSE(before(schedules[0].get(), schedules[1].get()));
    EXPECT_TRUE(before(schedules[2].get(), schedules[1].get()));
    EXPECT_TRUE(before(schedules[2].get(), schedules[3].get()));
    EXPECT_TRUE(before(schedules[5].get(), schedules[4].get()));  // waiting goes last
    EXPECT_FALSE(before(schedules[1].get(), schedules[1].get()));

    // The service's queue, seen through its route.
    RestSimulation simulation;
    // The service implements the scheduler observer, so notifying it directly fills its queue with
    // no scheduler involved.
    auto* observer = dynamic_cast<tarnkit::smpext::ISchedulerObserver*>(simulation.service);
    ASSERT_NE(observer, nullptr);
    // The records are owned by schedules, which is declared before simulation and so is destroyed
    // after it.
    for (const auto& schedule : schedules) {
        observer->notifyScheduled(schedule.get());
    }
    observer->notifyScheduled(schedules[1].get());  // reported twice: listed twice
    // Collects the listed ids in order; when there is no queue member, it returns an empty list.
    const auto listed = [&simulation] {
        rapidjson::Document document;
        document.Parse(simulation.get("/scheduleQueue").body.c_str());
        std::vector<int> ids;
        if (document.HasMember("queue")) {
            for (const auto& event : document["queue"].GetArray()) {
                ids.push_back(event["id"].GetInt());
            }
        }
        return ids;
    };
    // The records that do not wait come first. At time 10 come 3 and 4 (priority 5, then by id),
    // then both copies of 2, then 6 at time 20. The waiting ones follow by time: 5 at 5 before 1
    // at 50.
    EXPECT_EQ(listed(), (std::vector<int>{3, 4, 2, 2, 6, 5, 1}));
    observer->notifyCompleted(2);  // one completion removes one
    // An unknown id is ignored, and a cancellation removes a record just as a completion does.
    observer->notifyCompleted(99);
    observer->notifyCanceled(5);
    EXPECT_EQ(listed(), (std::vector<int>{3, 4, 2, 6, 1}));
    // Cancelling every remaining id, including 2, whose second copy was still listed, empties the
    // queue.
    for (const int id : {1, 2, 3, 4, 6}) {
        observer->notifyCanceled(id);
    }
    EXPECT_EQ(listed(), std::vector<int>{});
}

// removeSchedule removes a single record per call and reports whether it found one. A record
// notified twice therefore needs two removals, and any further call returns false.
TEST_F(RestServiceTest, RemoveScheduleRemovesOneRecordAtATime) {
    RestService service("rest", "", simulator_);
    Schedule record(4, &entryPoint_, 0, 0, 0);
    service.notifyScheduled(&record);
    service.notifyScheduled(&record);
    EXPECT_FALSE(service.removeSchedule(5));
    EXPECT_TRUE(service.removeSchedule(4));
    EXPECT_TRUE(service.removeSchedule(4));
    EXPECT_FALSE(service.removeSchedule(4));
}

TEST_F(RestServiceTest, ScheduleDocument) {
    // Id 7 at time 3000 with period 20, repeat -1 and two activations; only the start and stop
    // event ids change per case.
    Schedule record(7, &entryPoint_, 3000, 20, -1);
    record.activationCounter = 2;
    // startOnEventId and stopEventId are written after activationCounter and only when they are
    // not -1; 0 counts as set.
    const struct {
        Smp::Services::EventId start;
        Smp::Services::EventId stop;
        const char* text;
    } cases[] = {
        {-1, -1,
         R"({"id":7,"name":"ep","description":"An entry point","time":3000,"period":20,"repeat":-1,"activationCounter":2})"},
        {0, -1,
         R"({"id":7,"name":"ep","description":"An entry point","time":3000,"period":20,"repeat":-1,"activationCounter":2,"startOnEventId":0})"},
        {-1, 12,
         R"({"id":7,"name":"ep","description":"An entry point","time":3000,"period":20,"repeat":-1,"activationCounter":2,"stopEventId":12})"},
    };
    for (const auto& c : cases) {
        record.startOnEventId = c.start;
        record.stopEventId = c.stop;
        HttpResp response;
        // sendScheduleQueue hands the given function a visitor, and each record passed to that
        // visitor is listed; here there is a single record.
        DocumentWriter(simulator_)
            .sendScheduleQueue(
                &response, [&](const DocumentWriter::ScheduleVisitor& visit) { visit(&record); });
        const std::string body = response.body();
        // The body ends with a timestamp that differs between runs, so only the part before it is
        // compared.
        EXPECT_EQ(body.substr(0, body.find(",\"timestamp\":")),
                  std::string("{\"queue\":[") + c.text + "]");
    }
}

// extractLastElemPath returns what follows the last slash and cuts the argument down to what
// precedes it. Without a slash, it returns the whole string and leaves the argument empty. A
// trailing slash gives an empty last element.
TEST(RestServicePathTest, ExtractLastElemPath) {
    const struct {
        const char* path;
        const char* last;
        const char* rest;
    } cases[] = {{"/Models/m1", "m1", "/Models"},
                 {"/Models", "Models", ""},
                 {"", "", ""},
                 {"Models", "Models", ""},
                 {"/a/", "", "/a"}};
    for (const auto& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(RestService::extractLastElemPath(path), c.last) << c.path;
        EXPECT_EQ(path, c.rest) << c.path;
    }
}

// The service is loaded and created through the package's factory, as a user would do, and then
// published. With nothing set, its fields read family 2, host localhost and port 8080.
TEST_F(RestServiceTest, PublishesItsEndpointWithTheDefaults) {
    simulator_->LoadLibrary(resttest::libraryPath("corvanite_rest").c_str(), Smp::LLF_Default);
    Smp::IComponent* service = resttest::factoryOf(simulator_, "corvanite::rest::RestService")
                                   ->CreateInstance("rest", "", simulator_);
    simulator_->AddService(dynamic_cast<Smp::IService*>(service));
    simulator_->Publish();
    EXPECT_EQ(service->GetSimpleValue("family").value.int32Value, 2);
    EXPECT_STREQ(service->GetSimpleValue("host").value.string8Value, "localhost");
    EXPECT_EQ(service->GetSimpleValue("port").value.uint16Value, 8080);
}

// The service keeps the server's own time-outs: a keep-alive connection idle for a few seconds
// is served again.
TEST(RestServiceServerTest, AKeepAliveConnectionIdleForSecondsIsServedAgain) {
    namespace http = boost::beast::http;
    // One socket carries both requests, so the second succeeds only if the server kept the
    // connection open through the three-second pause.
    RestSimulation simulation;
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                                  simulation.port));
    // A single buffer serves both reads, since a read may take in bytes beyond its own response.
    boost::beast::flat_buffer buffer;
    for (int request = 0; request < 2; ++request) {
        if (request > 0) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
        }
        // Version 11 is HTTP/1.1, whose connections stay open unless one side asks to close.
        http::request<http::empty_body> state(http::verb::get, "/api/v1/sim/state", 11);
        state.set(http::field::host, "127.0.0.1");
        http::write(socket, state);
        http::response<http::string_body> reply;
        http::read(socket, buffer, reply);
        EXPECT_EQ(reply.result_int(), 200u) << request;
    }
}

// The package's registration, called as the kernel calls it.
TEST_F(RestServiceTest, PackageRegistersOneFactoryPerInitialise) {
    // RTLD_NOLOAD returns a handle only if the library is already in the process and never loads
    // it. The handle serves just to look up the package's two functions.
    void* library = dlopen(resttest::libraryPath("corvanite_rest").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto initialise = reinterpret_cast<bool (*)(Smp::ISimulator*)>(dlsym(library, "Initialise"));
    auto finalise = reinterpret_cast<bool (*)()>(dlsym(library, "Finalise"));
    ASSERT_TRUE(initialise != nullptr && finalise != nullptr);
    EXPECT_TRUE(finalise());  // nothing to delete yet
    // Initialise refuses a null simulator, and each accepted call registers one more factory. Two
    // calls therefore leave two factories with identical names and uuid.
    EXPECT_FALSE(initialise(nullptr));
    EXPECT_TRUE(initialise(simulator_));
    EXPECT_TRUE(initialise(simulator_));
    const Smp::FactoryCollection* factories = simulator_->GetFactories();
    ASSERT_EQ(factories->size(), 2u);
    for (auto entry = factories->begin(); entry != factories->end(); ++entry) {
        Smp::IFactory* factory = *entry;
        EXPECT_STREQ(factory->GetTypeName(), "corvanite::rest::RestService");
        EXPECT_STREQ(factory->GetName(), "RestService");
        EXPECT_STREQ(factory->GetDescription(), "RestService");
        EXPECT_EQ(factory->GetUuid(), tarnkit::Utils::GenerateUuid("RestService"));
        EXPECT_EQ(factory->GetParent(), dynamic_cast<Smp::IObject*>(simulator_));
        // Each factory accepts a null instance to delete.
        factory->DeleteInstance(nullptr);
    }
    // A factory creates a RestService under the simulator and deletes it again. With a null
    // parent, the constructor's ExInvalidParent passes through CreateInstance.
    Smp::IComponent* service =
        factories->at(std::size_t{0})->CreateInstance("rest", "", simulator_);
    EXPECT_NE(dynamic_cast<RestService*>(service), nullptr);
    factories->at(std::size_t{0})->DeleteInstance(service);
    EXPECT_THROW(factories->at(std::size_t{0})->CreateInstance("rest", "", nullptr),
                 tarnkit::ExInvalidParent);
    // Finalise succeeds again after it has already run.
    EXPECT_TRUE(finalise());
    EXPECT_TRUE(finalise());
}

// A server that cannot start is logged as an error, and its port field reads 0, so that a
// script can tell; the Connect phase goes on.
TEST(RestServiceStartTest, AServerThatCannotStartIsLoggedAndTheSimulationGoesOn) {
    // This simulation holds a port, so the first case asks a second service for that very port.
    RestSimulation first;
    const struct {
        resttest::Endpoint endpoint;
        const char* where;
    } cases[] = {
        {{2, "127.0.0.1", first.port}, "127.0.0.1:"},
        {{2, "no-such-host.invalid", 0}, "no-such-host.invalid:0: "},
        {{99, "127.0.0.1", 0}, "127.0.0.1:0: "},
    };
    for (const auto& c : cases) {
        std::unique_ptr<RestSimulation> second;
        // Construction goes through Configure and Connect without throwing and leaves the
        // simulator in Standby with its port field reading 0.
        ASSERT_NO_THROW(second = std::make_unique<RestSimulation>("corvanite_kern", c.endpoint));
        EXPECT_EQ(second->simulator->GetState(), Smp::SimulatorStateKind::SSK_Standby);
        EXPECT_EQ(second->port, 0) << c.where;
        auto* recorder = dynamic_cast<kern::ILogRecorder*>(second->simulator->GetLogger());
        ASSERT_NE(recorder, nullptr);
        int errors = 0;
        for (const kern::LogRecord& record : recorder->GetRecords()) {
            // rfind at position 0 only tests whether the message starts with the prefix. Each
            // failure must leave exactly one such record of kind 3.
            if (record.kind == 3 &&
                record.message.rfind(std::string("Can't start the HTTP server on ") + c.where, 0) ==
                    0) {
                ++errors;
            }
        }
        EXPECT_EQ(errors, 1) << c.where;
    }
    // The first server still answers after the failed attempts.
    EXPECT_EQ(first.get("/state").status, 200);
}

// Failed I/O of the server reaches the simulator's log at debug level.
TEST(RestServiceLogTest, FailedIoIsLoggedAtDebugLevel) {
    RestSimulation simulation;
    {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        socket.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                                      simulation.port));
        // Only part of a header is sent before the socket is closed, so the server's read of that
        // request fails.
        boost::asio::write(socket,
                           boost::asio::buffer(std::string("GET /api/v1/sim HTTP/1.1\r\nHo")));
    }  // leaves in the middle of the request
    auto* recorder = dynamic_cast<kern::ILogRecorder*>(simulation.simulator->GetLogger());
    ASSERT_NE(recorder, nullptr);
    // The record comes from the server's side at some later moment, so it is polled for up to 500
    // times 10 ms, about 5 s.
    const auto logged = [recorder] {
        for (const kern::LogRecord& record : recorder->GetRecords()) {
            if (record.kind == Smp::Services::ILogger::LMK_Debug &&
                record.message.find(": reading a request: ") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < 500 && !logged(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(logged());
    // The failed connection does not keep the server from answering others.
    EXPECT_EQ(simulation.get("/state").status, 200);
}

// Clients that keep asking for one path until the server refuses them.
class Askers {
  public:
    // Four client threads each repeat GET on the path until a request throws. The constructor
    // returns only after 8 answers in total, so the server is busy before a test tears it down.
    Askers(unsigned short port, const std::string& path) {
        for (int client = 0; client < 4; ++client) {
            clients_.emplace_back([this, port, path] {
                // refused_ is shared, so the first refusal stops every client once its current
                // request ends.
                while (!refused_) {
                    try {
                        resttest::get(port, path);
                        ++answered_;
                    } catch (const std::exception&) {
                        refused_ = true;
                    }
                }
            });
        }
        while (answered_ < 8) {
            std::this_thread::yield();
        }
    }
    // Sets the flag so that clients stop even if never refused, then joins them so that no thread
    // outlives the members it uses.
    ~Askers() {
        refused_ = true;
        join();
    }
    // Waits for every client to be refused; true when they all were.
    bool join() {
        for (std::thread& client : clients_) {
            if (client.joinable()) {
                client.join();
            }
        }
        // Returns the shared flag, which a client sets when its request throws.
        return refused_.load();
    }

  private:
    // Successful answers across all clients, counted for the constructor's wait.
    std::atomic<int> answered_{0};
    std::atomic<bool> refused_{false};
    std::vector<std::thread> clients_;
};

// Destroying the service while clients keep asking: every request ends, answered or refused,
// and nothing runs on released memory, neither the requests nor the simulator's events. The
// clients read a model, not the simulator document: the test takes the service out of the
// "Services" container, which nobody may walk meanwhile.
TEST(RestServiceStopTest, DestroyingTheServiceWhileRequestsRun) {
    RestSimulation simulation;
    // A step event at time 0, repeating every 1000000 ns without end, keeps the scheduler calling
    // into the simulation while requests run.
    simulation.simulator->GetScheduler()->AddSimulationTimeEvent(
        RestSimulation::entryPoint(simulation.model, "step"), 0, 1000000, -1);
    simulation.simulator->Run();
    // The path reads model m1 recursively, so no request walks the Services container that is
    // about to change.
    Askers askers(simulation.port, "/api/v1/sim/Models/m1?recursive=true");
    auto* services =
        dynamic_cast<tarnkit::Container*>(simulation.simulator->GetContainer("Services"));
    // The service is taken out of its container first and only then deleted, through the factory
    // that made it.
    ASSERT_TRUE(services->RemoveComponent(simulation.service));
    resttest::factoryOf(simulation.simulator, "corvanite::rest::RestService")
        ->DeleteInstance(simulation.service);
    // Once the service is gone, the clients' requests are refused.
    EXPECT_TRUE(askers.join());
    simulation.simulator->Hold(true);  // its entry points no longer hear the events
    // Running and holding again shows that the simulator's events go on without reaching the
    // deleted service.
    simulation.simulator->Run();
    simulation.simulator->Hold(true);
}

// Destroying the whole simulator while clients keep asking: the service goes down before the
// models its requests walk.
TEST(RestServiceStopTest, DestroyingTheSimulatorWhileRequestsRun) {
    auto simulation = std::make_unique<RestSimulation>();
    simulation->simulator->Run();
    Askers askers(simulation->port, "/api/v1/sim?recursive=true");
    // reset deletes the simulator while four clients walk the whole tree recursively. join
    // returning true shows that a client was refused.
    simulation.reset();
    EXPECT_TRUE(askers.join());
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
