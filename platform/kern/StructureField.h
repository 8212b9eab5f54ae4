#pragma once
#include <memory>

#include "Field.h"

namespace corvanite {
namespace kern {

class OutputRegistry;
class Publication;

// A structure: its members are published to its own receiver; it stores and restores their
// bytes in publication order. GetChild finds a member by name.
class StructureField : public Field {
  public:
    StructureField(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
                   const FieldFlags& flags, OutputRegistry& outputs);
    ~StructureField() override;

    Publication* members() const { return memberFields_.get(); }
    Smp::IObject* GetChild(Smp::String8 name) const override;
    void Store(Smp::IStorageWriter* writer) override;
    void Restore(Smp::IStorageReader* reader) override;

  private:
    std::unique_ptr<Publication> memberFields_;
};

}  // namespace kern
}  // namespace corvanite
