// qmx::InventoryPage: the logical-to-physical map of a paged file. Entry L (L = 1 ..
// logical page count), a u32 at byte 4096 + (L-1)·4 in the volume's byte order,
// holds the physical number of logical page L; the entries run across physical
// pages 1..I without any per-page header, P/4 to a page, and entries past the
// logical count are 0. Entries are read and written through the paged file's logical
// file; the object is never positioned or locked.
//
// DecodePhysicalNumber and OnDelete are hooks for inventories that keep flags in the
// entries (the index's); every scan below decodes the entries it reads.
//
// Entries 1..K are also kept in memory, as stored (flags included), in machine order,
// once the first look-up asked for one: a page search asks for several a step, and
// each read through the logical file costs a hundred instructions. The copy is read
// a chunk of entries at a time, into memory made for that chunk, as look-ups reach
// the chunk, so that the first search after an open reads and keeps the few
// chunks it needs and not the whole inventory (which grows with the file); a 0 in
// the copy is an entry not read yet (no page has physical number 0, and a stored 0
// is only read again). The copy follows
// every write made here (Update, Insert, Delete; moving a page updates its entry
// through Update) and is forgotten (Forget) whenever the file may have changed in
// another way: the paged file forgets it on create, open, reading its header and
// close. A write that throws leaves it forgotten. Entries past K are always read from
// the file.
#pragma once

#include <cstdint>

#include "engine/storage/pages/I_PageFile.h"
#include "engine/storage/pages/Page.h"
#include "engine/storage/pages/ChunkedArray.h"

namespace qmx
{

class InventoryPage : public Page
{
public:
    explicit InventoryPage(I_PageFile* file);

    // 1 when every step from logical page 2 to K goes to a lower physical number,
    // else 0 (also for K < 2).
    virtual uint8_t get_Fragmentation();
    // Entry L as stored; 0 for L = 0.
    virtual uint32_t get_LogicalToPhysical(uint32_t logical) { return StoredEntry(logical); }
    // The first L whose decoded entry is N, else 0.
    virtual uint32_t get_PhysicalToLogical(uint32_t physical);
    // Removes entry L of a page already gone (K no longer counts it): entries
    // L+1..K+1 move down, entry K+1 becomes 0, and an inventory page that is no
    // longer needed is given back. Nothing for L = 0 or L > K + 1.
    virtual void Delete(uint32_t logical);
    // Inserts entry L = N for a page already appended (K counts it), moving entries
    // L..K-1 up and first growing the inventory by a page when it is full.
    virtual void Insert(uint32_t logical, uint32_t physical);
    // Entry L = N; nothing for L = 0.
    virtual void Update(uint32_t logical, uint32_t physical);
    // Gives the last inventory page back when there are two or more: the last
    // physical page moves into it.
    virtual void DeleteEmptyPage();
    virtual uint32_t DecodePhysicalNumber(uint32_t entry) { return entry; }
    virtual void OnDelete(uint32_t) {}
    // Every entry 1..K is 1..T and their sum is that of I+1..T. "Inventory pages
    // OK.\n", or the lines of the failed checks, at level 3 or more.
    bool DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;

    uint32_t get_EntriesPerPage() const;

    // Drops the copy of the entries; the next look-up reads them again.
    void Forget();

protected:
    uint32_t StoredEntry(uint32_t logical)
    {
        // L = 0 wraps around and is read the slow way, which answers 0.
        const uint32_t* entry = mCopied && logical - 1 < mEntries.size() ? mEntries.Find(logical - 1) : nullptr;
        return entry && *entry != 0 ? *entry : ReadStoredEntry(logical);
    }
    // Entries read or moved at a time by the scans and moves.
    static constexpr uint32_t kBlock = 1024;
    // Entries of a chunk of the copy, read together. 512 bytes: a search reads one
    // entry a level, far apart, and a block of 1 KiB or more is a large request to
    // the allocator, which first gathers the small blocks freed before it (thousands
    // of instructions on the first search after an open).
    static constexpr uint32_t kCopyChunk = 128;
    static uint64_t EntryOffset(uint32_t logical) { return I_PageFile::kHeaderSize + (uint64_t(logical) - 1) * 4; }
    // Reads `count` entries from entry `first` on, in machine order.
    void ReadEntries(uint32_t first, uint32_t count, uint32_t* entries);
    // Moves `count` raw entries from entry `first` on one place up or down.
    void ShiftEntries(uint32_t first, uint32_t count, bool up);
    // Calls `visit`(L, decoded entry) for L = 1..count in order until it returns
    // false; reads the entries in blocks.
    template <class Visit> void ForEachEntry(uint32_t count, Visit visit);

private:
    // Room for the copy of entries 1..K, none of them read yet, made when it was
    // forgotten and K > 0.
    bool MakeCopy();
    // Entry L from the copy, its block read first when L was not read yet, or from
    // the file.
    uint32_t ReadStoredEntry(uint32_t logical);

    // Entry L at index L - 1 (0: not read yet); meaningful only while mCopied.
    ChunkedArray<uint32_t, kCopyChunk> mEntries;
    bool mCopied = false;
};

} // namespace qmx
