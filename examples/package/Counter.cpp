/*
 * Defines a model whose entry point "add", bound to this object, adds step to count and counts its
 * calls in ticks. The three members are published to the simulator by pointer.
 */
#include "Counter.h"

#include "Smp/IPublication.h"
#include "tarnkit/EntryPoint.h"

namespace example {

Counter::Counter(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Model(name, description, parent) {
    AddEntryPoint(new tarnkit::TEntryPoint<Counter*, void (Counter::*)()>(
        "add", "Adds step to count", this, this, &Counter::add));
}

void Counter::publish(Smp::IPublication* receiver) {
    receiver->PublishField("count", "The sum so far", &count_);
    receiver->PublishField("step", "Added by each count", &step_);
    receiver->PublishField("ticks", "How often count ran", &ticks_);
}

void Counter::add() {
    count_ += step_;
    ++ticks_;
}

}  // namespace example
