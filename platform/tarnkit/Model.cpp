/*
 * Model is a Component built with its name, description and parent, nothing added.
 */
#include "tarnkit/Model.h"

namespace tarnkit {

Model::Model(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Component(name, description, parent) {}

Model::~Model() = default;

}  // namespace tarnkit
