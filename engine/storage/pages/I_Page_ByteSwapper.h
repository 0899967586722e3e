// Converts one 4096-byte page of a given layout between the machine's byte order
// and the file's, in place. One implementation per page layout.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "engine/storage/pages/CachePtr.h"

namespace qmx
{

class Page;

class I_Page_ByteSwapper : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Page_ByteSwapper;

    // The page object whose layout the next conversions follow.
    virtual void put_Page(Page* page) = 0;
    // Machine order to the file's order.
    virtual void SwapFromNative(const CachePtr<char>& page) = 0;
    // The file's order to machine order.
    virtual void SwapToNative(const CachePtr<char>& page) = 0;
};

} // namespace qmx
