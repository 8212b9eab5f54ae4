/*
 * Supplies fake simulator pieces for the REST service's unit tests. The first is a field whose
 * bytes a test sets directly, with switches that make Store or Restore throw. The second is an
 * Int32 simple field that reads and writes those same bytes. The third is a scheduler that queues
 * immediate events instead of running them, so a test calls runEvents on its own thread to execute
 * them, can check held() for the queue length, and can set refuse to make AddImmediateEvent throw.
 * The scheduler's mutex guards only the queue, and current_ is atomic so GetCurrentEventId needs
 * no lock.
 */
#pragma once
// Stand-ins of the simulator side for the REST service's unit tests.
#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Smp/IField.h"
#include "Smp/ISimpleField.h"
#include "Smp/Services/IScheduler.h"
#include "tarnkit/Object.h"
#include "tarnkit/Service.h"

namespace resttest {

// A field with no type; the operations a test names throw.
class FakeField : public tarnkit::Object, public virtual Smp::IField {
  public:
    explicit FakeField(Smp::String8 name) : tarnkit::Object(name, "", nullptr, false) {}
    // The attempt is counted before the failure check, so restores also counts refused calls. The
    // reader is asked for exactly bytes.size() bytes, so the size a test gives bytes decides how
    // much a restore reads.
    void Restore(Smp::IStorageReader* reader) override {
        ++restores;
        failIf(failRestore);
        reader->Restore(bytes.data(), bytes.size());
    }
    // Throws before the writer is called when failStore is set, so a refused store writes nothing.
    void Store(Smp::IStorageWriter* writer) override {
        failIf(failStore);
        writer->Store(bytes.data(), bytes.size());
    }
    Smp::ViewKind GetView() const override { return Smp::ViewKind::VK_All; }
    Smp::Bool IsState() const override { return true; }
    Smp::Bool IsInput() const override { return false; }
    Smp::Bool IsOutput() const override { return false; }
    const Smp::Publication::IType* GetType() const override { return nullptr; }

    std::vector<unsigned char> bytes;  // what Store writes and Restore fills
    int restores = 0;
    bool failStore = false;
    bool failRestore = false;

  protected:
    static void failIf(bool fail) {
        if (fail) {
            throw std::runtime_error("field operation refused");
        }
    }
};

// A simple Int32 field whose bytes are its value.
class FakeSimpleField : public FakeField, public virtual Smp::ISimpleField {
  public:
    // GetValue copies four bytes out of bytes, so bytes must keep at least the size that set gives
    // it.
    FakeSimpleField(Smp::String8 name, Smp::Int32 value) : FakeField(name) { set(value); }
    Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override {
        return Smp::PrimitiveTypeKind::PTK_Int32;
    }
    Smp::AnySimple GetValue() const override {
        Smp::Int32 value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        return Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, value);
    }
    void SetValue(const Smp::AnySimple& value) override { set(value.value.int32Value); }
    void set(Smp::Int32 value) {
        bytes.resize(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
    }
};

// A scheduler that keeps immediate events until a test runs them.
class FakeScheduler : public tarnkit::Service, public virtual Smp::Services::IScheduler {
  public:
    FakeScheduler() : tarnkit::Service("Scheduler", "", nullptr) {}

    // Ids start at 1 and rise by one for each accepted event. A refused call throws before an id
    // is taken, so refusals leave no gap: accepted, refused, accepted gives ids 1 and 2.
    Smp::Services::EventId AddImmediateEvent(const Smp::IEntryPoint* entryPoint) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (refuse) {
            throw std::runtime_error("scheduler refused");
        }
        events_.emplace_back(nextId_, entryPoint);
        return nextId_++;
    }
    Smp::Services::EventId AddSimulationTimeEvent(const Smp::IEntryPoint*, Smp::Duration,
                                                  Smp::Duration, Smp::Int64) override {
        throw std::logic_error("not used");
    }
    // Searches only the events still held. An event already taken by runEvents is not found, and
    // the call throws invalid_argument.
    void RemoveEvent(Smp::Services::EventId id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto event = events_.begin(); event != events_.end(); ++event) {
            if (event->first == id) {
                events_.erase(event);
                return;
            }
        }
        throw std::invalid_argument("no such event");
    }
    Smp::Services::EventId GetCurrentEventId() const override { return current_; }
    Smp::Duration GetNextScheduledEventTime() const override { return 0; }

    // Runs the events held now, in order, on the calling thread.
    void runEvents() {
        // Swapping under the lock empties the queue in one step, so events added while these run,
        // even by the entry points themselves, wait for the next runEvents. Execute runs without
        // the lock, so an entry point can call back into the scheduler.
        std::vector<std::pair<Smp::Services::EventId, const Smp::IEntryPoint*>> taken;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            taken.swap(events_);
        }
        for (const auto& event : taken) {
            // While an event executes, GetCurrentEventId gives its id, for example 1 for the first
            // event added; between events it gives -1.
            current_ = event.first;
            event.second->Execute();
            current_ = -1;
        }
    }
    std::size_t held() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_.size();
    }

    bool refuse = false;

  private:
    std::mutex mutex_;
    std::vector<std::pair<Smp::Services::EventId, const Smp::IEntryPoint*>> events_;
    Smp::Services::EventId nextId_ = 1;
    // Atomic because GetCurrentEventId is const and takes no lock, so another thread may read it
    // while runEvents writes it.
    std::atomic<Smp::Services::EventId> current_{-1};
};

}  // namespace resttest
