#pragma once
#include <atomic>
#include <mutex>

#include "Smp/IComponent.h"
#include "Smp/IPublication.h"
#include "Smp/ISimulator.h"
#include "Smp/Services/ILinkRegistry.h"
#include "Smp/Services/ILogger.h"
#include "tarnkit/Object.h"

namespace Smp {
class ISimpleField;
class ISimpleArrayField;
}  // namespace Smp

namespace tarnkit {

// The kit's component: the SMP state machine of one component and the hooks that derived
// classes override. Publish runs `publish` once (state Created only); Configure runs
// `configure` from Publishing or again from Configured; Connect runs `connect` from
// Configured; Disconnect runs `disconnect` from Connected. A call in another state throws
// std::logic_error.
class Component : public Object, public virtual Smp::IComponent {
  public:
    Component(Smp::String8 name, Smp::String8 description, Smp::IObject* parent);
    ~Component() override;

    Smp::ComponentStateKind GetState() const override;
    void Publish(Smp::IPublication* receiver) override;
    void Configure(Smp::Services::ILogger* logger,
                   Smp::Services::ILinkRegistry* linkRegistry) override;
    void Connect(Smp::ISimulator* simulator) override;
    void Disconnect() override;
    // The fields published through the receiver of Publish; none before it.
    Smp::IField* GetField(Smp::String8 fullName) const override;
    const Smp::FieldCollection* GetFields() const override;
    // Generated from the qualified name of the component's class, on the first call: the class
    // is known only once the object is whole.
    Smp::Uuid GetUuid() const override;
    // Throw std::invalid_argument when the component has no simple (array) field of that name.
    Smp::AnySimple GetSimpleValue(Smp::String8 fullName) const override;
    void SetSimpleValue(Smp::String8 fullName, const Smp::AnySimple& value) override;
    Smp::AnySimple GetSimpleArrayValue(Smp::String8 fullName, Smp::UInt64 index) const override;
    void SetSimpleArrayValue(Smp::String8 fullName, Smp::UInt64 index,
                             const Smp::AnySimple& value) override;
    // Throw std::invalid_argument when the component is no composite or has no such container.
    // RemoveChild takes the child out without deleting it (the caller owns it again) and
    // throws std::invalid_argument when the container does not hold it.
    void AddChild(Smp::String8 containerName, Smp::IComponent* child) override;
    void RemoveChild(Smp::String8 containerName, Smp::IComponent* child) override;
    Smp::Bool IsChildInCollection(Smp::String8 containerName,
                                  const Smp::IComponent* child) const override;

    // A field, then an entry point (publishers), then a container (composites) of that name.
    Smp::IObject* GetChild(Smp::String8 name) const override;

    // Hooks, in this order.
    virtual void publish(Smp::IPublication* receiver);
    virtual void configure();
    virtual void connect();
    virtual void disconnect();

  protected:
    // The simulator given to Connect; null before it.
    Smp::ISimulator* getSimulator() const;
    // The logger and link registry given to Configure; null before it.
    Smp::Services::ILogger* getLogger() const;
    Smp::Services::ILinkRegistry* getLinkRegistry() const;

  private:
    // Throws std::logic_error naming the operation unless the state is one of the two.
    void requireState(const char* operation, Smp::ComponentStateKind first,
                      Smp::ComponentStateKind second) const;
    // The field of that name, or std::invalid_argument (std::out_of_range for the index).
    Smp::ISimpleField* simpleField(Smp::String8 fullName) const;
    Smp::ISimpleArrayField* simpleArrayField(Smp::String8 fullName, Smp::UInt64 index) const;
    // The composite's container of that name, or std::invalid_argument.
    Smp::IContainer* childContainer(Smp::String8 containerName) const;

    std::atomic<Smp::ComponentStateKind> state_;
    std::atomic<Smp::IPublication*> publication_{nullptr};  // set once, read by any thread
    Smp::Services::ILogger* logger_ = nullptr;
    Smp::Services::ILinkRegistry* linkRegistry_ = nullptr;
    Smp::ISimulator* simulator_ = nullptr;
    mutable std::once_flag uuidGenerated_;
    mutable Smp::Uuid uuid_;
};

}  // namespace tarnkit
