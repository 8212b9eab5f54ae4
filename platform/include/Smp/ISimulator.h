#pragma once
#include "Smp/IComposite.h"
#include "Smp/IFactory.h"
#include "Smp/IModel.h"
#include "Smp/IService.h"

namespace Smp {

namespace Services {
class ILogger;
class ITimeKeeper;
class IScheduler;
class IEventManager;
class IResolver;
class ILinkRegistry;
}  // namespace Services

class IEntryPoint;

class ISimulator : public virtual IComposite {
  public:
    static constexpr const char* SMP_SimulatorModels = "Models";
    static constexpr const char* SMP_SimulatorServices = "Services";

    virtual void Initialise() = 0;
    virtual void Publish() = 0;
    virtual void Configure() = 0;
    virtual void Connect() = 0;
    virtual void Run() = 0;
    virtual void Hold(Bool immediate) = 0;
    virtual void Store(String8 filename) = 0;
    virtual void Restore(String8 filename) = 0;
    virtual void Reconnect(IComponent* root) = 0;
    virtual void Exit() = 0;
    virtual void Abort() = 0;
    virtual SimulatorStateKind GetState() const = 0;
    virtual void AddInitEntryPoint(IEntryPoint* entryPoint) = 0;
    // The simulator takes ownership of the models and services added to it.
    virtual void AddModel(IModel* model) = 0;
    virtual void AddService(IService* service) = 0;
    virtual IService* GetService(String8 name) const = 0;
    virtual Services::ILogger* GetLogger() const = 0;
    virtual Services::ITimeKeeper* GetTimeKeeper() const = 0;
    virtual Services::IScheduler* GetScheduler() const = 0;
    virtual Services::IEventManager* GetEventManager() const = 0;
    virtual Services::IResolver* GetResolver() const = 0;
    virtual Services::ILinkRegistry* GetLinkRegistry() const = 0;
    // Keeps the pointer; the package that made the factory owns it.
    virtual void RegisterFactory(IFactory* componentFactory) = 0;
    virtual IComponent* CreateInstance(const Uuid& uuid, String8 name, String8 description,
                                       IComposite* parent) = 0;
    virtual IFactory* GetFactory(const Uuid& uuid) const = 0;
    virtual const FactoryCollection* GetFactories() const = 0;
    // Opens the package and calls its Initialise(ISimulator*); Finalise() is called when the
    // simulator is destroyed.
    virtual void LoadLibrary(String8 libraryPath, LibraryLoadingFlag flag) = 0;
};

}  // namespace Smp
