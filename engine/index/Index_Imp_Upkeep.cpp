// Upkeep of Index_Imp: compacting, diagnosing and dumping the pages, the bulk load,
// the companion sort map (Index2) and the byte order of the pages.
#include "base/errors/ErrorCodes.h"
#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/AddOnSlots.h"
#include "base/text/String.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/index/iterators/IndexIterator_Imp.h"
#include "engine/index/pages/IndexByteSwapAddOn.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/sorting/MapSet.h"
#include "engine/index/xIndexError.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/volumes/I_Volume.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000; // ERR_INTERNAL_ERROR

} // namespace

void Index_Imp::Compact()
{
    EnsureHeaderRead();
    DropDerivedData();
    if (get_LogicalPageCount() == 0)
        return;
    uint32_t logical = 1;
    mDataPage->GoToLogicalPage(logical);
    while (logical < get_LogicalPageCount())
    {
        if (!mDataPage->LoadDataFromNextPage())
            ++logical;
        mDataPage->GoToLogicalPage(logical);
    }
}

bool Index_Imp::Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    DiagnoseReporter reporter(stream, level, kObjectLevel_Field, String("IndexFile"));
    bool ok = false;
    try
    {
        EnsureHeaderRead();
        ok = PageFile::Diagnose(stream, level);
    }
    catch (const xIndexError&)
    {
        // A header or an inventory entry that cannot be used is what a diagnosis
        // reports, not a failure of the diagnosis.
        ok = false;
    }
    catch (const xOSFileError& error)
    {
        // So is a damaged file, the one error that names what it found.
        if (error.get_ErrorCode() != ERR_OS_FILE_DAMAGED)
            throw;
        if (stream && level >= kVerbose_Low)
        {
            stream->put(error.get_ErrorString().c_str());
            stream->put("\n");
        }
        ok = false;
    }
    reporter.put_Result(ok);
    return ok;
}

bool Index_Imp::Diagnose_Pages(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    const uint32_t count = get_LogicalPageCount();
    for (uint32_t logical = mCatalogCount + 1; logical <= count; ++logical)
    {
        if (!mDataPage->GoToLogicalPage(logical) || !mDataPage->Diagnose(stream, level))
            return false;
    }
    if (stream && level >= kVerbose_High)
        stream->put("OK.");
    return true;
}

void Index_Imp::DumpTo(const smart_ptr<I_OStream>& stream)
{
    EnsureHeaderRead();
    const uint32_t count = get_LogicalPageCount();
    if (count <= mCatalogCount)
        return;
    const smart_ptr<I_IndexIterator> iterator = MakeNewIndexIterator();
    const smart_ptr<I_Value> value = mBaseValue->Clone(false);
    for (uint32_t logical = mCatalogCount + 1; logical <= count; ++logical)
    {
        if (iterator)
            iterator->AttachToPage(logical, false);
        mDataPage->DumpTo(stream, iterator.get(), value.get());
    }
}

// The pairs come sorted by key (and by RecID within a key); each run of equal keys
// is one distinct value, appended with its RecIDs.
void Index_Imp::LoadMapSet(const MapSet& map)
{
    const uint32_t count = map.get_Count();
    if (count == 0)
        return;
    EnsureHeaderRead();
    const smart_ptr<I_IndexIterator> iterator = MakeNewIndexIterator();
    IndexIterator_Imp* appender = dynamic_cast<IndexIterator_Imp*>(iterator.get());
    if (!appender)
        throw xInternalError(kErrInternal);
    const smart_ptr<I_Value> value = mBaseValue->Clone(false);
    const MapSet::Item* items = map.get_Items();
    for (uint32_t first = 0; first < count;)
    {
        uint32_t end = first + 1;
        while (end < count && items[end].key == items[first].key)
            ++end;
        PutKeyIntoValue(items[first].key, *value);
        appender->AppendDistinctValue(*value, end - first);
        ++mDistinctCount;
        for (uint32_t i = first; i < end; ++i)
            appender->AppendRecID(items[i].id);
        first = end;
    }
    mRecordCount = count;
    put_HeaderDirty(true);
}

void Index_Imp::put_Index2(const smart_ptr<I_Unknown>& index2)
{
    mIndex2 = index2;
    mIndex2SM = index2 ? static_cast<I_SM*>(index2->QueryInterface(IID_I_SM)) : nullptr;
}

void Index_Imp::DetachIndex2()
{
    mIndex2SM = nullptr;
    mIndex2 = nullptr;
}

void Index_Imp::OpenIndex2(I_Field*)
{
    if (!mIndex2SM)
        return;
    if (!mIndex2SM->get_Exists())
        DetachIndex2();
    else if (!mIndex2SM->get_IsOpen())
        mIndex2SM->Open();
}

void Index_Imp::ThrowOutIndex2(I_Field*)
{
    if (!mIndex2SM || !mIndex2SM->get_Exists())
        return;
    // Keeps the map alive while it is thrown out, whoever else lets it go.
    const smart_ptr<I_Unknown> keep = mIndex2;
    if (mIndex2SM->get_IsOpen())
        mIndex2SM->Close();
    mIndex2SM->ThrowOut();
    DetachIndex2();
}

bool Index_Imp::AttachByteSwappedAspect(const smart_ptr<I_File>& file)
{
    const smart_ptr<I_File_Embedded> embedded(file);
    if (!embedded)
        return false;
    const smart_ptr<I_Volume> volume = embedded->get_Volume();
    const smart_ptr<I_AspectHost> host(file);
    if (!volume || !volume->get_NeedSwap() || !host)
        return false;
    // An index made over the file while an earlier one still lives takes its aspect
    // over: the aspect then converts through the newer index.
    const smart_ptr<I_Aspect> present = host->get_Aspect(File_Aspect_ByteSwapped::kAspectID);
    if (Index_File_Aspect_ByteSwapped* earlier = dynamic_cast<Index_File_Aspect_ByteSwapped*>(present.get()))
    {
        earlier->put_Index(this);
        mAspect = earlier;
        return true;
    }
    const smart_ptr<Index_File_Aspect_ByteSwapped> aspect(new Index_File_Aspect_ByteSwapped(file.get(), this));
    host->AddAspect(smart_ptr<I_Aspect>(aspect.get()));
    mAspect = aspect;
    return true;
}

void Index_Imp::SwapPage(const CachePtr<char>& page, bool toNative)
{
    const PageHeader* header = page.get_CurrentPageHeader();
    if (!mSwapper || !mDataPage || !header)
        return;
    const uint64_t firstDataOffset = (uint64_t(get_InventoryPageCount()) + 1) * kPageSize;
    if (header->offset < firstDataOffset)
        return;
    // The swapper points the work page's accessors at the page it converts; they
    // are pointed back so that the work page keeps reading its own page.
    char* const positioned = mDataPage->get_Data();
    mSwapper->put_Page(mDataPage.get());
    if (toNative)
        mSwapper->SwapToNative(page);
    else
        mSwapper->SwapFromNative(page);
    mDataPage->SetPointersTo(positioned, false);
}

void Index_Imp::SwapPageBytesToNative(const CachePtr<char>& page)
{
    SwapPage(page, true);
}

void Index_Imp::SwapPageBytesFromNative(const CachePtr<char>& page)
{
    SwapPage(page, false);
}

} // namespace qmx
