/*
 * Carries the life cycle, the header and the pair counting that the index kinds share on top of
 * PageFile. Open leaves the header unread, which an inventory page count of 0 marks, and
 * EnsureHeaderRead loads and checks it on first use through the virtual InitOnOpen. Adds and
 * deletes find the page for the value, let the data page object change it, then adjust the
 * counters and mark the header dirty. What was derived from the pages is dropped whenever the file
 * may have changed. An attached Index2 follows the index through create, close and flush.
 */
#include "engine/index/Index_Imp.h"

#include <utility>

#include "base/object/AddOnSlots.h"
#include "engine/index/pages/IndexByteSwapAddOn.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

Index_Imp::Index_Imp(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file, const String& name,
                     I_Converter* converter)
    : Index_Imp(CopyOf(value), file, name, converter)
{
}

smart_ptr<I_Value> Index_Imp::CopyOf(const smart_ptr<const I_Value>& value)
{
    // The clone keeps the index independent of later changes to the caller's value.
    return value ? value->Clone(true) : smart_ptr<I_Value>();
}

Index_Imp::Index_Imp(smart_ptr<I_Value> ownBaseValue, const smart_ptr<I_File>& file, const String& name,
                     I_Converter* converter)
    : PageFile(file, kPageSize), mName(name), mBaseValue(std::move(ownBaseValue)), mConverter(converter)
{
    // Tests the member, since the parameter has been moved from. BaseValue dereferences it without
    // a check, so an index without a base value must not come into being.
    if (!mBaseValue)
        throw xIndexError(kErrIndex);
}

Index_Imp::~Index_Imp()
{
    // When a newer index has taken the aspect over, it must stay attached to that one.
    if (!mAspect || mAspect->get_Index() != this)
        return;
    // Until it is detached the aspect converts this file's pages through this object,
    // so the dirty ones are written now; a destructor can only drop a failure.
    try
    {
        if (get_IsOpen())
            PageFile::Flush();
    }
    catch (const xException&)
    {
    }
    // Outside the try block, so that the aspect lets go of this dying object even when the flush
    // failed.
    mAspect->put_Index(nullptr);
    try
    {
        const smart_ptr<I_AspectHost> host(get_FileStorage());
        const uint16_t slot = File_Aspect_ByteSwapped::kAspectID;
        // The slot is cleared only if it still holds this very aspect; another one there belongs
        // to someone else.
        if (host && host->get_Aspect(slot).get() == static_cast<I_Aspect*>(mAspect.get()))
            host->RemoveAspect(slot);
    }
    catch (const xException&)
    {
    }
}

const INTERFACE_ITEM* Index_Imp::GetInterfaceTable() const
{
    // Built once, on the first call, and shared by all objects.
    static const INTERFACE_ITEM table[] = {{IID_I_Index, OffsetOf<I_Index>(this)},
                                           {IID_I_PageFile, OffsetOf<I_PageFile>(this)},
                                           {IID_I_LogicalFile, OffsetOf<I_LogicalFile>(this)},
                                           {IID_I_Storage, OffsetOf<I_Index>(this)},
                                           {0, 0}};
    return table;
}

uint64_t Index_Imp::get_Size() const
{
    return get_FileStorage()->get_Size();
}

smart_ptr<I_Storage> Index_Imp::get_Index2Storage() const
{
    // The typed pointer is preferred when there is one. The result may be null, so callers test
    // it.
    if (mIndex2SM)
        return smart_ptr<I_Storage>(mIndex2SM);
    return smart_ptr<I_Storage>(mIndex2);
}

void Index_Imp::Create()
{
    if (const smart_ptr<I_Storage> index2 = get_Index2Storage())
        index2->Create();
    // Zeroed before the kind makes its catalogue pages, because the kind adds its pages to this
    // count.
    mCatalogCount = 0;
    mRecordCount = 0;
    mDistinctCount = 0;
    mReserved64 = 0;
    mReserved32 = 0;
    DropDerivedData();
    PageFile::Create();
    OnCreate_CreateCatalogPages();
}

void Index_Imp::Open()
{
    // A closed and reopened object must not keep the counters of its last opening.
    put_InventoryPageCount(0);
    DropDerivedData();
    PageFile::Open();
}

void Index_Imp::Close()
{
    // Index2 goes first, and only if open; the Flush that PageFile::Close causes then finds it
    // closed and passes over it.
    if (const smart_ptr<I_Storage> index2 = get_Index2Storage())
    {
        if (index2->get_IsOpen())
            index2->Close();
    }
    PageFile::Close();
    DropDerivedData();
}

void Index_Imp::Flush()
{
    PageFile::Flush();
    // The paged file's Close flushes too, after Index2 was closed.
    const smart_ptr<I_Storage> index2 = get_Index2Storage();
    if (index2 && index2->get_IsOpen())
        index2->Flush();
}

void Index_Imp::ReadHeader()
{
    PageFile::ReadHeader();
    // Bytes 0 to 7 belong to the paged file. The reads must keep the order and widths of
    // WriteHeader: 4 + 4 + 4 + 8 + 4 bytes, ending at 32.
    put_Pos(8);
    mCatalogCount = Read_ulong();
    mRecordCount = Read_ulong();
    mDistinctCount = Read_ulong();
    mReserved64 = Read_ullong();
    mReserved32 = Read_ulong();
}

void Index_Imp::WriteHeader()
{
    PageFile::WriteHeader();
    put_Pos(8);
    Write_ulong(mCatalogCount);
    Write_ulong(mRecordCount);
    Write_ulong(mDistinctCount);
    // The reserved numbers go back as they were read, so values found in an existing file survive
    // a rewrite.
    Write_ullong(mReserved64);
    Write_ulong(mReserved32);
}

