#pragma once
#include <memory>
#include <string>
#include <typeinfo>

#include "Smp/IFactory.h"
#include "tarnkit/Object.h"
#include "tarnkit/Utils.h"

namespace tarnkit {

// The SMP factory of one component class T, which must be constructible from a name, a
// description and a parent Smp::IObject*. Its type name is T's qualified name.
template <typename T>
class Factory : public Object, public virtual Smp::IFactory {
  public:
    Factory(Smp::String8 shortName, Smp::IObject* parent)
        : Object(shortName, shortName, parent, false),
          uuid_(Utils::GenerateUuid(shortName)),
          typeName_(typeNameOf()) {}
    ~Factory() override = default;

    Smp::Uuid GetUuid() const override { return uuid_; }
    Smp::IComponent* CreateInstance(Smp::String8 name, Smp::String8 description,
                                    Smp::IComposite* parent) override {
        // A throwing constructor releases the memory itself.
        return new T(name, description, dynamic_cast<Smp::IObject*>(parent));
    }
    void DeleteInstance(Smp::IComponent* instance) override { delete instance; }
    Smp::String8 GetTypeName() const override { return typeName_.c_str(); }

  private:
    static std::string typeNameOf() {
        const char* mangled = typeid(T).name();
        return Utils::DemangledTypeName(mangled[0] == '*' ? mangled + 1 : mangled);
    }

    Smp::Uuid uuid_;
    std::string typeName_;
};

}  // namespace tarnkit
