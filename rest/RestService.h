#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "DocumentWriter.h"
#include "JsonDocument.h"
#include "Smp/IComponent.h"
#include "Smp/IContainer.h"
#include "Smp/IEntryPoint.h"
#include "Smp/IField.h"
#include "Smp/IPublication.h"
#include "Smp/ISimulator.h"
#include "Smp/Services/IResolver.h"
#include "Smp/Services/IScheduler.h"
#include "http/HttpReq.h"
#include "http/HttpResp.h"
#include "http/HttpServer.h"
#include "tarnkit/EntryPointPublisher.h"
#include "tarnkit/Service.h"
#include "tarnkit/smpext/ISchedule.h"
#include "tarnkit/smpext/ISchedulerObserver.h"

namespace corvanite {
namespace rest {

class UpdateDispatcher;

// The SMP service that serves the running simulator over HTTP with JSON bodies: the component
// tree, field values (read and write), the simulator's state and state commands, and the
// queue of scheduled events. Its parent must be the simulator; its server listens on the
// published fields family, host and port from the Connect phase until it is destroyed.
class RestService : public tarnkit::Service,
                    public tarnkit::EntryPointPublisher,
                    public virtual tarnkit::smpext::ISchedulerObserver {
  public:
    class FieldHandler;

    // Order of the schedule queue: records waiting for a start event last, then by time, then
    // by priority (larger first), then by identifier.
    struct _compareSchedule {
        bool operator()(const tarnkit::smpext::ISchedule* a,
                        const tarnkit::smpext::ISchedule* b) const;
    };

    // Throws tarnkit::ExInvalidParent when the parent is not the simulator.
    RestService(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~RestService() override;
    RestService(const RestService&) = delete;
    RestService& operator=(const RestService&) = delete;

    // Kit hooks: publish the fields family, host and port; keep the simulator's services,
    // follow its executing state and start the server.
    void publish(Smp::IPublication* receiver) override;
    void connect() override;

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

    // Sets the four access-control headers of every reply.
    static void setupResponse(HttpResp* response);
    // Cuts the last element off the path and gives it: "/Models/m1" gives "m1" and leaves
    // "/Models"; a path without "/" gives itself and leaves "".
    static std::string extractLastElemPath(std::string& path);

  private:
    // Runs a handler; an exception that leaves it becomes a text reply with the access-control
    // headers: a field update not served in time 504, a value image too short 422, others 500.
    static void guarded(HttpResp* response, const std::function<void()>& handler);
    void startServer();
    void unsubscribe() noexcept;
    std::shared_ptr<FieldHandler> makeFieldHandler(Smp::IField* field);
    Smp::IComponent* resolveComponent(const std::string& path) const;
    void runStateCommand(int id, const rapidjson::Value& body);

    HttpServer server;
    Smp::Int32 family = 2;
    std::string host = "localhost";
    Smp::UInt16 port = 8080;
    Smp::ISimulator* simulator = nullptr;
    DocumentWriter documents;
    Smp::Services::IResolver* resolver = nullptr;
    Smp::Services::IScheduler* scheduler = nullptr;
    std::mutex scheduleMutex;
    std::multiset<const tarnkit::smpext::ISchedule*, _compareSchedule> scheduleQueue;
    std::mutex stateMutex;
    bool executing = false;
    std::mutex commandMutex;                             // one state command at a time
    std::unique_ptr<UpdateDispatcher> updateDispatcher;  // field updates on the scheduler
};

}  // namespace rest
}  // namespace corvanite
