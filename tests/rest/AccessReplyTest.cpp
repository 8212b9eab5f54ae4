// A reply built under the outside-access rule, served by the HTTP layer: what the client gets
// for a work that runs late, one that is still queued when the bound passes, and one that is
// dropped unrun.
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "AccessReply.h"
#include "RestClient.h"
#include "http/HttpServer.h"

namespace corvanite {
namespace rest {
namespace {

// A rule that queues every work and leaves it to the test: taken (started), then run, or left
// queued, or dropped unrun.
class HeldAccess : public kern::IOutsideAccess {
  public:
    std::uint64_t Submit(Work work) override {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = std::move(work);
        queued_ = true;
        changed_.notify_all();
        return 1;
    }
    bool Withdraw(std::uint64_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool withdrawn = queued_;
        if (withdrawn) {
            queued_ = false;
            work_ = nullptr;
        }
        return withdrawn;
    }
    bool Access(const Work& work, const Interrupted&) override {
        work();
        return true;
    }

    // Waits until a work is queued, takes it out and gives it.
    Work take() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return queued_; });
        queued_ = false;
        return std::move(work_);
    }

  private:
    std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    Work work_;
    bool queued_ = false;
};

// What the rule does with the work once the request has queued it.
struct LateCase {
    const char* name;
    std::function<void(HeldAccess&)> meanwhile;
    int status;
    std::string body;
};

TEST(AccessReplyTest, TheReplyTellsWhatBecameOfTheWork) {
    const auto pastTheBound = AccessReply::bound + std::chrono::milliseconds(500);
    const LateCase cases[] = {
        {"started before the bound, done after it",
         [pastTheBound](HeldAccess& access) {
             HeldAccess::Work work = access.take();
             std::this_thread::sleep_for(pastTheBound);
             work();
         },
         200, "done"},
        {"still queued at the bound",
         [pastTheBound](HeldAccess&) { std::this_thread::sleep_for(pastTheBound); }, 504,
         "The simulation did not serve the field in time."},
        {"dropped unrun", [](HeldAccess& access) { HeldAccess::Work dropped = access.take(); }, 504,
         "The simulation did not serve the field in time."},
    };
    for (const LateCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeldAccess access;
        HttpServer server;
        server.GET("/work", [&access](const HttpReq*, HttpResp* response) {
            AccessReply::run(
                access, response, [](HttpResp& reply) { reply.String("done"); },
                [](HttpResp& reply) { reply.set_status(500); });
        });
        server.start(AF_INET, "127.0.0.1", 0);
        std::thread rule([&c, &access] { c.meanwhile(access); });
        const resttest::Reply reply = resttest::get(server.port(), "/work");
        rule.join();
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
    }
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
