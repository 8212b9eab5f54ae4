#include "AccessReply.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "http/HttpReplies.h"

namespace corvanite {
namespace rest {

namespace {

constexpr const char* _notServed = "The simulation did not serve the field in time.";

// Keeps the headers already set.
void notServed(HttpResp& response) {
    response.setReply(HttpReplies::timedOut(_notServed));
}

// One request's reply, met by the work that builds it and the deferral that sends it: the first
// reply given is kept, and sent once both have come.
class Pending : public std::enable_shared_from_this<Pending> {
  public:
    void give(HttpResp reply) {
        std::optional<HttpCompletion> completion;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (given_) {
                return;
            }
            given_ = true;
            built_ = std::move(reply);
            completion = completion_;
        }
        if (completion) {
            send(*completion);
        }
    }
    void sendWith(const HttpCompletion& completion) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!given_) {
                completion_ = completion;
                return;
            }
        }
        send(completion);
    }
    // The reply given; read once it has been given.
    const HttpResp& built() const { return built_; }

  private:
    void send(const HttpCompletion& completion) {
        completion(
            [self = shared_from_this()](HttpResp& response) { response.setReply(self->built_); });
    }

    std::mutex mutex_;  // guards everything below
    bool given_ = false;
    HttpResp built_;
    std::optional<HttpCompletion> completion_;
};

}  // namespace

// The works of these replies that run: none starts once closed, and closing waits for the one
// that runs.
class AccessReply::Works {
  public:
    bool enter() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) {
            return false;
        }
        ++running_;
        return true;
    }
    void leave() {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        idle_.notify_all();
    }
    void close() {
        std::unique_lock<std::mutex> lock(mutex_);
        closed_ = true;
        idle_.wait(lock, [this] { return running_ == 0; });
    }

  private:
    std::mutex mutex_;  // guards everything below
    std::condition_variable idle_;
    bool closed_ = false;
    int running_ = 0;
};

AccessReply::AccessReply(kern::IOutsideAccess& access)
    : access_(access), works_(std::make_shared<Works>()) {}

AccessReply::~AccessReply() {
    close();
}

void AccessReply::close() {
    works_->close();
}

void AccessReply::run(HttpResp* response, Work work, Failure failure) {
    auto pending = std::make_shared<Pending>();
    // Its deleter runs when the last copy of the submitted work goes: dropped unrun, the work
    // is answered as one withdrawn.
    std::shared_ptr<void> unrun(nullptr, [pending](void*) {
        HttpResp dropped;
        notServed(dropped);
        pending->give(std::move(dropped));
    });
    const std::uint64_t ticket = access_.Submit(
        [pending, works = works_, work = std::move(work), failure, unrun = std::move(unrun)] {
            if (!works->enter()) {
                return;
            }
            HttpResp built;
            HttpReplies::guarded(
                built, [&work, &built] { work(built); }, failure);
            works->leave();
            pending->give(std::move(built));
        });
    if (ticket == 0) {  // ran now
        response->setReply(pending->built());
        return;
    }
    kern::IOutsideAccess& access = access_;
    pending->sendWith(
        response->defer(bound, &notServed, [&access, ticket] { return !access.Withdraw(ticket); }));
}

}  // namespace rest
}  // namespace corvanite
