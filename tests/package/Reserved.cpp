/*
 * A model that only adds two containers, named "type" and "description", when it is built.
 */
#include "Reserved.h"

namespace testpkg {

Reserved::Reserved(Smp::String8 name, Smp::String8 description, Smp::IObject* parent)
    : Model(name, description, parent) {
    AddContainer("type", "Named like the entry's type");
    AddContainer("description", "Named like the entry's description");
}

Reserved::~Reserved() = default;

}  // namespace testpkg
