/*
 * Reads the connections and schedule parts of the simulation table in the Connect phase. `wire`
 * visits connections and, inside that visit, the schedule. `connectAll` turns each pair into one
 * or more calls to `connect`, which resolves both paths and tries a field connection, then a
 * component link, and otherwise logs which side was missing. `scheduleAll` resolves each schedule
 * entry to an entry point, derives its cycle time, offset and repetition count from its keys, and
 * adds a simulation-time event. It also binds start and stop events when the scheduler supports
 * them. Every added event id is collected, so a throw part-way removes them all again.
 */
#include "BuilderWiring.h"

#include <array>

#include "Smp/IEntryPoint.h"
#include "Smp/IOutputField.h"
#include "Smp/Services/ILinkRegistry.h"
#include "binding/LuaValues.h"
#include "tarnkit/smpext/ISchedulerOnEvent.h"

namespace corvanite {
namespace lua {

namespace {

using Smp::Services::ILogger;
using tarnkit::smpext::ISchedulerOnEvent;

// Duration keys of a schedule entry in the order they are tried, with their scale to ns.
struct DurationKey {
    const char* key;
    double nanoseconds;
};
// The order is the priority order: durationOf returns the first non-zero result, so with both
// cycleTime_s and cycleTime_ms set, seconds wins. For example, cycleTime_ms = 20 gives 20 × 1e6 =
// 20000000 ns.
const std::array<DurationKey, 4> _cycleTimeKeys = {
    {{"cycleTime_s", 1e9}, {"cycleTime_ms", 1e6}, {"cycleTime_us", 1e3}, {"cycleTime_ns", 1.0}}};
const std::array<DurationKey, 4> _offsetKeys = {
    {{"offset_s", 1e9}, {"offset_ms", 1e6}, {"offset_us", 1e3}, {"offset_ns", 1.0}}};

// The start and stop event keys of a schedule entry and the scheduler operation of each.
struct EventKey {
    const char* key;
    void (ISchedulerOnEvent::*bind)(Smp::Services::EventId, Smp::Services::EventId);
};
// Member pointers let one loop in scheduleEntry bind both the start and the stop event.
const std::array<EventKey, 2> _eventKeys = {{{"startOnEvent", &ISchedulerOnEvent::SetStartOnEvent},
                                             {"stopOnEvent", &ISchedulerOnEvent::SetStopOnEvent}}};

// The entry's value under `key` when it is a string, else "".
std::string nameUnder(EntryValue& entry, const char* key) {
    std::string name;
    // A missing key or a non-string value leaves the name empty, which callers treat as absent.
    entry.withField(key, [&name](EntryValue& value) { name = value.nameIfString(); });
    return name;
}

// The first non-zero count of nanoseconds among the keys, scaled in double precision and then
// truncated; 0 when none gives one.
Smp::Duration durationOf(EntryValue& entry, const std::array<DurationKey, 4>& keys) {
    // A key whose value is missing, not a number, or truncates to zero leaves count at 0, and the
    // next key is tried. For example, {cycleTime_s = 0, cycleTime_ms = 5} gives 5000000, and
    // cycleTime_us = 0.0004 gives 0.4, which truncates to 0, so the ns key is tried next.
    Smp::Duration count = 0;
    for (const DurationKey& key : keys) {
        entry.withField(key.key, [&](EntryValue& value) {
            if (const std::optional<double> number = value.number()) {
                count = LuaValues::truncateToInt64(*number * key.nanoseconds);
            }
        });
        if (count != 0) {
            return count;
        }
    }
    return 0;
}

// `repetitions` when it is an integer, else -1 (without end).
Smp::Int64 repetitionsOf(EntryValue& entry) {
    // Only a true integer counts. A missing key, a string, or a float such as 3.0 gives -1.
    Smp::Int64 repeat = -1;
    entry.withField("repetitions",
                    [&repeat](EntryValue& value) { repeat = value.integer().value_or(-1); });
    return repeat;
}

}  // namespace

BuilderWiring::BuilderWiring(Smp::ISimulator* simulator, const Smp::IObject* sender,
                             Smp::Services::ILogger* phaseLogger)
    : simulator_(simulator), sender_(sender), phaseLogger_(phaseLogger) {}

// The schedule is read while the connections are still held, so that its entries stand where
// the table checks of a schedule entry report them, after both.
void BuilderWiring::wire(EntryValue& table) const {
    // The schedule is visited inside the connections visit, so it is read only after every
    // connection has been attempted.
    table.withField("connections", [&](EntryValue& connections) {
        connectAll(connections);
        table.withField("schedule", [this](EntryValue& schedule) { scheduleAll(schedule); });
    });
}

void BuilderWiring::connectAll(EntryValue& connections) const {
    connections.forEachPair([this](EntryValue& key, EntryValue& value) {
        // In the plain form, value is the output and key the input: {["/m/in"] = "/n/out"}
        // connects /n/out to /m/in. In the list form the key is the output for each item:
        // {["/n/out"] = {"/m/in", "/p/in"}} connects /n/out to both. A component link still runs
        // from the value or item to the key.
        const bool listForm = value.isTable();
        const std::string keyPath = key.name();
        if (listForm) {
            value.forEachPair([&](EntryValue&, EntryValue& item) {
                connect(item.name().c_str(), keyPath.c_str(), true);
            });
        } else {
            connect(value.name().c_str(), keyPath.c_str(), false);
        }
    });
}

void BuilderWiring::connect(Smp::String8 a, Smp::String8 b, bool reversed) const {
    Smp::Services::IResolver* resolver = simulator_->GetResolver();
    ILogger* logger = simulator_->GetLogger();
    // A null path resolves to nothing instead of reaching the resolver.
    auto resolve = [resolver](Smp::String8 path) {
        return path != nullptr ? resolver->ResolveAbsolute(path) : nullptr;
    };
    const std::string first = a != nullptr ? a : "";
    const std::string second = b != nullptr ? b : "";

    // The field connection is tried first. Only the output side must be an IOutputField; the input
    // may be any field.
    auto* output = dynamic_cast<Smp::IOutputField*>(resolve(reversed ? b : a));
    auto* input = dynamic_cast<Smp::IField*>(resolve(reversed ? a : b));
    if (output != nullptr && input != nullptr) {
        log(logger, "Connecting field " + first + " to " + second, ILogger::LMK_Debug);
        output->Connect(input);
        return;
    }
    // The fallback link always runs from a to b, whatever reversed says.
    auto* source = dynamic_cast<Smp::IComponent*>(resolve(a));
    auto* sink = dynamic_cast<Smp::IComponent*>(resolve(b));
    if (source != nullptr && sink != nullptr) {
        log(logger, "Linking component " + first + " to " + second, ILogger::LMK_Debug);
        simulator_->GetLinkRegistry()->AddLink(source, sink);
        return;
    }
    // The field of a path's side: the output field for the output path, the field for the input.
    Smp::IField* fieldOfA = reversed ? input : output;
    // The output pointer is cast to IField only so that both branches of the conditional have one
    // type.
    Smp::IField* fieldOfB = reversed ? static_cast<Smp::IField*>(output) : input;
    std::string line = "Can't connect fields or add components link";
    // A side is named as not found only when it resolved to neither a field of the right kind nor
    // a component. So a field paired with a component yields the bare line with no detail.
    if (fieldOfA == nullptr && source == nullptr) {
        line += ", from object " + first + " not found";
    }
    if (fieldOfB == nullptr && sink == nullptr) {
        line += ", to object " + second + " not found";
    }
    log(logger, line, ILogger::LMK_Error);
}

void BuilderWiring::scheduleAll(EntryValue& schedule) const {
    // The services are fetched once for the whole schedule, not per entry.
    const Services services{simulator_->GetScheduler(), simulator_->GetResolver(),
                            simulator_->GetEventManager()};
    std::vector<Smp::Services::EventId> scheduled;
    // On any exception, every event this run added is removed before the exception is rethrown.
    // Entries skipped for a missing entry point added nothing to remove.
    try {
        schedule.forEachPair([&](EntryValue& key, EntryValue& entry) {
            scheduleEntry(services, key, entry, scheduled);
        });
    } catch (...) {
        for (Smp::Services::EventId event : scheduled) {
            services.scheduler->RemoveEvent(event);
        }
        throw;
    }
}

void BuilderWiring::scheduleEntry(const Services& services, EntryValue& key, EntryValue& entry,
                                  std::vector<Smp::Services::EventId>& scheduled) const {
    // The table check runs first, so it is reported at the entry's own position before any key is
    // read.
    entry.checkEntry();
    std::string name = nameUnder(entry, "name");
    // Without a string "name", the schedule key is the entry point's path, as in ["/m/step"] =
    // {cycleTime_ms = 10}.
    if (name.empty()) {
        name = key.name();
    }
    auto* entryPoint =
        dynamic_cast<Smp::IEntryPoint*>(services.resolver->ResolveAbsolute(name.c_str()));
    // A missing entry point is logged to the simulator's logger and skips the entry without
    // throwing.
    if (entryPoint == nullptr) {
        log(simulator_->GetLogger(), "Can't schedule " + name + ": entry point not found",
            ILogger::LMK_Error);
        return;
    }
    const Smp::Duration cycleTime = durationOf(entry, _cycleTimeKeys);
    const Smp::Duration offset = durationOf(entry, _offsetKeys);
    const Smp::Int64 repeat = repetitionsOf(entry);
    // The scheduler takes the offset before the cycle time. The log line reports the offset as
    // simulationTime.
    const Smp::Services::EventId event =
        services.scheduler->AddSimulationTimeEvent(entryPoint, offset, cycleTime, repeat);
    scheduled.push_back(event);
    std::string line = "scheduled " + name + ": cycleTime=" + std::to_string(cycleTime) +
                       "ns, repeat=" + std::to_string(repeat) +
                       ", simulationTime=" + std::to_string(offset) + "ns";

    // startOnEvent and stopOnEvent take effect only when the scheduler implements
    // ISchedulerOnEvent. Otherwise they are not read.
    if (auto* onEvent = dynamic_cast<ISchedulerOnEvent*>(services.scheduler)) {
        for (const EventKey& eventKey : _eventKeys) {
            const std::string eventName = nameUnder(entry, eventKey.key);
            if (eventName.empty()) {
                continue;
            }
            const Smp::Services::EventId trigger =
                services.eventManager->QueryEventId(eventName.c_str());
            // A negative id means the event manager knows no such event. Only the binding is
            // skipped, and the entry stays scheduled.
            if (trigger < 0) {
                log(phaseLogger_, "Event " + eventName + " is not scheduled", ILogger::LMK_Warning);
                continue;
            }
            (onEvent->*eventKey.bind)(event, trigger);
            // Only events actually bound are added to the debug line.
            line += std::string(", ") + eventKey.key + "=" + eventName;
        }
    }
    log(phaseLogger_, line, ILogger::LMK_Debug);
}

void BuilderWiring::log(ILogger* logger, const std::string& line,
                        Smp::Services::LogMessageKind kind) const {
    // With no logger, the line is dropped.
    if (logger != nullptr) {
        logger->Log(sender_, line.c_str(), kind);
    }
}

}  // namespace lua
}  // namespace corvanite
