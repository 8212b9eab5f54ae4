#pragma once
#include "FieldType.h"
#include "Smp/IField.h"
#include "tarnkit/Object.h"

namespace corvanite {
namespace kern {

// The flags with which a field is published.
struct FieldFlags {
    Smp::ViewKind view;
    bool state;
    bool input;
    bool output;
};

// What every published field has: name, description, parent, flags and type.
class Field : public tarnkit::Object, public virtual Smp::IField {
  public:
    Field(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
          const FieldFlags& flags, FieldType type);
    ~Field() override;

    Smp::ViewKind GetView() const override { return flags_.view; }
    Smp::Bool IsState() const override { return flags_.state; }
    Smp::Bool IsInput() const override { return flags_.input; }
    Smp::Bool IsOutput() const override { return flags_.output; }
    const Smp::Publication::IType* GetType() const override { return &type_; }

  private:
    FieldFlags flags_;
    FieldType type_;
};

}  // namespace kern
}  // namespace corvanite
