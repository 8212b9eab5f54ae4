/*
 * Declares a published field: a persistent object carrying the view, state, input and output flags
 * given at publication, and its type.
 */
#pragma once
#include "Smp/ICollection.h"
#include "Smp/IPersist.h"
#include "Smp/Publication/IType.h"

namespace Smp {

class IField : public virtual IPersist {
  public:
    virtual ViewKind GetView() const = 0;
    virtual Bool IsState() const = 0;
    virtual Bool IsInput() const = 0;
    virtual Bool IsOutput() const = 0;
    virtual const Publication::IType* GetType() const = 0;
};

using FieldCollection = ICollection<IField>;

}  // namespace Smp
