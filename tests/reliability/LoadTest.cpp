// Mixed load for a bounded time: several clients read the tree, the state, the schedule queue
// and fields, write fields and post events, while the scheduler runs a Lua model's entry point
// every millisecond. Every reply must be the expected one and the heap must level off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HeapUsage.h"
#include "LuaLoadSimulation.h"
#include "Replies.h"
#include "Smp/Services/ILogger.h"
#include "corvanite/kern/Kernel.h"

namespace {

using reliability::LuaLoadSimulation;
using resttest::Reply;

constexpr int _clients = 6;
constexpr auto _warmUp = std::chrono::seconds(2);
constexpr auto _load = std::chrono::seconds(8);
// Growth of the heap in use from the end of the warm-up to the end of the load that counts as
// leveled off: far below what one leaked byte per request would add up to.
constexpr std::size_t _heapGrowthLimit = 16u * 1024u * 1024u;

// A field of m1 that one client alone writes, with its width in bytes.
struct OwnField {
    const char* name;
    std::size_t bytes;
};
const OwnField _ownFields[_clients] = {{"int32", 4},  {"uint32", 4},  {"int64", 8},
                                       {"uint64", 8}, {"inInt32", 4}, {"outInt32", 4}};

// What went wrong, with the first few messages kept.
class Failures {
  public:
    void add(const std::string& what, const Reply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (++count_ <= 10) {
            messages_ += what + ": " + std::to_string(reply.status) + " " + reply.body + "\n";
        }
    }
    int total() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    std::string first() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

  private:
    mutable std::mutex mutex_;  // guards count and messages
    int count_ = 0;
    std::string messages_;
};

// One client's round of requests; each step checks its reply.
class Client {
  public:
    Client(const LuaLoadSimulation& simulation, int index, Failures& failures)
        : simulation_(simulation), field_(_ownFields[index]), failures_(failures) {}

    void round(std::uint64_t n) {
        expect("simulator document", simulation_.get(""),
               [](const Reply& r) { return r.body.find("\"Models\"") != std::string::npos; });
        expect("state", simulation_.get("/state"),
               [](const Reply& r) { return r.body.find("SSK_Executing") != std::string::npos; });
        readCount();
        writeOwnField(n);
        expect("immediate event",
               simulation_.post("/scheduleQueue",
                                R"({"entrypoint":"/Models/cycler/step","immediate":true})"),
               [](const Reply& r) { return r.body.empty(); });
        expect("one-shot event",
               simulation_.post(
                   "/scheduleQueue",
                   R"({"entrypoint":"/Models/m1/children/leaf/tick","offset_ns":0,"repeat":0})"),
               [](const Reply& r) { return r.body.empty(); });
        // The posted events complete: the queue stays short.
        expect("schedule queue", simulation_.get("/scheduleQueue"), [](const Reply& r) {
            const long length = reliability::queueLength(r);
            return length >= 0 && length < 1000;
        });
        expect("recursive tree", simulation_.get("/Models/m1?recursive=true"),
               [](const Reply& r) { return r.body.find("\"leaf\"") != std::string::npos; });
    }

  private:
    void expect(const char* what, const Reply& reply, const std::function<bool(const Reply&)>& ok) {
        if (reply.status != 200 || !ok(reply)) {
            failures_.add(what, reply);
        }
    }
    // The Lua model's count only grows.
    void readCount() {
        const Reply reply = simulation_.get("/Models/cycler/fields/count");
        const std::string value = reliability::fieldValue(reply);
        const long count = value.empty() ? -1 : std::stol(value);
        expect("Lua count", reply, [&](const Reply&) { return count >= lastCount_; });
        lastCount_ = count;
    }
    void writeOwnField(std::uint64_t n) {
        const std::string path = std::string("/Models/m1/fields/") + field_.name;
        const std::string image = reliability::littleEndianImage(n, field_.bytes);
        expect("field write", simulation_.post(path, R"({"value":")" + image + R"("})"),
               [](const Reply& r) { return r.body.empty(); });
        expect("field read back", simulation_.get(path),
               [&](const Reply& r) { return reliability::fieldValue(r) == std::to_string(n); });
    }

    const LuaLoadSimulation& simulation_;
    const OwnField field_;
    Failures& failures_;
    long lastCount_ = 0;
};

TEST(LoadTest, MixedClientsWhileLuaEntryPointsRun) {
    LuaLoadSimulation simulation;
    auto* recorder =
        dynamic_cast<corvanite::kern::ILogRecorder*>(simulation.simulator->GetLogger());
    ASSERT_NE(recorder, nullptr);
    simulation.simulator->Initialise();
    simulation.simulator->Run();

    Failures failures;
    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
    std::vector<std::thread> clients;
    for (int index = 0; index < _clients; ++index) {
        clients.emplace_back([&, index] {
            Client client(simulation, index, failures);
            for (std::uint64_t n = 1; !stop; ++n) {
                client.round(n);
                ++rounds;
            }
        });
    }
    std::this_thread::sleep_for(_warmUp);
    const std::size_t heapAfterWarmUp = reliability::heapBytesInUse();
    std::this_thread::sleep_for(_load);
    const std::size_t heapAtEnd = reliability::heapBytesInUse();
    stop = true;
    for (std::thread& client : clients) {
        client.join();
    }
    simulation.simulator->Hold(true);

    ::testing::Test::RecordProperty("rounds", std::to_string(rounds.load()));
    ::testing::Test::RecordProperty("heapGrowth",
                                    std::to_string(static_cast<long long>(heapAtEnd) -
                                                   static_cast<long long>(heapAfterWarmUp)));
    EXPECT_EQ(failures.total(), 0) << failures.first();
    EXPECT_GT(rounds.load(), _clients);
    EXPECT_LT(heapAtEnd, heapAfterWarmUp + _heapGrowthLimit)
        << "after warm-up " << heapAfterWarmUp << ", at the end " << heapAtEnd;
    const Smp::AnySimple count = simulation.cycler->GetSimpleValue("count");
    EXPECT_GT(count.value.int64Value, 1000);
    for (const corvanite::kern::LogRecord& record : recorder->GetRecords()) {
        EXPECT_NE(record.kind, Smp::Services::ILogger::LMK_Error) << record.message;
    }
}

}  // namespace
