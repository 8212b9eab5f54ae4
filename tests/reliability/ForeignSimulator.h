/*
 * Every override passes the same call, with the same arguments, to the wrapped simulator and
 * returns its result unchanged. The wrapper keeps no state apart from that pointer. Its complete
 * type derives only from Smp::ISimulator, so a dynamic_cast from it to any other interface fails,
 * even where the same cast on the wrapped simulator would succeed.
 */
#pragma once
// A simulator of a kernel that offers no outside-access rule of its own: it passes every call
// on to a real simulator and is nothing more than an Smp::ISimulator, so that a service made
// with it as parent falls back on what every SMP kernel has.
#include "Smp/ISimulator.h"

namespace reliability {

// Inheriting virtually lets a class that also derives from Smp::ISimulator by another path share
// this single base subobject.
class ForeignSimulator : public virtual Smp::ISimulator {
  public:
    // The pointer is never checked for null. Every member dereferences it, so it must be non-null
    // and outlive the wrapper.
    explicit ForeignSimulator(Smp::ISimulator* inner) : inner_(inner) {}

    Smp::String8 GetName() const override { return inner_->GetName(); }
    Smp::String8 GetDescription() const override { return inner_->GetDescription(); }
    // Tree queries answer with the wrapped simulator's own objects, not with this wrapper.
    Smp::IObject* GetParent() const override { return inner_->GetParent(); }
    Smp::IObject* GetChild(Smp::String8 name) const override { return inner_->GetChild(name); }
    const Smp::ContainerCollection* GetContainers() const override {
        return inner_->GetContainers();
    }
    Smp::IContainer* GetContainer(Smp::String8 name) const override {
        return inner_->GetContainer(name);
    }
    // Phase changes go straight to the wrapped simulator, so its state, as GetState reports it, is
    // the only state there is.
    void Initialise() override { inner_->Initialise(); }
    void Publish() override { inner_->Publish(); }
    void Configure() override { inner_->Configure(); }
    void Connect() override { inner_->Connect(); }
    void Run() override { inner_->Run(); }
    void Hold(Smp::Bool immediate) override { inner_->Hold(immediate); }
    void Store(Smp::String8 filename) override { inner_->Store(filename); }
    void Restore(Smp::String8 filename) override { inner_->Restore(filename); }
    void Reconnect(Smp::IComponent* root) override { inner_->Reconnect(root); }
    void Exit() override { inner_->Exit(); }
    void Abort() override { inner_->Abort(); }
    Smp::SimulatorStateKind GetState() const override { return inner_->GetState(); }
    void AddInitEntryPoint(Smp::IEntryPoint* entryPoint) override {
        inner_->AddInitEntryPoint(entryPoint);
    }
    void AddModel(Smp::IModel* model) override { inner_->AddModel(model); }
    void AddService(Smp::IService* service) override { inner_->AddService(service); }
    Smp::IService* GetService(Smp::String8 name) const override { return inner_->GetService(name); }
    // The services handed out are the wrapped simulator's own instances, shared with every caller
    // of it.
    Smp::Services::ILogger* GetLogger() const override { return inner_->GetLogger(); }
    Smp::Services::ITimeKeeper* GetTimeKeeper() const override { return inner_->GetTimeKeeper(); }
    Smp::Services::IScheduler* GetScheduler() const override { return inner_->GetScheduler(); }
    Smp::Services::IEventManager* GetEventManager() const override {
        return inner_->GetEventManager();
    }
    Smp::Services::IResolver* GetResolver() const override { return inner_->GetResolver(); }
    Smp::Services::ILinkRegistry* GetLinkRegistry() const override {
        return inner_->GetLinkRegistry();
    }
    void RegisterFactory(Smp::IFactory* componentFactory) override {
        inner_->RegisterFactory(componentFactory);
    }
    Smp::IComponent* CreateInstance(const Smp::Uuid& uuid, Smp::String8 name,
                                    Smp::String8 description, Smp::IComposite* parent) override {
        return inner_->CreateInstance(uuid, name, description, parent);
    }
    Smp::IFactory* GetFactory(const Smp::Uuid& uuid) const override {
        return inner_->GetFactory(uuid);
    }
    const Smp::FactoryCollection* GetFactories() const override { return inner_->GetFactories(); }
    void LoadLibrary(Smp::String8 libraryPath, Smp::LibraryLoadingFlag flag) override {
        inner_->LoadLibrary(libraryPath, flag);
    }

  private:
    // The wrapper does not own this pointer: no destructor deletes it, and nothing reassigns it
    // after construction.
    Smp::ISimulator* inner_;
};

}  // namespace reliability
