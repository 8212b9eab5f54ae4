/*
 * Publishes an array of fixed-size primitives that lives at the publisher's address, reading and
 * writing elements in place through PrimitiveValue and storing the whole block as raw bytes. Every
 * element access goes through requireRange, so a bad index or span throws before memory is
 * touched. The field keeps only a pointer to the memory and does not own it.
 */
#include "ArrayField.h"

#include <stdexcept>
#include <string>

#include "PrimitiveValue.h"
#include "tarnkit/Utils.h"

namespace corvanite {
namespace kern {

namespace {

FieldType arrayType(Smp::PrimitiveTypeKind kind, Smp::UInt64 count) {
    // A kind whose text is K with 3 elements gives the type name "KArray3", and the uuid is
    // generated from "corvanite::kern::KArray3".
    const std::string name = std::string(Smp::toString(kind)) + "Array" + std::to_string(count);
    return FieldType(name, kind, tarnkit::Utils::GenerateUuid("corvanite::kern::" + name));
}

}  // namespace

ArrayField::ArrayField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                       const FieldFlags& flags, Smp::PrimitiveTypeKind kind, Smp::UInt64 count,
                       void* address)
    : Field(name, description, parent, flags, arrayType(kind, count)),
      kind_(kind),
      count_(count),
      address_(static_cast<unsigned char*>(address)) {
    // Fails construction for a kind without a fixed size, because element offsets are computed as
    // index times the element size.
    PrimitiveValue::requireFixedSize(kind, GetName());
}

void* ArrayField::element(Smp::UInt64 index) const {
    requireRange(index, 1);
    // Byte arithmetic: with 4-byte elements, element 2 starts 8 bytes past address_.
    return address_ + index * PrimitiveValue::sizeOf(kind_);
}

void ArrayField::requireRange(Smp::UInt64 offset, Smp::UInt64 length) const {
    // Written as two tests so offset + length cannot overflow. With count_ 5, offset 3 and length
    // 2 pass, but length 3 fails because 3 > 5 - 3. An offset equal to count_ with length 0
    // passes.
    if (offset > count_ || length > count_ - offset) {
        throw std::out_of_range(std::string("elements ") + std::to_string(offset) + " to " +
                                std::to_string(offset + length) + " are outside the " +
                                std::to_string(count_) + " elements of '" + GetName() + "'");
    }
}

Smp::AnySimple ArrayField::GetValue(Smp::UInt64 index) const {
    return PrimitiveValue::read(kind_, element(index));
}

void ArrayField::SetValue(Smp::UInt64 index, const Smp::AnySimple& value) {
    PrimitiveValue::write(kind_, element(index), value);
}

void ArrayField::GetValues(Smp::UInt64 length, Smp::AnySimple* values, Smp::UInt64 offset) const {
    // Checked once for the whole span, so an out-of-range request copies nothing; each GetValue
    // still checks its own index.
    requireRange(offset, length);
    for (Smp::UInt64 i = 0; i < length; ++i) {
        values[i] = GetValue(offset + i);
    }
}

void ArrayField::SetValues(Smp::UInt64 length, const Smp::AnySimple* values) {
    // Always writes from element 0. A length below the size leaves the later elements as they
    // were.
    requireRange(0, length);
    // Every value is checked before the first is written, so a bad one changes nothing.
    for (Smp::UInt64 i = 0; i < length; ++i) {
        PrimitiveValue::requireKind(kind_, values[i]);
    }
    for (Smp::UInt64 i = 0; i < length; ++i) {
        SetValue(i, values[i]);
    }
}

void ArrayField::Store(Smp::IStorageWriter* writer) {
    // Writes all elements as one raw block of count_ times the element size. This is the same span
    // Restore fills.
    writer->Store(address_, count_ * PrimitiveValue::sizeOf(kind_));
}

void ArrayField::Restore(Smp::IStorageReader* reader) {
    PrimitiveValue::restore(reader, kind_, address_, count_);
}

}  // namespace kern
}  // namespace corvanite
