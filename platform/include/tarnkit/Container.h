#pragma once
#include "Smp/IContainer.h"
#include "tarnkit/Collection.h"
#include "tarnkit/Object.h"

namespace tarnkit {

// A named container that owns its components (deleted with it, last added first).
// GetChild finds a component by name, or by the element name "[i]" (zero-based position).
class Container : public Object, public virtual Smp::IContainer {
public:
    Container(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~Container() override;

    const Smp::ComponentCollection* GetComponents() const override;
    Smp::IComponent* GetComponent(Smp::String8 name) const override;
    // Throws std::invalid_argument for a null component.
    void AddComponent(Smp::IComponent* component) override;
    Smp::Int64 GetCount() const override;
    Smp::IObject* GetChild(Smp::String8 name) const override;

    // Takes a component out without deleting it; false when it is not held.
    bool RemoveComponent(Smp::IComponent* component);

private:
    Collection<Smp::IComponent> components;
};

}  // namespace tarnkit
