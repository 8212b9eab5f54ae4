#pragma once
#include <cstring>
#include <mutex>
#include <vector>

#include "Smp/ICollection.h"
#include "Smp/PrimitiveTypes.h"

namespace corvanite {
namespace lua {

// An SMP collection that owns its elements and may grow while other threads walk it (a request
// thread reading a model's entry points while the model's script adds one). One lock guards
// the element list; elements are only appended, so an index below a size once read stays
// valid. Elements are deleted with the collection, in order.
template <typename T>
class GrowingCollection : public Smp::ICollection<T> {
  public:
    using const_iterator = typename Smp::ICollection<T>::const_iterator;

    GrowingCollection() = default;
    GrowingCollection(const GrowingCollection&) = delete;
    GrowingCollection& operator=(const GrowingCollection&) = delete;
    ~GrowingCollection() override {
        for (T* element : elements_) {
            delete element;
        }
    }

    // The first element of that name; null for a null name.
    T* at(Smp::String8 name) const override {
        if (name == nullptr) {
            return nullptr;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        for (T* element : elements_) {
            if (element != nullptr && std::strcmp(element->GetName(), name) == 0) {
                return element;
            }
        }
        return nullptr;
    }
    T* at(std::size_t index) const override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return index < elements_.size() ? elements_[index] : nullptr;
    }
    std::size_t size() const override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return elements_.size();
    }
    bool empty() const override { return size() == 0; }
    const_iterator begin() const override { return const_iterator(this, 0); }
    const_iterator end() const override { return const_iterator(this, size()); }

    // Takes ownership of the element and appends it.
    void append(T* element) {
        const std::lock_guard<std::mutex> lock(mutex_);
        elements_.push_back(element);
    }

  private:
    mutable std::mutex mutex_;
    std::vector<T*> elements_;
};

}  // namespace lua
}  // namespace corvanite
