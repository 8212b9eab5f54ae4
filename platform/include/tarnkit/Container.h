#pragma once
#include <mutex>
#include <string>
#include <unordered_map>

#include "Smp/IContainer.h"
#include "tarnkit/Collection.h"
#include "tarnkit/Object.h"

namespace tarnkit {

// A named container that owns its components (deleted with it, last added first).
// GetChild finds a component by name, or by the element name "[i]" (zero-based position).
// Look-ups by name take constant time: an index holds the first component of each name.
// Any thread may look up while the owner adds or removes components (a script growing the
// tree while a server resolves paths).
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
    // The first held component of that name, or null.
    Smp::IComponent* firstNamed(Smp::String8 name) const;
    // Whether the component of that name is held; by the index first, searching only among
    // namesakes. With indexMutex_ held.
    bool isHeld(const Smp::IComponent* component, Smp::String8 name) const;

    Collection<Smp::IComponent> components_;
    // Guards firstByName_; held by an addition or removal for its change of the collection and
    // of the index together, so that the two agree.
    mutable std::mutex indexMutex_;
    // The first component of each name, in order of addition; nameless components are not in it.
    std::unordered_map<std::string, Smp::IComponent*> firstByName_;
};

}  // namespace tarnkit
