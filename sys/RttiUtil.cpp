/*
 * Out-of-line default constructor and virtual destructor of the data-free polymorphic class.
 */
#include "RttiUtil.h"

namespace corvanite::sys {

RttiUtil::RttiUtil() = default;

RttiUtil::~RttiUtil() = default;

}  // namespace corvanite::sys
