// qmx::I_PageFile: a file of fixed-size logical pages behind a 4096-byte header,
// numbered from 1 and mapped to physical pages by an inventory (see PageFile.h for
// the byte layout). The VarChar file and the index object are paged files.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_OStream;
class InventoryPage;
class Page;

class I_PageFile : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_PageFile;
    // The bytes before physical page 1.
    static constexpr uint32_t kHeaderSize = 4096;

    // kHeaderSize.
    virtual uint32_t get_HeaderSize() const = 0;
    virtual uint32_t get_PageSize() const = 0;
    virtual uint32_t get_MinPhysicalPageCount() const = 0;
    virtual uint32_t get_PhysicalPageCount() const = 0;
    virtual uint32_t get_LogicalPageCount() const = 0;
    // 1 when every logical page lies before its predecessor, else 0.
    virtual uint8_t get_Fragmentation() = 0;
    // The work page, whatever the index; callers position it.
    virtual Page* get_Page(uint32_t index) = 0;
    virtual void ReadHeader() = 0;
    virtual void WriteHeader() = 0;
    // The file offset of physical page N; 0 for N = 0 and N above the count.
    virtual uint64_t get_PageOffset(uint32_t physical) const = 0;
    // A new zero page at the end; its physical number.
    virtual uint32_t AppendPage() = 0;
    virtual void DeleteLastPhysicalPage() = 0;
    virtual void MakeNewPages() = 0;
    virtual void MovePhysicalPage(uint32_t from, uint32_t to, bool zeroOld) = 0;
    // The new page becomes logical page L (later pages move up by one); its physical
    // number.
    virtual uint32_t MakeNewLogicalPage(uint32_t logical) = 0;
    // Later logical pages move down by one; the file shrinks by one page.
    virtual void DeleteLogicalPage(uint32_t logical) = 0;
    virtual void OnMakeNewLogicalPage(uint32_t logical, uint32_t physical) = 0;
    virtual void OnDeleteLogicalPage(uint32_t logical, uint32_t physical) = 0;
    virtual uint32_t get_InventoryPageCount() const = 0;
    // Does not write the header.
    virtual void put_InventoryPageCount(uint32_t count) = 0;
    virtual InventoryPage* get_InventoryPage() = 0;
    // Frees physical page I + 1 for the inventory: its data moves to a new last page.
    virtual void ReleasePlaceForInvPage() = 0;
    // True when the file is sound; lines go to `stream` when it is given.
    virtual bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level) = 0;
};

} // namespace qmx
