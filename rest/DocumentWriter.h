#pragma once
#include <functional>
#include <string>

#include "Smp/IComponent.h"
#include "Smp/IField.h"
#include "Smp/ISimulator.h"
#include "http/HttpResp.h"
#include "tarnkit/smpext/ISchedule.h"

namespace corvanite {
namespace rest {

class JsonWriter;

// Writes the REST service's JSON documents of one simulator straight into the body of a
// reply, as JSON, each with "timestamp" (the time keeper's times, read last) as its last
// member. Members come in a fixed order, a key may repeat (a container named like a fixed
// member follows it), numbers are integral doubles, texts are valid UTF-8. A null element of a
// collection (as one read past a removal gives) is left out.
//
// Field values are read from the fields themselves, so every send must be called within one
// outside access of the simulator (corvanite::kern::IOutsideAccess: on the scheduler's thread
// between events, or under the simulator's access lock), which keeps the whole document
// consistent; the writer never posts or waits itself. An exception of a field's operation
// passes to the caller with the response left untouched.
class DocumentWriter {
  public:
    using ScheduleVisitor = std::function<void(const tarnkit::smpext::ISchedule*)>;
    // Calls the visitor for each record of the schedule queue, in the queue's order, while the
    // records stay valid.
    using ScheduleWalk = std::function<void(const ScheduleVisitor&)>;

    explicit DocumentWriter(const Smp::ISimulator* simulator);

    // The simulator: its name, description, state and containers (names, or recursive).
    void sendSimulator(HttpResp* response, bool recursive) const;
    // The simulator's state kind.
    void sendState(HttpResp* response) const;
    // One component, in the names or in the recursive form.
    void sendComponent(HttpResp* response, const Smp::IComponent* component, bool recursive) const;
    // {"fields": the field documents of the component}.
    void sendFields(HttpResp* response, const Smp::IComponent* component) const;
    // {"entrypoints": the entry point documents of the component}.
    void sendEntryPoints(HttpResp* response, const Smp::IComponent* component) const;
    // The field document, with its current value.
    void sendField(HttpResp* response, Smp::IField* field) const;
    // {"queue": the schedule documents} ("queue" only when there is a record); the timestamp
    // is read after the walk has returned.
    void sendScheduleQueue(HttpResp* response, const ScheduleWalk& walk) const;

  private:
    // Writes the members of a document with `members`, then the timestamp, as the body.
    void send(HttpResp* response, const std::function<void(JsonWriter&)>& members) const;
    void writeTimestamp(JsonWriter& out) const;

    const Smp::ISimulator* simulator_;
};

}  // namespace rest
}  // namespace corvanite
