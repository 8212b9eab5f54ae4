#include "RestService.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "FieldHandler.h"
#include "Smp/Services/IEventManager.h"
#include "Smp/Services/ILogger.h"
#include "UpdateDispatcher.h"
#include "corvanite/kern/Schedule.h"
#include "tarnkit/EntryPoint.h"
#include "tarnkit/Exception.h"
#include "tarnkit/StringType.h"
#include "tarnkit/smpext/IObservableScheduler.h"

namespace corvanite {
namespace rest {

namespace {

using ServiceEntryPoint = tarnkit::TEntryPoint<RestService*, void (RestService::*)()>;

constexpr int StatusUnprocessable = 422;
constexpr int StatusInternalError = 500;
constexpr int StatusTimeout = 504;

// Reply texts.
constexpr const char* InvalidFieldBody = "Invalid json found in the body request.";
constexpr const char* InvalidJson = "Invalid json.";
constexpr const char* InvalidEntryPoint = "Invalid entrypoint.";
constexpr const char* SchedulingFailed = "Scheduling failed.";
constexpr const char* NotAField = "POST request does not lead to a field.";

// The access-control headers of every reply, in the order sent.
const std::pair<const char*, const char*> AccessHeaders[] = {
    {"Access-Control-Origin", "*"},
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Methods", "GET, POST"},
    {"Access-Control-Allow-Headers", "Content-Type"},
};

// Unit keys of the durations in a schedule-queue body, with their factors to nanoseconds.
struct DurationUnit {
    const char* suffix;
    Smp::Int64 nanoseconds;
};
const DurationUnit DurationUnits[] = {
    {"_s", 1000000000}, {"_ms", 1000000}, {"_us", 1000}, {"_ns", 1}};

// A text reply: the status with the message as plain text.
void sendText(HttpResp* response, int status, const std::string& message) {
    response->String(message);
    response->set_status(status);
}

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

// The member of that key, or null (also when the value is no object).
const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    const auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// A JSON number truncated toward zero to a signed 64-bit integer; throws std::invalid_argument
// when it is no number or does not fit.
Smp::Int64 truncatedInt64(const rapidjson::Value& value) {
    if (!value.IsNumber()) {
        throw std::invalid_argument("not a number");
    }
    if (value.IsInt64()) {
        return value.GetInt64();
    }
    const double number = std::trunc(value.GetDouble());
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
        throw std::invalid_argument("number out of range");
    }
    return static_cast<Smp::Int64>(number);
}

// A duration of the body: the first unit key present decides, truncated, then scaled.
Smp::Int64 durationOf(const rapidjson::Value& body, const std::string& name) {
    for (const DurationUnit& unit : DurationUnits) {
        if (const rapidjson::Value* value = member(body, (name + unit.suffix).c_str())) {
            const Smp::Int64 count = truncatedInt64(*value);
            Smp::Int64 scaled = 0;
            if (__builtin_mul_overflow(count, unit.nanoseconds, &scaled)) {
                throw std::invalid_argument("duration out of range");
            }
            return scaled;
        }
    }
    return 0;
}

// The id of a state command: the number truncated toward zero; -1 (no command) for a number
// outside the 32-bit range. Throws std::invalid_argument when there is no numeric id.
int commandId(const rapidjson::Value& body) {
    const rapidjson::Value* id = member(body, "id");
    if (id == nullptr || !id->IsNumber()) {
        throw std::invalid_argument("no numeric id");
    }
    const double number = std::trunc(id->GetDouble());
    if (!(number >= std::numeric_limits<Smp::Int32>::min() &&
          number <= std::numeric_limits<Smp::Int32>::max())) {
        return -1;
    }
    return static_cast<int>(number);
}

// The text of the body's "filename"; throws std::invalid_argument when missing or no text.
std::string fileNameOf(const rapidjson::Value& body) {
    const rapidjson::Value* fileName = member(body, "filename");
    if (fileName == nullptr || !fileName->IsString()) {
        throw std::invalid_argument("no text filename");
    }
    return std::string(fileName->GetString(), fileName->GetStringLength());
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
      documents(simulator) {
    if (simulator == nullptr) {
        throw tarnkit::ExInvalidParent(this, parent, nullptr);
    }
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

    if (auto* observable = observableScheduler(simulator)) {
        observable->AddObserver(this);
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        executing = isExecuting(simulator);
    }
    AddEntryPoint(new ServiceEntryPoint("onsimexecuting", "Internal use only", this, this,
                                        &RestService::onSimExecuting));
    AddEntryPoint(new ServiceEntryPoint("onsimleavingexec", "Internal use only", this, this,
                                        &RestService::onSimLeavingExec));
}

RestService::~RestService() {
    server.stop();           // no handler runs after this
    if (updateDispatcher) {  // connected
        updateDispatcher->cancel();
        unsubscribe();
    }
    if (auto* observable = observableScheduler(simulator)) {
        observable->RemoveObserver(this);
    }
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
    updateDispatcher = std::make_unique<UpdateDispatcher>(
        "update", "Update the value of the handled fields.", this, scheduler);
    simulator->GetEventManager()->Subscribe(Smp::Services::IEventManager::SMP_EnterExecutingId,
                                            GetEntryPoint("onsimexecuting"));
    simulator->GetEventManager()->Subscribe(Smp::Services::IEventManager::SMP_LeaveExecutingId,
                                            GetEntryPoint("onsimleavingexec"));
    startServer();
}

// The simulation does not depend on the server: a server that cannot start is reported
// through the simulator's logger, and the Connect phase goes on.
void RestService::startServer() {
    try {
        server.start(family, host, port);
    } catch (const std::exception& error) {
        const std::string message = "Can't start the HTTP server on " + host + ":" +
                                    std::to_string(port) + ": " + error.what();
        if (Smp::Services::ILogger* logger = simulator->GetLogger()) {
            logger->Log(this, message.c_str(), Smp::Services::ILogger::LMK_Error);
        }
        return;
    }
    // With port 0 the server picked a free port; the field tells which.
    port = server.port();
}

void RestService::onSimExecuting() {
    std::lock_guard<std::mutex> lock(stateMutex);
    executing = true;
}

void RestService::onSimLeavingExec() {
    std::lock_guard<std::mutex> lock(stateMutex);
    executing = false;
}

// ---- replies ----

void RestService::setupResponse(HttpResp* response) {
    for (const auto& header : AccessHeaders) {
        response->add_header(header.first, header.second);
    }
}

void RestService::guarded(HttpResp* response, const std::function<void()>& handler) {
    // The error reply replaces whatever the handler had set.
    const auto fail = [response](int status, const char* message) {
        *response = HttpResp();
        setupResponse(response);
        sendText(response, status, message);
    };
    try {
        handler();
    } catch (const FieldHandler::Timeout& error) {
        fail(StatusTimeout, error.what());
    } catch (const FieldHandler::BadImage& error) {
        fail(StatusUnprocessable, error.what());
    } catch (const std::exception& error) {
        fail(StatusInternalError, error.what());
    } catch (...) {
        fail(StatusInternalError, "The request failed.");
    }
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

std::shared_ptr<RestService::FieldHandler> RestService::makeFieldHandler(Smp::IField* field) {
    return std::make_shared<FieldHandler>(field, updateDispatcher.get(), &executing, &stateMutex,
                                          "FieldHandler", "", this);
}

// ---- handlers ----

void RestService::getSimulator(const HttpReq* request, HttpResp* response) {
    setupResponse(response);
    documents.sendSimulator(response, isRecursive(request));
}

void RestService::getState(const HttpReq*, HttpResp* response) const {
    setupResponse(response);
    documents.sendState(response);
}

void RestService::defaultGetHandler(const HttpReq* request, HttpResp* response) {
    setupResponse(response);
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
        documents.sendField(response, field);
    } else if (last == "fields") {
        documents.sendFields(response, component);
    } else if (last == "entrypoints") {
        documents.sendEntryPoints(response, component);
    } else {
        documents.sendComponent(response, component, isRecursive(request));
    }
}

void RestService::defaultPostHandler(const HttpReq* request, HttpResp* response) {
    setupResponse(response);
    std::string componentPath = "/" + request->match_path();
    const std::string fieldName = extractLastElemPath(componentPath);
    if (extractLastElemPath(componentPath) != "fields") {
        sendNotFound(response, NotAField);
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
    rapidjson::Document body;
    const rapidjson::Value* value =
        JsonDocument::parse(request->body(), body) ? member(body, "value") : nullptr;
    if (value == nullptr || !value->IsString()) {
        sendText(response, StatusUnprocessable, InvalidFieldBody);
        return;
    }
    makeFieldHandler(field)->setBinValue(std::string(value->GetString(), value->GetStringLength()));
}

void RestService::postState(const HttpReq* request, HttpResp* response) {
    setupResponse(response);
    try {
        rapidjson::Document body;
        if (!JsonDocument::parse(request->body(), body)) {
            throw std::invalid_argument("no JSON body");
        }
        runStateCommand(commandId(body), body);
    } catch (...) {
        // Every failure of a state command, the simulator's refusal included, has this reply.
        sendText(response, StatusUnprocessable, InvalidJson);
    }
}

void RestService::runStateCommand(int id, const rapidjson::Value& body) {
    std::lock_guard<std::mutex> lock(commandMutex);
    switch (id) {
        case 0:
            simulator->Publish();
            simulator->Configure();
            break;
        case 1:
            simulator->Connect();
            break;
        case 2:
            simulator->Initialise();
            break;
        case 3:
            simulator->Hold(true);
            break;
        case 4:
            simulator->Run();
            break;
        case 5:
            simulator->Store(fileNameOf(body).c_str());
            break;
        case 6:
            simulator->Restore(fileNameOf(body).c_str());
            break;
        case 8:
            simulator->Exit();
            break;
        case 9:
            simulator->Abort();
            break;
        default:  // 7 and any other id: no operation
            break;
    }
}

// ---- schedule queue ----

bool RestService::_compareSchedule::operator()(const tarnkit::smpext::ISchedule* a,
                                               const tarnkit::smpext::ISchedule* b) const {
    const auto* first = dynamic_cast<const corvanite::kern::Schedule*>(a);
    const auto* second = dynamic_cast<const corvanite::kern::Schedule*>(b);
    // Records of another scheduler count as not waiting, with priority 0.
    const bool firstWaits = first != nullptr && first->sortFlag;
    const bool secondWaits = second != nullptr && second->sortFlag;
    if (firstWaits != secondWaits) {
        return !firstWaits;
    }
    if (a->GetTime() != b->GetTime()) {
        return a->GetTime() < b->GetTime();
    }
    const std::uint64_t firstKey = first != nullptr ? first->sortKey : 0;
    const std::uint64_t secondKey = second != nullptr ? second->sortKey : 0;
    if (firstKey != secondKey) {
        return firstKey > secondKey;
    }
    return a->GetId() < b->GetId();
}

void RestService::notifyScheduled(const tarnkit::smpext::ISchedule* schedule) {
    std::lock_guard<std::mutex> lock(scheduleMutex);
    scheduleQueue.insert(schedule);  // after the equivalent records
}

void RestService::notifyCompleted(Smp::Services::EventId id) {
    removeSchedule(id);
}

void RestService::notifyCanceled(Smp::Services::EventId id) {
    removeSchedule(id);
}

bool RestService::removeSchedule(Smp::Services::EventId id) {
    std::lock_guard<std::mutex> lock(scheduleMutex);
    for (auto record = scheduleQueue.begin(); record != scheduleQueue.end(); ++record) {
        if ((*record)->GetId() == id) {
            scheduleQueue.erase(record);
            return true;
        }
    }
    return false;
}

void RestService::getScheduleQueue(const HttpReq*, HttpResp* response) {
    setupResponse(response);
    documents.sendScheduleQueue(response, [this](const DocumentWriter::ScheduleVisitor& visit) {
        std::lock_guard<std::mutex> lock(scheduleMutex);
        for (const tarnkit::smpext::ISchedule* record : scheduleQueue) {
            visit(record);
        }
    });
}

void RestService::postScheduleQueue(const HttpReq* request, HttpResp* response) {
    setupResponse(response);
    rapidjson::Document body;
    if (!JsonDocument::parse(request->body(), body)) {
        sendText(response, StatusUnprocessable, InvalidJson);
        return;
    }
    const rapidjson::Value* path = member(body, "entrypoint");
    const Smp::IEntryPoint* entryPoint = nullptr;
    try {
        if (path != nullptr && path->IsString()) {
            entryPoint =
                dynamic_cast<const Smp::IEntryPoint*>(resolver->ResolveAbsolute(path->GetString()));
        }
    } catch (...) {
        entryPoint = nullptr;
    }
    if (entryPoint == nullptr) {
        sendText(response, StatusUnprocessable, InvalidEntryPoint);
        return;
    }
    const rapidjson::Value* immediate = member(body, "immediate");
    Smp::Int64 offset = 0;
    Smp::Int64 cycleTime = 0;
    Smp::Int64 repeat = -1;
    const bool isImmediate = immediate != nullptr && immediate->IsTrue();
    if (!isImmediate) {
        try {
            cycleTime = durationOf(body, "cycleTime");
            offset = durationOf(body, "offset");
            if (const rapidjson::Value* count = member(body, "repeat")) {
                repeat = truncatedInt64(*count);
            }
        } catch (const std::invalid_argument&) {
            sendText(response, StatusUnprocessable, InvalidJson);
            return;
        }
    }
    try {
        // No lock of ours is held: the scheduler may report to the observer from within.
        if (isImmediate) {
            scheduler->AddImmediateEvent(entryPoint);
        } else {
            scheduler->AddSimulationTimeEvent(entryPoint, offset, cycleTime, repeat);
        }
    } catch (const std::exception&) {
        sendText(response, StatusUnprocessable, SchedulingFailed);
    }
}

}  // namespace rest
}  // namespace corvanite
