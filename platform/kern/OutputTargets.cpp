/*
 * Keeps the list of fields that one output field copies its value to, guarded by one mutex.
 * connect checks the target's shape with sameShape and adds it once, and disconnect removes it.
 * push copies the list under the lock, then stores the source once into a ByteWriter and restores
 * those same bytes into each target outside the lock.
 */
#include "OutputTargets.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"

namespace corvanite {
namespace kern {

namespace {

// A simple field matches only a simple field of the same primitive kind. If either side is simple,
// the answer is settled here and the array test is never reached. Two fields that are neither
// simple nor simple arrays never match.
bool sameShape(const Smp::IField* source, const Smp::IField* target) {
    const auto* simpleSource = dynamic_cast<const Smp::ISimpleField*>(source);
    const auto* simpleTarget = dynamic_cast<const Smp::ISimpleField*>(target);
    if (simpleSource != nullptr || simpleTarget != nullptr) {
        return simpleSource != nullptr && simpleTarget != nullptr &&
               simpleSource->GetPrimitiveTypeKind() == simpleTarget->GetPrimitiveTypeKind();
    }
    const auto* arraySource = dynamic_cast<const Smp::ISimpleArrayField*>(source);
    const auto* arrayTarget = dynamic_cast<const Smp::ISimpleArrayField*>(target);
    return arraySource != nullptr && arrayTarget != nullptr &&
           arraySource->GetSize() == arrayTarget->GetSize() &&
           arraySource->GetType()->GetPrimitiveTypeKind() ==
               arrayTarget->GetType()->GetPrimitiveTypeKind();
}

}  // namespace

void OutputTargets::connect(Smp::IField* source, Smp::IField* target) {
    if (target == nullptr) {
        throw std::invalid_argument(std::string("cannot connect field '") + source->GetName() +
                                    "' to a null field");
    }
    // A field connected to itself is refused together with fields whose shapes differ.
    if (target == source || !sameShape(source, target)) {
        throw std::invalid_argument(std::string("cannot connect field '") + source->GetName() +
                                    "' to field '" + target->GetName() +
                                    "': their values differ in shape");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Connecting the same target twice leaves one entry, so push restores it only once.
    if (std::find(targets_.begin(), targets_.end(), target) == targets_.end()) {
        targets_.push_back(target);
    }
}

void OutputTargets::disconnect(Smp::IField* target) {
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.erase(std::remove(targets_.begin(), targets_.end(), target), targets_.end());
}

void OutputTargets::push(Smp::IField* source) const {
    std::vector<Smp::IField*> connected;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The list is copied so that no lock is held while fields Store and Restore. A connect or
        // disconnect made meanwhile affects only the next push.
        connected = targets_;
    }
    // With no targets, the source is not even stored.
    if (connected.empty()) {
        return;
    }
    ByteWriter value;
    source->Store(&value);
    for (Smp::IField* target : connected) {
        // Each target gets its own reader over the same bytes, so each one starts reading at the
        // first byte.
        ByteReader reader(value.bytes());
        target->Restore(&reader);
    }
}

}  // namespace kern
}  // namespace corvanite
