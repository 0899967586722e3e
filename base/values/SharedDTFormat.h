// qmx::SharedDTFormat: a date/time format with a reference count, for an owner
// whose values may outlive it (a database proxy hands its format to the values of
// its fields, and the host may keep such a value after the proxy is gone). Every
// DTFormatHolder given one holds a reference, so the format lives until its owner
// and the last value that refers to it have let go, and a change the owner makes
// still reaches every value. Born with count 0 like the objects of I_Unknown; the
// count is a plain integer (one thread at a time).
#pragma once

#include <cstdint>

#include "base/values/DTFormat.h"

namespace qmx
{

struct SharedDTFormat : DTFormat
{
    int32_t AddRef() const { return ++mRefCount; }
    int32_t Release() const
    {
        const int32_t left = --mRefCount;
        if (left == 0)
            delete this;
        return left;
    }

private:
    mutable int32_t mRefCount = 0;
};

} // namespace qmx
