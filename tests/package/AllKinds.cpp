/*
 * Builds a test model that publishes a field of each primitive kind, plus arrays, a structure, an
 * input and an output field, and a field whose type is a UUID generated from a name. The
 * constructor binds the entry points "step" and "fail" to this object's member functions and adds
 * two containers. publish hands the address of each member to the receiver, so any read or write
 * through the publication acts on the members directly. After each step, outInt32 equals int32;
 * fail always throws.
 */
#include "AllKinds.h"

#include <stdexcept>

#include "Smp/IPublication.h"
#include "tarnkit/EntryPoint.h"
#include "tarnkit/PrimitiveTypes.h"
#include "tarnkit/StringType.h"
#include "tarnkit/Utils.h"

namespace testpkg {

namespace {

using EntryPoint = tarnkit::TEntryPoint<AllKinds*, void (AllKinds::*)()>;
using Kind = Smp::PrimitiveTypeKind;

}  // namespace

AllKinds::AllKinds(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Model(name, description, parent) {
    AddEntryPoint(new EntryPoint("step", "Increments int32 and copies it to outInt32", this, this,
                                 &AllKinds::step));
    AddEntryPoint(new EntryPoint("fail", "Throws", this, this, &AllKinds::fail));
    AddContainer("children", "Children of any type");
    AddContainer("others", "More children");
}

AllKinds::~AllKinds() = default;

void AllKinds::publish(Smp::IPublication* receiver) {
    receiver->PublishField("char8", "Char8", &char8_);
    receiver->PublishField("bool", "Bool", &boolean_);
    receiver->PublishField("int8", "Int8", &int8_);
    receiver->PublishField("uint8", "UInt8", &uint8_);
    receiver->PublishField("int16", "Int16", &int16_);
    receiver->PublishField("uint16", "UInt16", &uint16_);
    receiver->PublishField("int32", "Int32", &int32_);
    receiver->PublishField("uint32", "UInt32", &uint32_);
    receiver->PublishField("int64", "Int64", &int64_);
    receiver->PublishField("uint64", "UInt64", &uint64_);
    receiver->PublishField("float32", "Float32", &float32_);
    receiver->PublishField("float64", "Float64", &float64_);
    // Smp::Duration and Smp::DateTime are both 64-bit integers, so the type UUID tells the
    // receiver which kind is meant rather than plain Int64.
    receiver->PublishField("duration", "Duration", &duration_,
                           tarnkit::PrimitiveTypes::UuidOf(Kind::PTK_Duration));
    receiver->PublishField("datetime", "DateTime", &datetime_,
                           tarnkit::PrimitiveTypes::UuidOf(Kind::PTK_DateTime));
    receiver->PublishField("string8", "Text", &string8_, tarnkit::StringType::UuidString);
    receiver->PublishArray("int32Array3", "Three Int32", 3, int32Array3_, Kind::PTK_Int32);
    receiver->PublishArray("float64Array1", "One Float64", 1, float64Array1_, Kind::PTK_Float64);
    // An array of length zero has no storage, so null is passed as its address.
    receiver->PublishArray("int16Array0", "No Int16", 0, nullptr, Kind::PTK_Int16);
    // The trailing flags are view, state, input and output: inInt32 is a state input, and outInt32
    // below is a state output.
    receiver->PublishField("inInt32", "Input", &inInt32_, Smp::ViewKind::VK_All, true, true, false);
    receiver->PublishField("outInt32", "Output", &outInt32_, Smp::ViewKind::VK_All, true, false,
                           true);
    // The returned publication receives the members, so x and y are published inside "struct"
    // rather than at the top level.
    Smp::IPublication* members = receiver->PublishStructure("struct", "Structure of x and y");
    members->PublishField("x", "Int32 member", &structure_.x);
    members->PublishField("y", "Float64 member", &structure_.y);
    receiver->PublishField("opaque", "Field of an unknown type", &opaque_,
                           tarnkit::Utils::GenerateUuid("testpkg::Opaque"));
}

// Starting from 32, one call leaves int32 and outInt32 both at 33.
void AllKinds::step() {
    ++int32_;
    outInt32_ = int32_;
}

void AllKinds::fail() {
    throw std::runtime_error("AllKinds::fail always fails");
}

}  // namespace testpkg
