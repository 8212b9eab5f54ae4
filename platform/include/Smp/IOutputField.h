#pragma once
#include "Smp/IField.h"

namespace Smp {

// A field whose value flows to the input fields connected to it.
class IOutputField : public virtual IField {
  public:
    virtual void Connect(IField* target) = 0;
    virtual void Disconnect(IField* target) = 0;
    // Copies the current value to every connected field.
    virtual void Push() = 0;
};

}  // namespace Smp
