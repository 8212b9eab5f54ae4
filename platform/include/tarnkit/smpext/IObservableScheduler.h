/*
 * A component interface for adding and removing ISchedulerObserver objects, which are told of
 * scheduled, completed and removed events.
 */
#pragma once
#include "Smp/IComponent.h"
#include "tarnkit/smpext/ISchedulerObserver.h"

namespace tarnkit {
namespace smpext {

class IObservableScheduler : public virtual Smp::IComponent {
  public:
    virtual void AddObserver(ISchedulerObserver* observer) = 0;
    virtual void RemoveObserver(ISchedulerObserver* observer) = 0;
};

}  // namespace smpext
}  // namespace tarnkit
