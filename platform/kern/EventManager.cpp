/*
 * Keeps a map from event id to subscribed entry points, guarded by mutex_, and resolves the
 * standard SMP state event names to their ids. Emit copies an event's subscriber list under the
 * lock and runs the entries without holding it. Because of this, a subscriber may subscribe,
 * unsubscribe or emit while it runs, and such a change takes effect from the next emission. After
 * the subscribers, Emit tells the listener that setListener installed.
 */
#include "EventManager.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "EntryPointRunner.h"

namespace corvanite {
namespace kern {

namespace {

struct StandardEvent {
    const char* name;
    Smp::Services::EventId id;
};

using Events = Smp::Services::IEventManager;

// The only names QueryEventId knows, searched linearly.
const StandardEvent _standardEvents[] = {
    {"SMP_LeaveConnecting", Events::SMP_LeaveConnectingId},
    {"SMP_EnterInitialising", Events::SMP_EnterInitialisingId},
    {"SMP_LeaveInitialising", Events::SMP_LeaveInitialisingId},
    {"SMP_EnterStandby", Events::SMP_EnterStandbyId},
    {"SMP_LeaveStandby", Events::SMP_LeaveStandbyId},
    {"SMP_EnterExecuting", Events::SMP_EnterExecutingId},
    {"SMP_LeaveExecuting", Events::SMP_LeaveExecutingId},
    {"SMP_EnterStoring", Events::SMP_EnterStoringId},
    {"SMP_LeaveStoring", Events::SMP_LeaveStoringId},
    {"SMP_EnterRestoring", Events::SMP_EnterRestoringId},
    {"SMP_LeaveRestoring", Events::SMP_LeaveRestoringId},
    {"SMP_EnterExiting", Events::SMP_EnterExitingId},
    {"SMP_EnterAborting", Events::SMP_EnterAbortingId},
};

}  // namespace

EventManager::EventManager(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                           Smp::Services::ILogger& logger)
    : Service(name, description, parent), logger_(logger) {}

Smp::Services::EventId EventManager::QueryEventId(Smp::String8 eventName) {
    for (const StandardEvent& event : _standardEvents) {
        if (eventName != nullptr && std::strcmp(event.name, eventName) == 0) {
            return event.id;
        }
    }
    // Unknown and null names give -1, which Subscribe rejects as a negative id.
    return -1;
}

void EventManager::Subscribe(Smp::Services::EventId event, const Smp::IEntryPoint* entryPoint) {
    if (entryPoint == nullptr || event < 0) {
        throw std::invalid_argument("cannot subscribe " +
                                    std::string(entryPoint ? "an entry point" : "null") +
                                    " to event " + std::to_string(event));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Duplicates are kept: subscribing twice runs the entry point twice per emission, and one
    // Unsubscribe removes only the first copy.
    subscribers_[event].push_back(entryPoint);
}

void EventManager::Unsubscribe(Smp::Services::EventId event, const Smp::IEntryPoint* entryPoint) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = subscribers_.find(event);
    // Unsubscribing an unknown event or entry point is ignored.
    if (found == subscribers_.end()) {
        return;
    }
    auto& entryPoints = found->second;
    auto position = std::find(entryPoints.begin(), entryPoints.end(), entryPoint);
    if (position != entryPoints.end()) {
        entryPoints.erase(position);
    }
}

void EventManager::Emit(Smp::Services::EventId event, Smp::Bool) {
    std::vector<const Smp::IEntryPoint*> entryPoints;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = subscribers_.find(event);
        if (found != subscribers_.end()) {
            // Copied so mutex_ is free while entry points run. An entry point that subscribes or
            // emits would otherwise deadlock on this non-recursive mutex.
            entryPoints = found->second;
        }
    }
    for (const Smp::IEntryPoint* entryPoint : entryPoints) {
        executeLogged(entryPoint, &logger_);
    }
    // Called after every emission, even when the event has no subscribers.
    if (listener_) {
        listener_(event);
    }
}

void EventManager::setListener(Listener emitted) {
    // Not guarded by mutex_, which is why it must be set before any Emit.
    listener_ = std::move(emitted);
}

}  // namespace kern
}  // namespace corvanite
