// Something stored that can be created, opened, closed, flushed and deleted: files,
// and links between tables, which keep their own storage.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"

namespace qmx
{

class I_Storage : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Storage;

    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual uint64_t get_Size() const = 0;
    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    // Deletes what is stored.
    virtual void ThrowOut() = 0;
};

} // namespace qmx
