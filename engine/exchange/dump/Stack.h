// qmx::Stack: a reference-counted last-in first-out list over qmx::Array, holding
// plain values (pointers are neither counted nor deleted). Room for 10 items at
// first, doubled whenever it is full.
#pragma once

#include <cstdint>

#include "base/object/Array.h"

namespace qmx
{

template <class T> class Stack : public ArrayOfSimples<T>
{
public:
    explicit Stack(uint32_t capacity = 10) : ArrayOfSimples<T>(capacity, false) {}

    bool IsEmpty() const { return this->get_Count() == 0; }
    void Push(const T& item) { this->AddItem(item); }
    // The innermost item; T() when empty.
    T Top() const { return IsEmpty() ? T() : this->get_ItemAt(this->get_Count()); }
    // Removes the innermost item; nothing when empty.
    void Pop()
    {
        if (!IsEmpty())
            this->RemoveItemAt(this->get_Count());
    }
};

} // namespace qmx
