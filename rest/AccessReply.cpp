#include "AccessReply.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace corvanite {
namespace rest {

namespace {

constexpr int StatusTimeout = 504;
constexpr const char* NotServed = "The simulation did not serve the field in time.";

void notServed(HttpResp& response) {
    response.set_status(StatusTimeout);
    response.String(NotServed);
}

// Copies what the work built onto the response, keeping the headers already set.
void copyReply(const HttpResp& built, HttpResp& response) {
    response.set_status(built.status());
    response.set_content_type(built.content_type());
    response.String(built.body());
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
            [self = shared_from_this()](HttpResp& response) { copyReply(self->built_, response); });
    }

    std::mutex mutex_;  // guards everything below
    bool given_ = false;
    HttpResp built_;
    std::optional<HttpCompletion> completion_;
};

}  // namespace

void AccessReply::run(kern::IOutsideAccess& access, HttpResp* response, Work work,
                      Failure failure) {
    auto pending = std::make_shared<Pending>();
    // Its deleter runs when the last copy of the submitted work goes: dropped unrun, the work
    // is answered as one withdrawn.
    std::shared_ptr<void> unrun(nullptr, [pending](void*) {
        HttpResp dropped;
        notServed(dropped);
        pending->give(std::move(dropped));
    });
    const std::uint64_t ticket =
        access.Submit([pending, work = std::move(work), failure, unrun = std::move(unrun)] {
            HttpResp built;
            try {
                work(built);
            } catch (...) {
                failure(built);
            }
            pending->give(std::move(built));
        });
    if (ticket == 0) {  // ran now
        copyReply(pending->built(), *response);
        return;
    }
    pending->sendWith(
        response->defer(bound, &notServed, [&access, ticket] { return !access.Withdraw(ticket); }));
}

}  // namespace rest
}  // namespace corvanite
