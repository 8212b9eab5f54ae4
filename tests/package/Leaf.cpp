/*
 * A model whose entry point "tick" increments the Int32 field "value", starting from 0. publish
 * exposes it by address, so each tick is visible to readers at once.
 */
#include "Leaf.h"

#include "Smp/IPublication.h"
#include "tarnkit/EntryPoint.h"

namespace testpkg {

Leaf::Leaf(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Model(name, description, parent) {
    AddEntryPoint(new tarnkit::TEntryPoint<Leaf*, void (Leaf::*)()>("tick", "Increments value",
                                                                    this, this, &Leaf::tick));
}

Leaf::~Leaf() = default;

void Leaf::publish(Smp::IPublication* receiver) {
    receiver->PublishField("value", "Ticks so far", &value_);
}

void Leaf::tick() {
    ++value_;
}

}  // namespace testpkg
