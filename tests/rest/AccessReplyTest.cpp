// A reply built under the outside-access rule, served by the HTTP layer: what the client gets
// for a work that runs late, one that is still queued when the bound passes, and one that is
// dropped unrun.
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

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
        queued_.emplace_back(++lastTicket_, std::move(work));
        changed_.notify_all();
        return lastTicket_;
    }
    bool Withdraw(std::uint64_t ticket) override {
        Work withdrawn;  // destroyed outside the lock
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto queued = queued_.begin(); queued != queued_.end(); ++queued) {
            if (queued->first == ticket) {
                withdrawn = std::move(queued->second);
                queued_.erase(queued);
                return true;
            }
        }
        return false;
    }
    bool Access(const Work& work, const Interrupted&) override {
        work();
        return true;
    }

    // Waits until a work is queued, takes the first out and gives it.
    Work take() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !queued_.empty(); });
        Work work = std::move(queued_.front().second);
        queued_.pop_front();
        return work;
    }

  private:
    std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    std::deque<std::pair<std::uint64_t, Work>> queued_;
    std::uint64_t lastTicket_ = 0;
};

void failed(HttpResp& reply) {
    reply.set_status(500);
}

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
        AccessReply replies(access);
        HttpServer server;
        server.GET("/work", [&replies](const HttpReq*, HttpResp* response) {
            replies.run(
                response, [](HttpResp& reply) { reply.String("done"); }, &failed);
        });
        server.start(AF_INET, "127.0.0.1", 0);
        std::thread rule([&c, &access] { c.meanwhile(access); });
        const resttest::Reply reply = resttest::get(server.port(), "/work");
        rule.join();
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
    }
}

// Closing, as the service does before it goes: a work still queued does nothing when its turn
// comes, and close() waits for the one that runs.
TEST(AccessReplyTest, AfterCloseNoWorkStartsAndCloseWaitsForTheOneThatRuns) {
    HeldAccess access;
    AccessReply replies(access);
    std::atomic<bool> entered{false};
    std::atomic<bool> letGo{false};
    std::atomic<bool> secondBuilt{false};
    HttpResp first;
    HttpResp second;
    replies.run(
        &first,
        [&](HttpResp& reply) {
            entered = true;
            while (!letGo) {
                std::this_thread::yield();
            }
            reply.String("first");
        },
        &failed);
    replies.run(
        &second, [&secondBuilt](HttpResp&) { secondBuilt = true; }, &failed);
    HeldAccess::Work firstWork = access.take();
    HeldAccess::Work secondWork = access.take();
    std::thread runner([&firstWork] { firstWork(); });
    while (!entered) {
        std::this_thread::yield();
    }
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        replies.close();
        closed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed.load()) << "close() did not wait for the work that runs";
    letGo = true;
    runner.join();
    closer.join();
    secondWork();
    secondWork = nullptr;
    EXPECT_FALSE(secondBuilt.load()) << "a work started after close()";
    EXPECT_EQ(first.body(), "first");
    EXPECT_EQ(second.status(), 504);
}

}  // namespace
}  // namespace rest
}  // namespace corvanite
