#pragma once
#include "Smp/Uuid.h"

namespace tarnkit {
namespace StringType {

// The type uuid with which a std::string field is published as a text field.
extern const Smp::Uuid UuidString;

}  // namespace StringType
}  // namespace tarnkit
