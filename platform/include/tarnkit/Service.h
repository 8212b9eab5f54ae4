/*
 * The kit's service: a Component that also implements Smp::IService, declaring only its
 * constructor and destructor.
 */
#pragma once
#include "Smp/IService.h"
#include "tarnkit/Component.h"

namespace tarnkit {

class Service : public Component, public virtual Smp::IService {
  public:
    Service(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~Service() override;
};

}  // namespace tarnkit
