// qmx::Page: a movable view of one page of a paged file. While it is positioned the
// page is locked in the page cache (or, for a file in memory, is the file's own page)
// and its bytes are read and written in place through the data pointer; a page that
// is changed is marked dirty with UpgradeLockToWrite. Subclasses keep a page header of
// get_HeaderSize bytes at the start of every page and set pointers of their own into
// the page in SetMorePointers.
//
// A page is undefined while its physical index is 0; releasing its last lock makes
// it undefined. The paged file owns its page objects, so the page does not count its
// file.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/files/I_FileIterator.h"
#include "engine/storage/pages/CachePtr.h"

namespace qmx
{

class I_LogicalFile;
class I_OStream;
class I_PageFile;

class Page : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Pages are locked whole, so a page must be one cache page.
    static constexpr uint32_t kLockablePageSize = 4096;

    // `file` must also answer I_LogicalFile (xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER otherwise). The page reads and writes through an
    // iterator of its own over the file underneath, made at its first lock: a paged
    // file makes its page objects when it opens, and a session locks few of them.
    Page(I_PageFile* file, uint16_t headerSize);
    // Gives back a lock still held.
    ~Page() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    virtual uint16_t get_HeaderSize() const { return mHeaderSize; }
    virtual uint32_t get_PhysicalIndex() const { return mPhysicalIndex; }
    // Takes the offset of physical page N from the file; locks nothing.
    virtual void put_PhysicalIndex(uint32_t physical);
    virtual uint32_t get_LogicalIndex() const { return mLogicalIndex; }
    virtual void put_LogicalIndex(uint32_t logical) { mLogicalIndex = logical; }
    virtual uint64_t get_PageOffset() const { return mOffset; }
    virtual bool get_IsUndefined() const { return mPhysicalIndex == 0; }
    // Hooks for subclasses; nothing here.
    virtual void ReadHeader() {}
    virtual void WriteHeader() {}
    // Unlocks the page and forgets its logical index.
    virtual void MakeUndefined();
    // Hook for subclasses; false here.
    virtual bool LoadDataFromNextPage() { return false; }
    // Nested: only the first lock takes the page from the iterator. With `forRead`
    // false the page is taken for writing and marked dirty. Locking an undefined
    // page, a page size other than kLockablePageSize or a lock the iterator cannot
    // give throws xInternalError ERR_INTERNAL_ERROR.
    virtual void Lock(bool forRead);
    // Releases one lock; the last one gives the page back and makes it undefined.
    virtual void Unlock();
    // Marks the locked page dirty.
    virtual void UpgradeLockToWrite();
    // Frames "PAGE (physical, logical) " and DiagnoseSelf in a report section of
    // storage level; its result.
    virtual bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level);
    // "Not tested." at level 3 or more; true.
    virtual bool DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level);
    virtual void SetMorePointers();
    virtual void ResetMorePointers();
    // Releases the current lock, then takes physical page N for reading; false for 0
    // and above the physical page count, which leaves the page unpositioned with
    // logical index 0. A page locked on N keeps its one lock of the cache.
    virtual bool GoToPhysicalPage(uint32_t physical);
    // The page that the inventory gives for L, with logical index L; false for 0,
    // above the logical count or for an entry that names no physical page, which
    // leaves the page unpositioned with logical index 0.
    virtual bool GoToLogicalPage(uint32_t logical);

    // Releases every lock the page holds.
    void UnlockAll();
    uint32_t get_LockCount() const { return mLockCount; }
    // The first byte of the locked page (its page header comes first); null while
    // the page is not locked.
    char* get_Data() const { return mData; }
    const CachePtr<char>& get_CachePtr() const { return mLocked; }
    I_PageFile* get_PageFile() const { return mFile; }
    I_LogicalFile* get_LogicalFile() const { return mLogicalFile; }

protected:
    I_PageFile* mFile;
    I_LogicalFile* mLogicalFile;
    uint16_t mHeaderSize;
    char* mData = nullptr;

private:
    // Null until the first lock.
    smart_ptr<I_FileIterator> mIterator;
    uint32_t mLockCount = 0;
    CachePtr<char> mLocked;
    uint64_t mOffset = 0;
    uint32_t mPhysicalIndex = 0;
    uint32_t mLogicalIndex = 0;
};

} // namespace qmx
