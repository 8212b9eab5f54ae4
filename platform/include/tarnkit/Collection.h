#pragma once
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Smp/ICollection.h"

namespace tarnkit {

// An SMP collection over a vector of element pointers, in the order the owner appended them.
// Null elements are allowed; the name look-up skips them. The elements are not owned. Any thread
// may read while the owner appends or removes (a component publishing late while a server walks
// the tree); an iteration sees the elements there were when it began, or null past a removal.
template <typename T>
class Collection : public Smp::ICollection<T> {
  public:
    using const_iterator = typename Smp::ICollection<T>::const_iterator;

    Collection() = default;
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;
    ~Collection() override = default;

    T* at(Smp::String8 name) const override {
        if (name == nullptr) {
            return nullptr;  // no element has a null name
        }
        std::lock_guard<std::mutex> lock(mutex_);
        for (T* element : elements_) {
            if (element != nullptr && std::strcmp(element->GetName(), name) == 0) {
                return element;
            }
        }
        return nullptr;
    }
    T* at(std::size_t index) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return index < elements_.size() ? elements_[index] : nullptr;
    }
    std::size_t size() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return elements_.size();
    }
    bool empty() const override { return size() == 0; }
    const_iterator begin() const override { return const_iterator(this, 0); }
    const_iterator end() const override { return const_iterator(this, size()); }

    // For the owner only: appends an element at the end.
    void append(T* element) {
        std::lock_guard<std::mutex> lock(mutex_);
        elements_.push_back(element);
    }
    // For the owner only: takes the first occurrence of an element out; false when absent.
    bool remove(const T* element) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = std::find(elements_.begin(), elements_.end(), element);
        if (found == elements_.end()) {
            return false;
        }
        elements_.erase(found);
        return true;
    }

  protected:
    // Guards elements; held only for the look-up itself.
    mutable std::mutex mutex_;
    std::vector<T*> elements_;
};

// The same collection, owning its elements: they are deleted with it, in order.
template <typename T>
class OwnedCollection : public Collection<T> {
  public:
    OwnedCollection() = default;
    ~OwnedCollection() override {
        for (T* element : this->elements_) {
            delete element;  // deleting null does nothing
        }
    }
};

}  // namespace tarnkit
