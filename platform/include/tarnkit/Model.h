/*
 * The kit's model: a Component that also implements Smp::IModel, declaring only constructor and
 * destructor.
 */
#pragma once
#include "Smp/IModel.h"
#include "tarnkit/Component.h"

namespace tarnkit {

class Model : public Component, public virtual Smp::IModel {
  public:
    Model(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~Model() override;
};

}  // namespace tarnkit
