// qmx::ZC_OwnedElementsPolicy<T>: the page of a column whose elements own a heap
// buffer each (StringValue, BinaryRecord: the member mpData, allocated with the
// array allocator). Deallocate and destruction free every element's buffer before
// the page array itself; the count, the null bits and the index stay.
#pragma once

#include "remote/fields/ZC_BufferedPolicy.h"

namespace qmx
{

template <class T> class ZC_OwnedElementsPolicy : public ZC_BufferedPolicy<T>
{
public:
    ~ZC_OwnedElementsPolicy() override { ZC_OwnedElementsPolicy::Deallocate(); }

    // Nothing without a page; a second call finds none.
    void Deallocate() override
    {
        if (!this->mPage)
            return;
        for (uint32_t i = 0; i < this->mCount; ++i)
        {
            delete[] this->mPage[i].mpData;
            this->mPage[i].mpData = nullptr;
        }
        ZC_BufferedPolicy<T>::Deallocate();
    }

protected:
    ZC_OwnedElementsPolicy() = default;
};

} // namespace qmx
