// qmx::BookMark: a position in an index, one end of a range search. Positions are
// entry numbers on a logical page; the two kinds without a position stand before the
// first entry (page 0, position 0) and after the last entry (page 0xFFFFFFFF,
// position 0xFFFF) of the whole index.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"

namespace qmx
{

class BookMark : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    enum EType : uint32_t
    {
        kBeforeFirst = 0,
        kAtPosition = 1,
        kAfterLast = 2
    };

    static constexpr uint32_t kLastPage = 0xFFFFFFFF;
    static constexpr uint16_t kLastPosition = 0xFFFF;

    // kAtPosition gives page 0 and position 0; use the other constructor for it.
    explicit BookMark(EType type);
    BookMark(uint32_t page, uint16_t position);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    EType get_Type() const { return mType; }
    uint32_t get_Page() const { return mPage; }
    uint16_t get_Position() const { return mPosition; }
    bool get_IsBeforeFirst() const { return mType == kBeforeFirst; }
    bool get_IsAfterLast() const { return mType == kAfterLast; }

private:
    EType mType;
    uint32_t mPage;
    uint16_t mPosition;
};

} // namespace qmx