void Index_Imp::InitOnOpen()
{
    // The pages may differ from those the directory describes.
    DropDerivedData();
    PageFile::InitOnOpen();
    const uint32_t inventoryPages = get_InventoryPageCount();
    // A file of 10 physical pages claiming 11 inventory pages is refused, as is one with 3
    // catalogue pages but only 2 logical pages.
    if (inventoryPages == 0 || inventoryPages > get_PhysicalPageCount() || mCatalogCount > get_LogicalPageCount())
    {
        // Back to unread, so that a later use runs into the same check rather than trusting these
        // counts.
        put_InventoryPageCount(0);
        throw xIndexError(kErrIndexCorrupted, mName.c_str());
    }
}

void Index_Imp::EnsureHeaderRead()
{
    // InitOnOpen is virtual, so a kind's own checks run here too. A closed index is left alone and
    // the counters keep their present values.
    if (get_InventoryPageCount() == 0 && get_IsOpen())
        InitOnOpen();
}

void Index_Imp::MakeNewPages()
{
    // Made once: a second run would replace page objects that are in use.
    if (mInventory)
        return;
    mInventory = new Index_Page_Inventory(this);
    mCatalogPage = new Index_Page_Catalog(this, 0);
    mDataPage = MakeNewDataPage();
    mPage = mDataPage.get();
}

void Index_Imp::DestroyPages()
{
    // The directory and the tables describe pages seen through the objects about to go.
    DropDerivedData();
    PageFile::DestroyPages();
    mCatalogPage = nullptr;
    mDataPage = nullptr;
}

uint32_t Index_Imp::get_RecordCount() const
{
    EnsureHeaderRead();
    return mRecordCount;
}

uint32_t Index_Imp::get_DistinctValuesCount() const
{
    EnsureHeaderRead();
    return mDistinctCount;
}

uint32_t Index_Imp::get_CatalogPageCount() const
{
    EnsureHeaderRead();
    return mCatalogCount;
}

uint32_t Index_Imp::get_DataPageCount()
{
    EnsureHeaderRead();
    const uint32_t logical = get_LogicalPageCount();
    // Example: 5 logical pages with 2 catalogue pages give 3 data pages. The comparison keeps the
    // unsigned difference from wrapping.
    return logical > mCatalogCount ? logical - mCatalogCount : 0;
}

bool Index_Imp::IsGoodDataPageNumber(uint32_t logical) const
{
    // With 2 catalogue pages and 5 logical pages, 3 to 5 are good.
    return logical > mCatalogCount && logical <= get_LogicalPageCount();
}

bool Index_Imp::IsGoodCatalogPageNumber(uint32_t logical) const
{
    return logical >= 1 && logical <= mCatalogCount;
}

void Index_Imp::AddPair(const smart_ptr<const I_Value>& value, uint32_t recID)
{
    // RecID 0 names no record and is refused before anything is read or changed.
    if (recID == 0)
        throw xIndexError(kErrIndex);
    EnsureHeaderRead();
    // True also for NULL, so the record count covers records without a stored pair: values 4, NULL
    // and 7 give a count of 3 with two pairs stored.
    if (AddPair_on_locked(value, recID))
    {
        ++mRecordCount;
        put_HeaderDirty(true);
    }
    mStatistics.Increment(Index_Statistics::kAddPair);
}

bool Index_Imp::AddPair_on_locked(const smart_ptr<const I_Value>& value, uint32_t recID)
{
    if (!value || value->get_IsNull())
        return true;
    TIndexContext context(value, recID);
    // Allows the page search to make a page when the value has none; a delete leaves this alone.
    context.create = true;
    FindPageToAdd(context);
    // The page's add marks each page it writes, when it writes it.
    mDataPage->AddPair(context);
    // Comes before the early return below, so it also runs for a pair that was already there.
    ResumeFenceOfAdd(context);
    // A pair stored twice would count its record twice.
    if (context.pairExisted)
        return false;
    if (context.distinctChanged)
    {
        ++mDistinctCount;
        put_HeaderDirty(true);
    }
    // When Index2 cannot take the new record it no longer matches this index, so it is thrown out.
    if (mIndex2SM && !mIndex2SM->OnRecordAdd(recID, context.distinctChanged, 0))
        ThrowOutIndex2(nullptr);
    mStatistics.Increment(Index_Statistics::kAddPair);
    return true;
}

void Index_Imp::DeletePair(const smart_ptr<const I_Value>& value, uint32_t recID)
{
    if (recID == 0)
        throw xIndexError(kErrIndex);
    EnsureHeaderRead();
    // NULL answers true here as well, which takes back what its add counted. The test for 0 keeps
    // the unsigned count from wrapping to 4294967295.
    if (DeletePair_on_locked(value, recID) && mRecordCount != 0)
    {
        --mRecordCount;
        put_HeaderDirty(true);
    }
    mStatistics.Increment(Index_Statistics::kDeletePair);
}

bool Index_Imp::DeletePair_on_locked(const smart_ptr<const I_Value>& value, uint32_t recID)
{
    if (!value || value->get_IsNull())
        return true;
    TIndexContext context(value, recID);
    // A pair to delete must have a page; finding none means the index contradicts the table.
    if (!FindPage(context))
        throw xIndexError(kErrIndexCorrupted, mName.c_str());
    mDataPage->DeletePair(context);
    // Set when the last pair of the value went; the count stops at 0 as the record count does.
    if (context.distinctChanged && mDistinctCount != 0)
    {
        --mDistinctCount;
        put_HeaderDirty(true);
    }
    mStatistics.Increment(Index_Statistics::kDeletePair);
    return true;
}

} // namespace qmx
