/*
 * A collection interface walked by position. Its iterator holds only the collection pointer and an
 * index, and each dereference calls the virtual at(index). Elements are T pointers that the
 * collection hands out, so the reference type is T* itself.
 */
#pragma once
#include <cstddef>
#include <iterator>

#include "Smp/PrimitiveTypes.h"

namespace Smp {

// Collections are not SMP objects; they are walked by index.
class ICollectionBase {
  public:
    virtual ~ICollectionBase() = default;
};

template <typename T>
class ICollection : public virtual ICollectionBase {
  public:
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T**;
        using reference = T*;

        const_iterator(const ICollection<T>* collection, std::size_t index)
            : collection_(collection), index_(index) {}
        // Each dereference goes through at(), and nothing is cached, so a change to the collection
        // shows at once.
        T* operator*() const { return collection_->at(index_); }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        // Iterators over different collections are never equal, even at the same index.
        bool operator==(const const_iterator& o) const {
            return collection_ == o.collection_ && index_ == o.index_;
        }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }
        std::size_t position() const { return index_; }

      private:
        const ICollection<T>* collection_;
        std::size_t index_;
    };
    using iterator = const_iterator;

    // The collection also offers lookup by name next to lookup by position.
    virtual T* at(String8 name) const = 0;
    virtual T* at(std::size_t index) const = 0;
    virtual std::size_t size() const = 0;
    virtual bool empty() const = 0;
    virtual const_iterator begin() const = 0;
    virtual const_iterator end() const = 0;
};

}  // namespace Smp
