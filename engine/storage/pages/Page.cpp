/*
 * Positions a view on one page of a paged file and gives access to its bytes. GoToLogicalPage
 * turns a logical index into a physical one through the inventory, GoToPhysicalPage stores that
 * page's offset, and Lock takes the bytes at this offset from the page's own iterator. Nested
 * locks only change a count; the last Unlock clears the physical index, so the page has to be
 * positioned again before it can be locked again.
 */
#include "engine/storage/pages/Page.h"

#include <cstddef>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/storage/files/I_LogicalFile.h"
#include "engine/storage/files/MakeNewFileIterator.h"
#include "engine/storage/pages/I_PageFile.h"
#include "engine/storage/pages/InventoryPage.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000;         // ERR_INTERNAL_ERROR
constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kIteratorKind = 1;              // read-write

} // namespace

Page::Page(I_PageFile* file, uint16_t headerSize)
    : mFile(file), mLogicalFile(file ? static_cast<I_LogicalFile*>(file->QueryInterface(IID_I_LogicalFile)) : nullptr),
      mHeaderSize(headerSize)
{
    // A null `file` ends here too, since the initializer then leaves mLogicalFile null.
    if (!mLogicalFile)
        throw xInternalError(kErrInvalidParameter);
    static_assert(IsIteratorKindOfEveryFile(kIteratorKind), "a page needs an iterator over any file");
}

Page::~Page()
{
    // One release is enough whatever the count, because nested locks never reached the iterator.
    if (mLockCount != 0)
        mIterator->Unlock(mLocked);
}

const INTERFACE_ITEM* Page::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

void Page::put_PhysicalIndex(uint32_t physical)
{
    mOffset = mFile->get_PageOffset(physical);
    mPhysicalIndex = physical;
}

void Page::MakeUndefined()
{
    Unlock();
    mLogicalIndex = 0;
}

void Page::Lock(bool forRead)
{
    // `forRead` matters only for the first lock; a page already held for reading is marked dirty
    // through UpgradeLockToWrite.
    if (mLockCount != 0)
    {
        ++mLockCount;
        return;
    }
    const uint32_t size = mFile->get_PageSize();
    // The last Unlock clears mPhysicalIndex but leaves mOffset, so the index test is what stops a
    // lock at an old offset.
    if (mPhysicalIndex == 0 || mOffset == 0 || size != kLockablePageSize)
        throw xInternalError(kErrInternal);
    if (!mIterator)
        mIterator = MakeNewFileIterator(mLogicalFile->get_FileStorage(), kIteratorKind);
    mIterator->put_Pos(mOffset);
    CachePtr<char> locked = mIterator->Lock(size, forRead);
    if (!locked || locked.begin() != locked.get() || locked.end() - locked.begin() < ptrdiff_t(size))
    {
        // The count is still 0, so neither Unlock nor the destructor would give this lock back.
        if (locked)
            mIterator->Unlock(locked);
        throw xInternalError(kErrInternal);
    }
    if (!forRead)
        mIterator->MarkLockChanged(locked);
    // SetMorePointers reads mLocked, so it runs last.
    mLocked = locked;
    mLockCount = 1;
    SetMorePointers();
}

void Page::Unlock()
{
    if (mLockCount == 0)
        return;
    if (--mLockCount != 0)
        return;
    mIterator->Unlock(mLocked);
    mLocked.Reset();
    ResetMorePointers();
    mPhysicalIndex = 0;
}

void Page::UnlockAll()
{
    while (mLockCount != 0)
        Unlock();
}

void Page::UpgradeLockToWrite()
{
    // Needs a lock to be held: mIterator is null before the first Lock, and mLocked is empty after
    // the last Unlock.
    mIterator->MarkLockChanged(mLocked);
}

bool Page::Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    DiagnoseReporter reporter(stream, level, kObjectLevel_Storage, String::sEmpty());
    if (reporter.IsWriteAllowed())
        stream->put("PAGE (").put(mPhysicalIndex).put(", ").put(mLogicalIndex).put(") ");
    const bool ok = DiagnoseSelf(stream, level);
    if (stream && level >= kVerbose_High)
        stream->put("\n");
    reporter.put_Result(ok);
    return ok;
}

bool Page::DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    if (stream && level >= kVerbose_High)
        stream->put("Not tested.");
    return true;
}

void Page::SetMorePointers()
{
    mData = mLocked.begin();
}

void Page::ResetMorePointers()
{
    mData = nullptr;
}

bool Page::GoToPhysicalPage(uint32_t physical)
{
    if (mLockCount != 0 && physical == mPhysicalIndex && physical <= mFile->get_PhysicalPageCount())
    {
        // Already locked on that page: the nested locks are given back and the
        // pointers set anew as a new lock would, without going to the cache again.
        mLockCount = 1;
        ResetMorePointers();
        SetMorePointers();
        return true;
    }
    // Must come before the new position is set: the last Unlock would reset the new index to 0,
    // and Lock on a page still held would only raise the count.
    UnlockAll();
    if (physical == 0 || physical > mFile->get_PhysicalPageCount())
    {
        mLogicalIndex = 0;
        return false;
    }
    put_PhysicalIndex(physical);
    Lock(true);
    return true;
}

bool Page::GoToLogicalPage(uint32_t logical)
{
    bool found = false;
    if (logical != 0 && logical <= mFile->get_LogicalPageCount())
    {
        const uint32_t physical = mFile->get_InventoryPage()->get_LogicalToPhysical(logical);
        found = physical != 0 && physical <= mFile->get_PhysicalPageCount() && GoToPhysicalPage(physical);
    }
    if (!found)
    {
        UnlockAll();
        mLogicalIndex = 0;
        return false;
    }
    // GoToPhysicalPage leaves the logical index as it was when it succeeds, so it is set here.
    mLogicalIndex = logical;
    return true;
}

} // namespace qmx
