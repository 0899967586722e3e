// A minimal reference-counted object for the object-model tests: its table holds
// only the id-1 row, and its destructor counts how often it ran.
#pragma once

#include "base/object/I_Unknown.h"

namespace qmx::test
{

class Counted : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit Counted(int* destroyed = nullptr) : mDestroyed(destroyed) {}
    ~Counted() override
    {
        if (mDestroyed)
            ++*mDestroyed;
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
        return table;
    }

    // The current count; only for an object that already has a reference (at 0 the
    // Release below would delete it).
    int32_t RefCount() const
    {
        AddRef();
        return Release();
    }

private:
    int* mDestroyed;
};

} // namespace qmx::test
