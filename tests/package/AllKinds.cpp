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
    receiver->PublishField("char8", "Char8", &char8);
    receiver->PublishField("bool", "Bool", &boolean);
    receiver->PublishField("int8", "Int8", &int8);
    receiver->PublishField("uint8", "UInt8", &uint8);
    receiver->PublishField("int16", "Int16", &int16);
    receiver->PublishField("uint16", "UInt16", &uint16);
    receiver->PublishField("int32", "Int32", &int32);
    receiver->PublishField("uint32", "UInt32", &uint32);
    receiver->PublishField("int64", "Int64", &int64);
    receiver->PublishField("uint64", "UInt64", &uint64);
    receiver->PublishField("float32", "Float32", &float32);
    receiver->PublishField("float64", "Float64", &float64);
    receiver->PublishField("duration", "Duration", &duration,
                           tarnkit::PrimitiveTypes::UuidOf(Kind::PTK_Duration));
    receiver->PublishField("datetime", "DateTime", &datetime,
                           tarnkit::PrimitiveTypes::UuidOf(Kind::PTK_DateTime));
    receiver->PublishField("string8", "Text", &string8, tarnkit::StringType::UuidString);
    receiver->PublishArray("int32Array3", "Three Int32", 3, int32Array3, Kind::PTK_Int32);
    receiver->PublishArray("float64Array1", "One Float64", 1, float64Array1, Kind::PTK_Float64);
    receiver->PublishArray("int16Array0", "No Int16", 0, nullptr, Kind::PTK_Int16);
    receiver->PublishField("inInt32", "Input", &inInt32, Smp::ViewKind::VK_All, true, true, false);
    receiver->PublishField("outInt32", "Output", &outInt32, Smp::ViewKind::VK_All, true, false,
                           true);
    Smp::IPublication* members = receiver->PublishStructure("struct", "Structure of x and y");
    members->PublishField("x", "Int32 member", &structure.x);
    members->PublishField("y", "Float64 member", &structure.y);
    receiver->PublishField("opaque", "Field of an unknown type", &opaque,
                           tarnkit::Utils::GenerateUuid("testpkg::Opaque"));
}

void AllKinds::step() {
    ++int32;
    outInt32 = int32;
}

void AllKinds::fail() {
    throw std::runtime_error("AllKinds::fail always fails");
}

}  // namespace testpkg
