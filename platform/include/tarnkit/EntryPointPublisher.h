#pragma once
#include <cstring>

#include "Smp/IEntryPointPublisher.h"
#include "tarnkit/Collection.h"

namespace tarnkit {

// Holds the entry points that derived classes add and deletes them with itself.
class EntryPointPublisher : public virtual Smp::IEntryPointPublisher {
  public:
    EntryPointPublisher();
    ~EntryPointPublisher() override;

    const Smp::EntryPointCollection* GetEntryPoints() const override { return &entryPoints_; }
    // The first entry point of that name (exact, case-sensitive), or null.
    Smp::IEntryPoint* GetEntryPoint(Smp::String8 name) const override {
        for (Smp::IEntryPoint* entryPoint : entryPoints_) {
            if (entryPoint != nullptr && std::strcmp(entryPoint->GetName(), name) == 0) {
                return entryPoint;
            }
        }
        return nullptr;
    }

  protected:
    // Takes ownership.
    void AddEntryPoint(Smp::IEntryPoint* entryPoint) { entryPoints_.append(entryPoint); }

  private:
    OwnedCollection<Smp::IEntryPoint> entryPoints_;
};

}  // namespace tarnkit
