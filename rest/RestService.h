#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "DocumentWriter.h"
#include "JsonDocument.h"
#include "ScheduleQueue.h"
#include "Smp/IComponent.h"
#include "Smp/IContainer.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IField.h"
#include "Smp/IPublication.h"
#include "Smp/ISimulator.h"
#include "Smp/Services/IResolver.h"
#include "Smp/Services/IScheduler.h"
#include "corvanite/kern/IOutsideAccess.h"
#include "corvanite/kern/IStoppable.h"
#include "http/HttpReq.h"
#include "http/HttpResp.h"
#include "http/HttpServer.h"
#include "tarnkit/EntryPointPublisher.h"
#include "tarnkit/Service.h"
#include "tarnkit/smpext/ISchedule.h"
#include "tarnkit/smpext/ISchedulerObserver.h"

namespace corvanite {
namespace rest {

class AccessReply;
class RequestBody;
class StateCommands;
class PostedAccess;

// The SMP service that serves the running simulator over HTTP with JSON bodies: the component
// tree, field values (read and write), the simulator's state and state commands, and the
// queue of scheduled events. Its parent must be the simulator; its server listens on the
// published fields family, host and port from the Connect phase until it is stopped (Stop, which
// the simulator calls before it takes the tree apart) or destroyed. From then on the field port
// holds the port the server listens on (the one it picked for port 0), or 0 when the server
// could not start.
class RestService : public tarnkit::Service,
                    public tarnkit::EntryPointPublisher,
                    public virtual tarnkit::smpext::ISchedulerObserver,
                    public virtual kern::IStoppable {
  public:
    class FieldHandler;

    // Order of the schedule queue.
    using _compareSchedule = ScheduleQueue::Order;

    // Throws tarnkit::ExInvalidParent when the parent is not the simulator.
    RestService(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~RestService() override;
    RestService(const RestService&) = delete;
    RestService& operator=(const RestService&) = delete;

    // Kit hooks: publish the fields family, host and port; keep the simulator's services,
    // follow its executing state and start the server.
    void publish(Smp::IPublication* receiver) override;
    void connect() override;

    // Stops the server (no handler runs any more) and the command thread (the command that
    // runs finishes, those still waiting are dropped), and waits until the simulator has run the
    // work that requests handed it: from then on no request reaches the simulator. Once; the
    // destructor stops the service too.
    void Stop() noexcept override;

    // Scheduler observer: keeps the schedule queue.
    void notifyScheduled(const tarnkit::smpext::ISchedule* schedule) override;
    void notifyCompleted(Smp::Services::EventId id) override;
    void notifyCanceled(Smp::Services::EventId id) override;
    // Removes the first queued record of that identifier; false when there is none.
    bool removeSchedule(Smp::Services::EventId id);

    // Run by the entry points "onsimexecuting" and "onsimleavingexec".
    void onSimExecuting();
    void onSimLeavingExec();

    // Route handlers.
    void getSimulator(const HttpReq* request, HttpResp* response);
    void getState(const HttpReq* request, HttpResp* response) const;
    void getScheduleQueue(const HttpReq* request, HttpResp* response);
    void defaultGetHandler(const HttpReq* request, HttpResp* response);
    void postState(const HttpReq* request, HttpResp* response);
    void postScheduleQueue(const HttpReq* request, HttpResp* response);
    void defaultPostHandler(const HttpReq* request, HttpResp* response);

    // Sets the four access-control headers that every reply of the service carries.
    static void setupResponse(HttpResp* response);
    // Cuts the last element off the path and gives it: "/Models/m1" gives "m1" and leaves
    // "/Models"; a path without "/" gives itself and leaves "".
    static std::string extractLastElemPath(std::string& path);

  private:
    // Sets up the response and runs a handler; an exception that leaves it becomes the reply of
    // failed().
    static void guarded(HttpResp* response, const std::function<void()>& handler);
    // Replaces the reply by the one to the exception being handled: an Unprocessable request
    // 422, others 500, as text.
    static void failed(HttpResp& response);
    // The entry point that the body's "entrypoint" names; throws Unprocessable when it names
    // none, or one of the service's own.
    const Smp::IEntryPoint* entryPointOf(const RequestBody& body) const;
    bool isOwnedByThis(const Smp::IObject* object) const;
    void startServer();
    void unsubscribe() noexcept;
    // Answers with the reply that `work` builds, run under the outside-access rule.
    void withAccess(HttpResp* response, std::function<void(HttpResp&)> work);
    Smp::IComponent* resolveComponent(const std::string& path) const;

    HttpServer server;
    Smp::Int32 family = 2;
    std::string host = "localhost";
    Smp::UInt16 port = 8080;
    Smp::ISimulator* simulator = nullptr;
    DocumentWriter documents_;
    Smp::Services::IResolver* resolver = nullptr;
    Smp::Services::IScheduler* scheduler = nullptr;
    ScheduleQueue scheduleQueue;
    // The rule for a kernel that offers none, following the executing events; the kernel's
    // own rule otherwise.
    std::unique_ptr<PostedAccess> postedAccess_;
    kern::IOutsideAccess* access_ = nullptr;
    std::unique_ptr<AccessReply> accessReplies_;  // under `access`
    std::unique_ptr<StateCommands> stateCommands_;
    bool stopped_ = false;  // by Stop, on the thread that stops or destroys the service
};

}  // namespace rest
}  // namespace corvanite
