/*
 * Defaulted construction and destruction of EntryPointPublisher, defined out of line.
 */
#include "tarnkit/EntryPointPublisher.h"

namespace tarnkit {

EntryPointPublisher::EntryPointPublisher() = default;

EntryPointPublisher::~EntryPointPublisher() = default;

}  // namespace tarnkit
