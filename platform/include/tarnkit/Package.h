#pragma once
// The registration of an SMP package's component classes. A package's Init unit keeps, in its
// own namespace, a list of factory creators filled at load time by one Registration object per
// component class, and the list of factories that Initialise made; its exported Initialise and
// Finalise call initialisePackage and finalisePackage with them.
#include <memory>
#include <string>
#include <vector>

#include "Smp/IFactory.h"
#include "Smp/ISimulator.h"
#include "tarnkit/Factory.h"

namespace tarnkit {

using CreateFactoryFn = Smp::IFactory* (*)(Smp::ISimulator* simulator);
using CreateFactoryFns = std::vector<CreateFactoryFn>;
using Factories = std::vector<std::unique_ptr<Smp::IFactory>>;

// The creator of T's factory. The short name (factory name, description and uuid seed) is the
// last element of T's qualified name.
template <typename T>
Smp::IFactory* createFactory(Smp::ISimulator* simulator) {
    const std::string qualified = Utils::DemangledTypeName(typeid(T).name());
    const std::string shortName = qualified.substr(qualified.rfind(':') + 1);
    return new Factory<T>(shortName.c_str(), dynamic_cast<Smp::IObject*>(simulator));
}

// Appends T's creator to the package's list when the library is loaded.
template <typename T>
class Registration {
  public:
    explicit Registration(CreateFactoryFns& createFactoryFns) {
        createFactoryFns.push_back(&createFactory<T>);
    }
};

// Creates and registers one factory per creator, in order; false for a null simulator.
inline bool initialisePackage(const CreateFactoryFns& createFactoryFns, Factories& factories,
                              Smp::ISimulator* simulator) {
    if (simulator == nullptr) {
        return false;
    }
    for (CreateFactoryFn create : createFactoryFns) {
        // Owned before it is registered: the simulator never holds a factory nobody owns.
        std::unique_ptr<Smp::IFactory> factory(create(simulator));
        factories.push_back(std::move(factory));
        simulator->RegisterFactory(factories.back().get());
    }
    return true;
}

// Deletes the factories, in order.
inline bool finalisePackage(Factories& factories) {
    for (auto& factory : factories) {
        factory.reset();
    }
    factories.clear();
    return true;
}

}  // namespace tarnkit
