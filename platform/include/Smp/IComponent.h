/*
 * The interface of a simulation component. GetState reports a ComponentStateKind, from created
 * through publishing, configured and connected to disconnected, and the steps Publish, Configure,
 * Connect and Disconnect are separate calls the interface itself does not order. Fields are
 * reached as IField objects or, for simple and simple-array fields, as AnySimple values by full
 * name.
 */
#pragma once
#include "Smp/AnySimple.h"
#include "Smp/ICollection.h"
#include "Smp/IField.h"
#include "Smp/IObject.h"
#include "Smp/Uuid.h"

namespace Smp {

// These are only declared, since this header uses them solely as pointers.
class IPublication;
class ISimulator;
namespace Services {
class ILogger;
class ILinkRegistry;
}  // namespace Services

// Virtual inheritance keeps a single IObject in a class that implements several of these
// interfaces.
class IComponent : public virtual IObject {
  public:
    virtual ComponentStateKind GetState() const = 0;
    virtual void Publish(IPublication* receiver) = 0;
    virtual void Configure(Services::ILogger* logger, Services::ILinkRegistry* linkRegistry) = 0;
    virtual void Connect(ISimulator* simulator) = 0;
    virtual void Disconnect() = 0;
    virtual IField* GetField(String8 fullName) const = 0;
    virtual const FieldCollection* GetFields() const = 0;
    virtual Uuid GetUuid() const = 0;
    // Values of simple and simple-array fields by name.
    virtual AnySimple GetSimpleValue(String8 fullName) const = 0;
    virtual void SetSimpleValue(String8 fullName, const AnySimple& value) = 0;
    virtual AnySimple GetSimpleArrayValue(String8 fullName, UInt64 index) const = 0;
    virtual void SetSimpleArrayValue(String8 fullName, UInt64 index, const AnySimple& value) = 0;
    // Children in the component's named containers (composites only).
    virtual void AddChild(String8 containerName, IComponent* child) = 0;
    virtual void RemoveChild(String8 containerName, IComponent* child) = 0;
    // The child is const here because the check only compares it.
    virtual Bool IsChildInCollection(String8 containerName, const IComponent* child) const = 0;
};

using ComponentCollection = ICollection<IComponent>;

}  // namespace Smp
