#pragma once
// A simulator of a kernel that offers no outside-access rule of its own: it passes every call
// on to a real simulator and is nothing more than an Smp::ISimulator, so that a service made
// with it as parent falls back on what every SMP kernel has.
#include "Smp/ISimulator.h"

namespace reliability {

class ForeignSimulator : public virtual Smp::ISimulator {
  public:
    explicit ForeignSimulator(Smp::ISimulator* inner) : inner(inner) {}

    Smp::String8 GetName() const override { return inner->GetName(); }
    Smp::String8 GetDescription() const override { return inner->GetDescription(); }
    Smp::IObject* GetParent() const override { return inner->GetParent(); }
    Smp::IObject* GetChild(Smp::String8 name) const override { return inner->GetChild(name); }
    const Smp::ContainerCollection* GetContainers() const override {
        return inner->GetContainers();
    }
    Smp::IContainer* GetContainer(Smp::String8 name) const override {
        return inner->GetContainer(name);
    }
    void Initialise() override { inner->Initialise(); }
    void Publish() override { inner->Publish(); }
    void Configure() override { inner->Configure(); }
    void Connect() override { inner->Connect(); }
    void Run() override { inner->Run(); }
    void Hold(Smp::Bool immediate) override { inner->Hold(immediate); }
    void Store(Smp::String8 filename) override { inner->Store(filename); }
    void Restore(Smp::String8 filename) override { inner->Restore(filename); }
    void Reconnect(Smp::IComponent* root) override { inner->Reconnect(root); }
    void Exit() override { inner->Exit(); }
    void Abort() override { inner->Abort(); }
    Smp::SimulatorStateKind GetState() const override { return inner->GetState(); }
    void AddInitEntryPoint(Smp::IEntryPoint* entryPoint) override {
        inner->AddInitEntryPoint(entryPoint);
    }
    void AddModel(Smp::IModel* model) override { inner->AddModel(model); }
    void AddService(Smp::IService* service) override { inner->AddService(service); }
    Smp::IService* GetService(Smp::String8 name) const override { return inner->GetService(name); }
    Smp::Services::ILogger* GetLogger() const override { return inner->GetLogger(); }
    Smp::Services::ITimeKeeper* GetTimeKeeper() const override { return inner->GetTimeKeeper(); }
    Smp::Services::IScheduler* GetScheduler() const override { return inner->GetScheduler(); }
    Smp::Services::IEventManager* GetEventManager() const override {
        return inner->GetEventManager();
    }
    Smp::Services::IResolver* GetResolver() const override { return inner->GetResolver(); }
    Smp::Services::ILinkRegistry* GetLinkRegistry() const override {
        return inner->GetLinkRegistry();
    }
    void RegisterFactory(Smp::IFactory* componentFactory) override {
        inner->RegisterFactory(componentFactory);
    }
    Smp::IComponent* CreateInstance(const Smp::Uuid& uuid, Smp::String8 name,
                                    Smp::String8 description, Smp::IComposite* parent) override {
        return inner->CreateInstance(uuid, name, description, parent);
    }
    Smp::IFactory* GetFactory(const Smp::Uuid& uuid) const override {
        return inner->GetFactory(uuid);
    }
    const Smp::FactoryCollection* GetFactories() const override { return inner->GetFactories(); }
    void LoadLibrary(Smp::String8 libraryPath, Smp::LibraryLoadingFlag flag) override {
        inner->LoadLibrary(libraryPath, flag);
    }

  private:
    Smp::ISimulator* inner;
};

}  // namespace reliability
