#pragma once

namespace corvanite::sys {

// A polymorphic class without data, for run-time type information across the library.
class RttiUtil {
  public:
    RttiUtil();
    virtual ~RttiUtil();
};

}  // namespace corvanite::sys
