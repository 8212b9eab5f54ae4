#pragma once
#include <string>
#include <vector>

#include "EntryReader.h"
#include "Smp/ISimulator.h"
#include "Smp/Services/IEventManager.h"
#include "Smp/Services/ILogger.h"
#include "Smp/Services/IResolver.h"
#include "Smp/Services/IScheduler.h"

namespace corvanite {
namespace lua {

// The simulation builder's Connect phase over the simulation table: field connections and
// component links from `connections`, then scheduled entry points from `schedule`. Lines go to
// the simulator's logger, those of scheduled entries and their events to `phaseLogger` (the
// logger kept from the builder's Configure phase).
class BuilderWiring {
  public:
    // `sender` is who logs.
    BuilderWiring(Smp::ISimulator* simulator, const Smp::IObject* sender,
                  Smp::Services::ILogger* phaseLogger);

    // Makes every connection of the simulation table's `connections`, then schedules every
    // entry of its `schedule`.
    void wire(EntryValue& table) const;
    // Connects the objects at paths a and b (null leads nowhere): a field connection (a is the
    // output side unless reversed), else a component link from a to b; else a line says what
    // was not found.
    void connect(Smp::String8 a, Smp::String8 b, bool reversed) const;

  private:
    // The services that scheduling uses, taken once before the first entry.
    struct Services {
        Smp::Services::IScheduler* scheduler;
        Smp::Services::IResolver* resolver;
        Smp::Services::IEventManager* eventManager;
    };

    void connectAll(EntryValue& connections) const;
    // Schedules every entry; a failure takes back what this run scheduled, so that a retry
    // schedules each entry once.
    void scheduleAll(EntryValue& schedule) const;
    void scheduleEntry(const Services& services, EntryValue& key, EntryValue& entry,
                       std::vector<Smp::Services::EventId>& scheduled) const;
    void log(Smp::Services::ILogger* logger, const std::string& line,
             Smp::Services::LogMessageKind kind) const;

    Smp::ISimulator* simulator_;
    const Smp::IObject* sender_;
    Smp::Services::ILogger* phaseLogger_;
};

}  // namespace lua
}  // namespace corvanite
