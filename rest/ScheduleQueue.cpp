/*
 * Keeps the scheduler's records in a multiset sorted by Order, with each call under one mutex. The
 * visitor of forEach runs while that mutex is held, so it must not call insert or remove on the
 * same queue.
 */
#include "ScheduleQueue.h"

#include "corvanite/kern/Schedule.h"

namespace corvanite {
namespace rest {

bool ScheduleQueue::Order::operator()(const tarnkit::smpext::ISchedule* a,
                                      const tarnkit::smpext::ISchedule* b) const {
    const auto* first = dynamic_cast<const corvanite::kern::Schedule*>(a);
    const auto* second = dynamic_cast<const corvanite::kern::Schedule*>(b);
    // Records of another scheduler count as not waiting, with priority 0.
    const bool firstWaits = first != nullptr && first->sortFlag;
    const bool secondWaits = second != nullptr && second->sortFlag;
    if (firstWaits != secondWaits) {
        // True when only b waits, so records that are not waiting come first.
        return !firstWaits;
    }
    if (a->GetTime() != b->GetTime()) {
        return a->GetTime() < b->GetTime();
    }
    const std::uint64_t firstKey = first != nullptr ? first->sortKey : 0;
    const std::uint64_t secondKey = second != nullptr ? second->sortKey : 0;
    if (firstKey != secondKey) {
        // Larger priority first: with keys 5 and 2 at the same time, 5 comes ahead.
        return firstKey > secondKey;
    }
    return a->GetId() < b->GetId();
}

void ScheduleQueue::insert(const tarnkit::smpext::ISchedule* schedule) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.insert(schedule);  // after the equivalent records
}

bool ScheduleQueue::remove(Smp::Services::EventId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A linear scan, since the set is sorted by Order and not by identifier.
    for (auto record = records_.begin(); record != records_.end(); ++record) {
        if ((*record)->GetId() == id) {
            records_.erase(record);
            return true;
        }
    }
    return false;
}

void ScheduleQueue::forEach(const Visitor& visit) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const tarnkit::smpext::ISchedule* record : records_) {
        visit(record);
    }
}

}  // namespace rest
}  // namespace corvanite
