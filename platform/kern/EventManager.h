#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "Smp/Services/IEventManager.h"
#include "Smp/Services/ILogger.h"
#include "tarnkit/Service.h"

namespace corvanite {
namespace kern {

// Subscriptions of entry points to events. Emit runs the subscribers on the calling thread,
// in subscription order (a failing one is logged), then tells the emission listener.
class EventManager : public tarnkit::Service, public virtual Smp::Services::IEventManager {
  public:
    using Listener = std::function<void(Smp::Services::EventId)>;

    EventManager(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                 Smp::Services::ILogger& logger);

    Smp::Services::EventId QueryEventId(Smp::String8 eventName) override;
    // Throws std::invalid_argument for a null entry point or a negative event.
    void Subscribe(Smp::Services::EventId event, const Smp::IEntryPoint* entryPoint) override;
    void Unsubscribe(Smp::Services::EventId event, const Smp::IEntryPoint* entryPoint) override;
    void Emit(Smp::Services::EventId event, Smp::Bool synchronous) override;

    // Set once, before the simulator runs.
    void setListener(Listener listener);

  private:
    Smp::Services::ILogger& logger_;
    Listener listener_;
    std::mutex mutex_;
    std::map<Smp::Services::EventId, std::vector<const Smp::IEntryPoint*>> subscribers_;
};

}  // namespace kern
}  // namespace corvanite
