#pragma once
// A simulation for the REST service's tests, built as a user's would be: the kernel library,
// the test package and the REST package loaded into it, an AllKinds model "m1" with a Leaf
// "leaf" in its container "children", and a RestService "rest" listening on 127.0.0.1 at a
// port the server picked.
#include <dlfcn.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "RestClient.h"
#include "Smp/IComposite.h"
#include "Smp/IEntryPointPublisher.h"
#include "Smp/IFactory.h"
#include "Smp/ISimulator.h"

namespace resttest {

using CreateSimulatorFn = Smp::ISimulator* (*)(Smp::String8, Smp::String8, Smp::IObject*);

inline std::string libraryPath(const std::string& name) {
    return std::string(CORVANITE_TEST_LIB_DIR) + "/lib" + name + ".so";
}

// A new simulator made by the kernel library of that name; the library stays loaded.
inline Smp::ISimulator* createSimulator(const std::string& kernel, const char* name) {
    void* library = dlopen(libraryPath(kernel).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        throw std::runtime_error(dlerror());
    }
    auto create = reinterpret_cast<CreateSimulatorFn>(dlsym(library, "CreateSimulator"));
    return create(name, "Test simulation", nullptr);
}

inline Smp::IFactory* factoryOf(Smp::ISimulator* simulator, const std::string& typeName) {
    const Smp::FactoryCollection* factories = simulator->GetFactories();
    for (auto factory = factories->begin(); factory != factories->end(); ++factory) {
        if (typeName == (*factory)->GetTypeName()) {
            return *factory;
        }
    }
    throw std::runtime_error("no factory of type " + typeName);
}

// Where the service is asked to listen.
struct Endpoint {
    Smp::Int32 family = 2;
    std::string host = "127.0.0.1";
    Smp::UInt16 port = 0;
};

// What the service is given as its parent: by default the simulator itself.
using ServiceParent = std::function<Smp::ISimulator*(Smp::ISimulator*)>;

class RestSimulation {
  public:
    explicit RestSimulation(const std::string& kernel = "corvanite_kern",
                            const Endpoint& endpoint = Endpoint(),
                            const ServiceParent& serviceParent = nullptr)
        : simulator(createSimulator(kernel, "sim")) {
        simulator->LoadLibrary(libraryPath("corvanite_testpkg").c_str(), Smp::LLF_Default);
        simulator->LoadLibrary(libraryPath("corvanite_rest").c_str(), Smp::LLF_Default);
        model = create("testpkg::AllKinds", "m1", "First model", simulator);
        simulator->AddModel(dynamic_cast<Smp::IModel*>(model));
        leaf = create("testpkg::Leaf", "leaf", "A leaf", dynamic_cast<Smp::IComposite*>(model));
        model->AddChild("children", leaf);
        service = create("corvanite::rest::RestService", "rest", "REST access",
                         serviceParent ? serviceParent(simulator) : simulator);
        simulator->AddService(dynamic_cast<Smp::IService*>(service));
        simulator->Publish();
        service->SetSimpleValue("family",
                                Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, endpoint.family));
        service->SetSimpleValue(
            "host", Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_String8, endpoint.host.c_str()));
        service->SetSimpleValue("port",
                                Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_UInt16, endpoint.port));
        simulator->Configure();
        simulator->Connect();
        port = service->GetSimpleValue("port").value.uint16Value;
    }
    ~RestSimulation() { delete simulator; }
    RestSimulation(const RestSimulation&) = delete;
    RestSimulation& operator=(const RestSimulation&) = delete;

    Reply get(const std::string& path) const { return resttest::get(port, prefix + path); }
    Reply post(const std::string& path, const std::string& body) const {
        return resttest::post(port, prefix + path, body);
    }
    // The entry point of a component, by name.
    static Smp::IEntryPoint* entryPoint(Smp::IComponent* component, const char* name) {
        return dynamic_cast<Smp::IEntryPointPublisher*>(component)->GetEntryPoint(name);
    }

    Smp::ISimulator* simulator;
    Smp::IComponent* model = nullptr;
    Smp::IComponent* leaf = nullptr;
    Smp::IComponent* service = nullptr;
    unsigned short port = 0;
    const std::string prefix = "/api/v1/sim";

  private:
    Smp::IComponent* create(const char* type, const char* name, const char* description,
                            Smp::IComposite* parent) {
        return factoryOf(simulator, type)->CreateInstance(name, description, parent);
    }
};

}  // namespace resttest
