#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

#include "Smp/Services/IScheduler.h"
#include "tarnkit/smpext/ISchedule.h"

namespace corvanite {
namespace rest {

// The service's ordered view of the events that the scheduler holds, kept from the
// scheduler's reports. It holds the scheduler's own records and never deletes them; the
// scheduler keeps a record valid until its completion or cancellation has been reported.
class ScheduleQueue {
  public:
    // Records waiting for a start event last, then by time, then by priority (larger first),
    // then by identifier.
    struct Order {
        bool operator()(const tarnkit::smpext::ISchedule* a,
                        const tarnkit::smpext::ISchedule* b) const;
    };
    using Visitor = std::function<void(const tarnkit::smpext::ISchedule*)>;

    // Adds the record after the records equivalent to it.
    void insert(const tarnkit::smpext::ISchedule* schedule);
    // Removes the first record of that identifier; false when there is none.
    bool remove(Smp::Services::EventId id);
    // Calls `visit` for each record in order, while no record can be removed.
    void forEach(const Visitor& visit) const;

  private:
    mutable std::mutex mutex_;  // guards records_
    std::multiset<const tarnkit::smpext::ISchedule*, Order> records_;
};

}  // namespace rest
}  // namespace corvanite
