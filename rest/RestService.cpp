#include "RestService.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "AccessReply.h"
#include "FieldHandler.h"
#include "PostedAccess.h"
#include "RequestBody.h"
#include "Smp/Services/IEventManager.h"
#include "Smp/Services/ILogger.h"
#include "StateCommands.h"
#include "Unprocessable.h"
#include "http/HttpReplies.h"
#include "tarnkit/EntryPoint.h"
#include "tarnkit/Exception.h"
#include "tarnkit/StringType.h"
#include "tarnkit/smpext/IObservableScheduler.h"

namespace corvanite {
namespace rest {

namespace {

using ServiceEntryPoint = tarnkit::TEntryPoint<RestService*, void (RestService::*)()>;

// Reply texts.
constexpr const char* _invalidFieldBody = "Invalid json found in the body request.";
constexpr const char* _invalidJson = "Invalid json.";
constexpr const char* _invalidEntryPoint = "Invalid entrypoint.";
constexpr const char* _schedulingFailed = "Scheduling failed.";
constexpr const char* _notAField = "POST request does not lead to a field.";
constexpr const char* _commandNotStarted =
    "The state command did not start in time; it will not run.";
constexpr const char* _internalEntryPoint =
    "The entrypoint is internal to the REST service and cannot be scheduled.";

// The access-control headers of every reply, in the order sent.
const std::pair<const char*, const char*> _accessHeaders[] = {
    {"Access-Control-Origin", "*"},
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Methods", "GET, POST"},
    {"Access-Control-Allow-Headers", "Content-Type"},
};

void sendNotFound(HttpResp* response, const std::string& message) {
    response->Error(HttpResp::StatusNotFound, message);
}

std::string notAComponent(const std::string& path) {
    return "the path '" + path + "' does not lead to a component.";
}

std::string noSuchField(const std::string& field, const std::string& path) {
    return "the field '" + field + "' does not exist for the component '" + path + "'.";
}

// The request asks for the recursive form with the query parameter recursive=true only.
bool isRecursive(const HttpReq* request) {
    return request->has_query("recursive") && request->query("recursive") == "true";
}

Smp::Bool isExecuting(const Smp::ISimulator* simulator) {
    return simulator->GetState() == Smp::SimulatorStateKind::SSK_Executing;
}

tarnkit::smpext::IObservableScheduler* observableScheduler(const Smp::ISimulator* simulator) {
    return dynamic_cast<tarnkit::smpext::IObservableScheduler*>(simulator->GetScheduler());
}

}  // namespace

// ---- life cycle ----

RestService::RestService(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : tarnkit::Service(name, description, parent),
      simulator(dynamic_cast<Smp::ISimulator*>(parent)),
      documents_(simulator) {
    if (simulator == nullptr) {
        throw tarnkit::ExInvalidParent(this, parent, nullptr);
    }
    stateCommands_ = std::make_unique<StateCommands>(simulator, StateDirectory());
    const std::string prefix = std::string("/api/v1/") + simulator->GetName();
    // Each route passes the request and the response on to one handler.
    const auto on = [this](auto handler) {
        return [this, handler](const HttpReq* request, HttpResp* response) {
            guarded(response, [&] { (this->*handler)(request, response); });
        };
    };
    server.GET(prefix, on(&RestService::getSimulator));
    server.GET(prefix + "/state", on(&RestService::getState));
    server.GET(prefix + "/scheduleQueue", on(&RestService::getScheduleQueue));
    server.GET(prefix + "/*", on(&RestService::defaultGetHandler));
    server.POST(prefix + "/state", on(&RestService::postState));
    server.POST(prefix + "/scheduleQueue", on(&RestService::postScheduleQueue));
    server.POST(prefix + "/*", on(&RestService::defaultPostHandler));
    // A preflight on these routes, and the HTTP layer's own replies to requests on them, get
    // the headers of every reply.
    server.set_access_headers({std::begin(_accessHeaders), std::end(_accessHeaders)});
    // Failed I/O of the server goes to the simulator's log at debug level.
    server.set_log([this](const std::string& line) {
        if (Smp::Services::ILogger* logger = simulator->GetLogger()) {
            logger->Log(this, line.c_str(), Smp::Services::ILogger::LMK_Debug);
        }
    });

    if (auto* observable = observableScheduler(simulator)) {
        observable->AddObserver(this);
    }
    postedAccess_ =
        std::make_unique<PostedAccess>(this, simulator->GetScheduler(), isExecuting(simulator));
    access_ = dynamic_cast<kern::IOutsideAccess*>(simulator);
    if (access_ == nullptr) {
        access_ = postedAccess_.get();
    }
    accessReplies_ = std::make_unique<AccessReply>(*access_);
    AddEntryPoint(new ServiceEntryPoint("onsimexecuting", "Internal use only", this, this,
                                        &RestService::onSimExecuting));
    AddEntryPoint(new ServiceEntryPoint("onsimleavingexec", "Internal use only", this, this,
                                        &RestService::onSimLeavingExec));
}

RestService::~RestService() {
    Stop();
    postedAccess_->cancel();
    if (scheduler != nullptr) {  // connected
        unsubscribe();
    }
    if (auto* observable = observableScheduler(simulator)) {
        observable->RemoveObserver(this);
    }
}

void RestService::Stop() noexcept {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    server.stop();  // no handler runs after this
    // Nor a work of theirs that is still queued in the simulator.
    accessReplies_->close();
    stateCommands_.reset();
}

// The entry points go with the service: the simulator's events must not reach them.
void RestService::unsubscribe() noexcept {
    try {
        Smp::Services::IEventManager* events = simulator->GetEventManager();
        events->Unsubscribe(Smp::Services::IEventManager::SMP_EnterExecutingId,
                            GetEntryPoint("onsimexecuting"));
        events->Unsubscribe(Smp::Services::IEventManager::SMP_LeaveExecutingId,
                            GetEntryPoint("onsimleavingexec"));
    } catch (...) {
        // nothing left to tell: the service is going
    }
}

void RestService::publish(Smp::IPublication* receiver) {
    receiver->PublishField("family", "IP family.", &family, Smp::ViewKind::VK_All, false, true,
                           false);
    receiver->PublishField("host", "Host.", &host, tarnkit::StringType::UuidString,
                           Smp::ViewKind::VK_All, false, true, false);
    receiver->PublishField("port", "Port.", &port, Smp::ViewKind::VK_All, false, true, false);
}

void RestService::connect() {
    resolver = simulator->GetResolver();
    scheduler = simulator->GetScheduler();
    simulator->GetEventManager()->Subscribe(Smp::Services::IEventManager::SMP_EnterExecutingId,
                                            GetEntryPoint("onsimexecuting"));
    simulator->GetEventManager()->Subscribe(Smp::Services::IEventManager::SMP_LeaveExecutingId,
                                            GetEntryPoint("onsimleavingexec"));
    startServer();
}

// The simulation does not depend on the server: a server that cannot start is reported
// through the simulator's logger, its port field reads 0, and the Connect phase goes on.
void RestService::startServer() {
    try {
        server.start(family, host, port);
    } catch (const std::exception& error) {
        const std::string message = "Can't start the HTTP server on " + host + ":" +
                                    std::to_string(port) + ": " + error.what();
        port = 0;
        if (Smp::Services::ILogger* logger = simulator->GetLogger()) {
            logger->Log(this, message.c_str(), Smp::Services::ILogger::LMK_Error);
        }
        return;
    }
    // With port 0 the server picked a free port; the field tells which.
    port = server.port();
}

void RestService::onSimExecuting() {
    postedAccess_->setExecuting(true);
}

void RestService::onSimLeavingExec() {
    postedAccess_->setExecuting(false);
}

// ---- replies ----

void RestService::setupResponse(HttpResp* response) {
    for (const auto& header : _accessHeaders) {
        response->add_header(header.first, header.second);
    }
}

void RestService::guarded(HttpResp* response, const std::function<void()>& handler) {
    setupResponse(response);
    HttpReplies::guarded(*response, handler, &RestService::failed);
}

// The text replaces whatever the handler had set but the headers.
void RestService::failed(HttpResp& response) {
    try {
        throw;
    } catch (const Unprocessable& error) {
        response.setReply(HttpReplies::unprocessable(error.what()));
    } catch (const std::exception& error) {
        response.setReply(HttpReplies::failed(error.what()));
    } catch (...) {
        response.setReply(HttpReplies::failed("The request failed."));
    }
}

void RestService::withAccess(HttpResp* response, std::function<void(HttpResp&)> work) {
    accessReplies_->run(response, std::move(work), &RestService::failed);
}

std::string RestService::extractLastElemPath(std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        std::string last = std::move(path);
        path.clear();
        return last;
    }
    std::string last = path.substr(slash + 1);
    path.erase(slash);
    return last;
}

Smp::IComponent* RestService::resolveComponent(const std::string& path) const {
    return dynamic_cast<Smp::IComponent*>(resolver->ResolveAbsolute(path.c_str()));
}

// ---- handlers ----

void RestService::getSimulator(const HttpReq* request, HttpResp* response) {
    const bool recursive = isRecursive(request);
    if (recursive) {  // with field values
        withAccess(response, [this](HttpResp& out) { documents_.sendSimulator(&out, true); });
    } else {
        documents_.sendSimulator(response, false);
    }
}

void RestService::getState(const HttpReq*, HttpResp* response) const {
    documents_.sendState(response);
}

void RestService::defaultGetHandler(const HttpReq* request, HttpResp* response) {
    const std::string fullPath = "/" + request->match_path();
    std::string rest = fullPath;
    const std::string last = extractLastElemPath(rest);
    std::string componentPath = fullPath;
    bool fieldRequest = false;
    if (last == "fields" || last == "entrypoints") {
        componentPath = rest;
    } else if (extractLastElemPath(rest) == "fields") {
        componentPath = rest;
        fieldRequest = true;
    }
    const Smp::IComponent* component = resolveComponent(componentPath);
    if (component == nullptr) {
        sendNotFound(response, notAComponent(componentPath));
        return;
    }
    if (fieldRequest) {
        Smp::IField* field = component->GetField(last.c_str());
        if (field == nullptr) {
            sendNotFound(response, noSuchField(last, componentPath));
            return;
        }
        withAccess(response, [this, field](HttpResp& out) { documents_.sendField(&out, field); });
    } else if (last == "fields") {
        withAccess(response,
                   [this, component](HttpResp& out) { documents_.sendFields(&out, component); });
    } else if (last == "entrypoints") {
        documents_.sendEntryPoints(response, component);
    } else if (isRecursive(request)) {  // with field values
        withAccess(response, [this, component](HttpResp& out) {
            documents_.sendComponent(&out, component, true);
        });
    } else {
        documents_.sendComponent(response, component, false);
    }
}

void RestService::defaultPostHandler(const HttpReq* request, HttpResp* response) {
    std::string componentPath = "/" + request->match_path();
    const std::string fieldName = extractLastElemPath(componentPath);
    if (extractLastElemPath(componentPath) != "fields") {
        sendNotFound(response, _notAField);
        return;
    }
    const Smp::IComponent* component = resolveComponent(componentPath);
    if (component == nullptr) {
        sendNotFound(response, notAComponent(componentPath));
        return;
    }
    Smp::IField* field = component->GetField(fieldName.c_str());
    if (field == nullptr) {
        sendNotFound(response, noSuchField(fieldName, componentPath));
        return;
    }
    // The image is read where it lies in the body, which the work keeps: a large one is not
    // copied.
    std::shared_ptr<const RequestBody> body;
    std::string_view image;
    try {
        body = std::make_shared<const RequestBody>(request->body());
        image = body->text("value");
    } catch (const RequestBody::Invalid&) {
        throw Unprocessable(_invalidFieldBody);
    }
    withAccess(response, [this, field, body, image](HttpResp&) {
        FieldHandler(field, "FieldHandler", "", this).setBinValue(image);
    });
}

// The command runs on the command thread; its reply waits for it. One that has not started
// within the bound is withdrawn and answered 504; one that has started is answered when it ends.
void RestService::postState(const HttpReq* request, HttpResp* response) {
    StateCommands::Order order;
    try {
        order = stateCommands_->read(RequestBody(request->body()));
    } catch (const StateDirectory::BadName&) {
        throw;
    } catch (const RequestBody::Invalid&) {
        throw Unprocessable(_invalidJson);
    }
    // Set before the handler returns, read at the deadline: both on this I/O thread.
    auto ticket = std::make_shared<std::uint64_t>(0);
    const HttpCompletion completion = response->defer(
        AccessReply::bound,
        [](HttpResp& late) { late.setReply(HttpReplies::timedOut(_commandNotStarted)); },
        [this, ticket] { return !stateCommands_->withdraw(*ticket); });
    *ticket = stateCommands_->submit(std::move(order), [completion](std::exception_ptr error) {
        completion([error](HttpResp& done) {
            if (error) {
                // Every failure of a state command, the simulator's refusal included.
                done.setReply(HttpReplies::unprocessable(_invalidJson));
            }
        });
    });
}

// ---- schedule queue ----

void RestService::notifyScheduled(const tarnkit::smpext::ISchedule* schedule) {
    scheduleQueue.insert(schedule);
}

void RestService::notifyCompleted(Smp::Services::EventId id) {
    scheduleQueue.remove(id);
}

void RestService::notifyCanceled(Smp::Services::EventId id) {
    scheduleQueue.remove(id);
}

bool RestService::removeSchedule(Smp::Services::EventId id) {
    return scheduleQueue.remove(id);
}

void RestService::getScheduleQueue(const HttpReq*, HttpResp* response) {
    documents_.sendScheduleQueue(response, [this](const DocumentWriter::ScheduleVisitor& visit) {
        scheduleQueue.forEach(visit);
    });
}

void RestService::postScheduleQueue(const HttpReq* request, HttpResp*) {
    const RequestBody body = [request] {
        try {
            return RequestBody(request->body());
        } catch (const RequestBody::Invalid&) {
            throw Unprocessable(_invalidJson);
        }
    }();
    const Smp::IEntryPoint* entryPoint = entryPointOf(body);
    const bool immediate = body.isTrue("immediate");
    Smp::Int64 offset = 0;
    Smp::Int64 cycleTime = 0;
    Smp::Int64 repeat = -1;
    if (!immediate) {
        try {
            cycleTime = body.duration("cycleTime");
            offset = body.duration("offset");
            repeat = body.integer("repeat", -1);
        } catch (const RequestBody::Invalid&) {
            throw Unprocessable(_invalidJson);
        }
    }
    try {
        // No lock of ours is held: the scheduler may report to the observer from within.
        if (immediate) {
            scheduler->AddImmediateEvent(entryPoint);
        } else {
            scheduler->AddSimulationTimeEvent(entryPoint, offset, cycleTime, repeat);
        }
    } catch (const std::exception&) {
        throw Unprocessable(_schedulingFailed);
    }
}

const Smp::IEntryPoint* RestService::entryPointOf(const RequestBody& body) const {
    const Smp::IEntryPoint* entryPoint = nullptr;
    try {
        // The resolver takes a C string: a path that holds a NUL would name only its beginning.
        const std::string path(body.text("entrypoint"));
        if (path.find('\0') == std::string::npos) {
            entryPoint =
                dynamic_cast<const Smp::IEntryPoint*>(resolver->ResolveAbsolute(path.c_str()));
        }
    } catch (...) {
        entryPoint = nullptr;
    }
    if (entryPoint == nullptr) {
        throw Unprocessable(_invalidEntryPoint);
    }
    // The service's own entry points follow the simulator's state; no client may run them.
    if (isOwnedByThis(entryPoint)) {
        throw Unprocessable(_internalEntryPoint);
    }
    return entryPoint;
}

bool RestService::isOwnedByThis(const Smp::IObject* object) const {
    for (; object != nullptr; object = object->GetParent()) {
        if (object == this) {
            return true;
        }
    }
    return false;
}

}  // namespace rest
}  // namespace corvanite
