#pragma once
#include "Smp/Services/IResolver.h"
#include "tarnkit/Service.h"

namespace corvanite {
namespace kern {

// Walks paths one element per GetChild: "" and "/" give the root, ".." the parent, "." the
// object itself. Gives null when an element is not found; never throws for a bad path.
class Resolver : public tarnkit::Service, public virtual Smp::Services::IResolver {
  public:
    Resolver(Smp::String8 name, Smp::String8 description, Smp::IObject* parent, Smp::IObject& root);

    Smp::IObject* ResolveAbsolute(Smp::String8 absolutePath) override;
    // A path that starts with "/" is absolute.
    Smp::IObject* ResolveRelative(Smp::String8 relativePath, Smp::IObject* sender) override;

  private:
    static Smp::IObject* walk(Smp::IObject* start, Smp::String8 path);

    Smp::IObject& root_;
};

}  // namespace kern
}  // namespace corvanite
