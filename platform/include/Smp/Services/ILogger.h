#pragma once
#include "Smp/IComponent.h"
#include "Smp/Services/EventId.h"

namespace Smp {
namespace Services {

class ILogger : public virtual IComponent {
  public:
    static constexpr LogMessageKind LMK_Information = 0;
    static constexpr LogMessageKind LMK_Event = 1;
    static constexpr LogMessageKind LMK_Warning = 2;
    static constexpr LogMessageKind LMK_Error = 3;
    static constexpr LogMessageKind LMK_Debug = 4;

    // The message text is valid for the duration of the call only.
    virtual void Log(const IObject* sender, String8 message, LogMessageKind kind = 0) = 0;
    virtual LogMessageKind QueryLogMessageKind(String8 messageKindName) = 0;
};

}  // namespace Services
}  // namespace Smp
