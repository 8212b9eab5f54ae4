#pragma once
#include <string>

#include "CastCache.h"
#include "EntryReader.h"
#include "Smp/IComposite.h"
#include "Smp/ISimulator.h"

namespace corvanite {
namespace lua {

// The simulation builder's walk over the component entries of a simulation table: one
// recursion through the containers that the entries name, creating the components in the
// builder's first step and writing their initial values in its Configure phase. The keys
// "type" and "description" of an entry are never taken as containers or fields.
class BuilderWalk {
  public:
    // `sender` is who logs the entries that lead to no component.
    BuilderWalk(Smp::ISimulator* simulator, const Smp::IObject* sender);

    // Creates each component that `components` lists, as a service or model of the simulator,
    // and its children.
    void create(EntryValue& components);
    // Creates the children that the entry lists in the containers of the composite, to any
    // depth.
    void createChildren(Smp::IComposite* composite, EntryReader& entry);
    // Writes the initial values of each entry of `components` into the component found by its
    // name; an entry that leads to no component is logged.
    void initialise(EntryValue& components);

  private:
    enum class Phase { create, initialise };

    // Walks the entry of `object` (null: the entry of no component, whose keys are still read).
    void walk(Phase phase, Smp::IObject* object, EntryReader& entry);
    // Makes the entry's component through make(type, description), then its children when it
    // is a composite.
    template <typename Make>
    void createFrom(EntryReader& entry, Make&& make);
    // Writes the field's initial value, converted to the kind of the field's type: into a
    // simple field, and (tested on its own) into a simple array field; any other field is left
    // alone.
    void writeField(Smp::IField& field, EntryValue& value);
    // The object for an entry's name, found by `look`; null (and logged) when there is none.
    template <typename Look>
    Smp::IObject* findNamed(const std::string& name, Look&& look) const;

    Smp::ISimulator* simulator_;
    const Smp::IObject* sender_;
    // The walk casts many components and fields of a few classes.
    sys::CastCache casts_;
};

}  // namespace lua
}  // namespace corvanite
