// qmx::Index_NotUnique_Page_ByteSwapper: converts a non-unique data page (see
// Index_NotUnique_Page.h) between the volume's byte order and the machine's as the
// page cache loads and writes it: the two u16 counters, the u32 ValueCount of each
// entry and the u32 RecIDs at the page end are reversed; the value parts of the
// entries stay as they are (they are kept in the volume's order and compared with
// the index's swap flag). The entries are walked with SwapValueToNative and
// SwapValueFromNative, which answer the bytes of an entry's value part, so a kind
// with entries of another shape derives from this class.
//
// Counters are never trusted beyond the page: only the entries that lie wholly in
// the page and the RecIDs that fit it are converted.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/storage/pages/I_Page_ByteSwapper.h"

namespace qmx
{

class I_Value;
class Index_NotUnique_Page;

class Index_NotUnique_Page_ByteSwapper : public I_Page_ByteSwapper
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Index_NotUnique_Page_ByteSwapper();
    ~Index_NotUnique_Page_ByteSwapper() override;

    // Row: I_Page_ByteSwapper (1651).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Binds the swapper to a non-unique page object and takes a clone of its index's
    // base value with its byte length L; any other page leaves the swapper unbound,
    // and it then converts nothing.
    void put_Page(Page* page) override;
    void SwapFromNative(const CachePtr<char>& page) override;
    void SwapToNative(const CachePtr<char>& page) override;

    // The value part of the entry at `entry`: its bytes (L), left as they are.
    virtual uint32_t SwapValueToNative(char* entry);
    virtual uint32_t SwapValueFromNative(char* entry);

protected:
    Index_NotUnique_Page* mPage = nullptr;
    smart_ptr<I_Value> mValue; // a clone of the index's base value
    uint32_t mValueLength = 0; // L
    uint32_t mEntryLength = 0; // L + 4

private:
    void Swap(char* data, bool toNative);
};

} // namespace qmx
