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

// One request's work and the reply it built, shared by the work and the deferred reply.
struct Pending {
    std::mutex mutex;  // guards everything below
    bool done = false;
    HttpResp built;
    std::optional<HttpCompletion> completion;
};

// Copies what the work built onto the response, keeping the headers already set.
void copyReply(const HttpResp& built, HttpResp& response) {
    response.set_status(built.status());
    response.set_content_type(built.content_type());
    response.String(built.body());
}

HttpFill fillFrom(const std::shared_ptr<Pending>& pending) {
    return [pending](HttpResp& response) { copyReply(pending->built, response); };
}

}  // namespace

void AccessReply::run(kern::IOutsideAccess& access, HttpResp* response, Work work,
                      Failure failure) {
    auto pending = std::make_shared<Pending>();
    const std::uint64_t ticket = access.Submit([pending, work = std::move(work), failure] {
        HttpResp built;
        try {
            work(built);
        } catch (...) {
            failure(built);
        }
        std::optional<HttpCompletion> completion;
        {
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->built = std::move(built);
            pending->done = true;
            completion = pending->completion;
        }
        if (completion) {
            (*completion)(fillFrom(pending));
        }
    });
    if (ticket == 0) {  // ran now
        copyReply(pending->built, *response);
        return;
    }
    const HttpCompletion completion =
        response->defer(bound, [&access, ticket, pending](HttpResp& late) {
            const bool withdrawn = access.Withdraw(ticket);
            std::lock_guard<std::mutex> lock(pending->mutex);
            if (withdrawn || !pending->done) {
                late.set_status(StatusTimeout);
                late.String(NotServed);
            } else {
                copyReply(pending->built, late);
            }
        });
    std::lock_guard<std::mutex> lock(pending->mutex);
    if (pending->done) {
        completion(fillFrom(pending));
    } else {
        pending->completion = completion;
    }
}

}  // namespace rest
}  // namespace corvanite
