/*
 * Keeps the pairs of a byte index as runs of data pages, one run per stored byte value, and looks
 * every run up in the groups page. Adds and deletes enter through Index_Imp, which calls FindPage
 * here: it takes the run from DefinePageRange, tries the current page, then searches the rest.
 * FindAsBitSet and FindAsArraySet compare nothing and load the whole run. The groups page is told
 * of data pages made and deleted, so that its bounds stay in step with the inventory.
 */
#include "engine/index/Index_Byte.h"

#include <algorithm>

#include "base/errors/xException.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/index/iterators/Index_Byte_Iterator.h"
#include "engine/index/pages/Index_Byte_Page.h"
#include "engine/index/pages/Index_Byte_Page_ByteSwapper.h"
#include "engine/index/pages/Index_Byte_Page_Catalog.h"
#include "engine/index/pages/Index_Byte_Page_Groups.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

namespace
{

// As a limit this means no limit; FindAsArraySet replaces it with the record count.
constexpr uint32_t kAll = 0xFFFFFFFF;

} // namespace

Index_Byte::Index_Byte(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file, const String& name)
    : Index_Imp(value, file, name, nullptr)
{
    // The swapper has to be in place before any page is loaded, because pages are converted on
    // their way through the cache.
    if (AttachByteSwappedAspect(file))
        put_PageByteSwapper(smart_ptr<I_Page_ByteSwapper>(new Index_Byte_Page_ByteSwapper));
}

Index_Byte::~Index_Byte()
{
    // The frame writes the pages out when it goes; the page objects outlive this part
    // (the data page holds the groups page), so their locks are given back first. A
    // destructor can only drop a failure.
    try
    {
        ReleaseCatalogPages();
    }
    catch (const xException&)
    {
    }
}

Index_Byte_Page_ByteSwapper* Index_Byte::get_ByteSwapper() const
{
    // Null when the volume has the machine's byte order, so callers test it. The cast holds
    // because the constructor sets no other swapper type.
    return static_cast<Index_Byte_Page_ByteSwapper*>(get_PageByteSwapper().get());
}

Index_Byte_Page* Index_Byte::get_BytePage() const
{
    return static_cast<Index_Byte_Page*>(get_DataPage());
}

void Index_Byte::ReleaseCatalogPages()
{
    // Both pointers are null before the pages are made and after DestroyPages, and this is also
    // called then, for instance by the destructor.
    if (mGroups)
        mGroups->UnlockAll();
    if (mCatalog)
        mCatalog->UnlockAll();
}

void Index_Byte::PositionCatalogPages()
{
    if (!mGroups || !mCatalog)
        throw xIndexError(kErrIndexCorrupted, get_Name().c_str());
    // Before the page is loaded: the load converts it by its offset.
    if (Index_Byte_Page_ByteSwapper* swapper = get_ByteSwapper())
        swapper->put_GroupPageOffset(get_PageOffset(get_IndexInventory()->get_LogicalToPhysical(1)));
    if (!mGroups->GoToLogicalPage(1) || !mCatalog->GoToLogicalPage(2))
        throw xIndexError(kErrIndexCorrupted, get_Name().c_str());
}

void Index_Byte::Close()
{
    // Must come before the frame's Close, while the page objects still exist and their content can
    // still reach the file.
    ReleaseCatalogPages();
    Index_Imp::Close();
}

void Index_Byte::Flush()
{
    ReleaseCatalogPages();
    Index_Imp::Flush();
}

smart_ptr<I_IndexIterator> Index_Byte::MakeNewIndexIterator()
{
    return smart_ptr<I_IndexIterator>(new Index_Byte_Iterator(this));
}

smart_ptr<Index_Page_imp> Index_Byte::MakeNewDataPage()
{
    // The data page is constructed with the groups page, so that one has to exist first.
    mGroups = new Index_Byte_Page_Groups(this);
    mCatalog = new Index_Byte_Page_Catalog(this);
    return smart_ptr<Index_Page_imp>(new Index_Byte_Page(this, mGroups));
}

void Index_Byte::DestroyPages()
{
    // The locks go back while the objects are still there; the members are cleared only after the
    // frame has dropped its own pages.
    ReleaseCatalogPages();
    Index_Imp::DestroyPages();
    mGroups = nullptr;
    mCatalog = nullptr;
}

void Index_Byte::OnCreate_CreateCatalogPages()
{
    MakeNewLogicalPage(1);
    MakeNewLogicalPage(2);
    // Create has set the count to 0, so this makes it 2, the value InitOnOpen insists on.
    put_CatalogPageCount(get_CatalogPageCount() + kCatalogPages);
    put_HeaderDirty(true);
    PositionCatalogPages();
}

void Index_Byte::InitOnOpen()
{
    Index_Imp::InitOnOpen();
    // The getter may itself trigger a header read, but not here: the frame's InitOnOpen has just
    // left a non-zero inventory page count.
    if (get_CatalogPageCount() != kCatalogPages)
    {
        // A count of 0 marks the header as unread, so the next use checks it again instead of
        // working with the refused one.
        put_InventoryPageCount(0);
        throw xIndexError(kErrIndexCorrupted, get_Name().c_str());
    }
    PositionCatalogPages();
}

Page* Index_Byte::get_Page(uint32_t logical)
{
    if (logical == 1)
        return mGroups.get();
    // With the count at 2, pages 3 and up are data pages; what falls through to the catalogue page
    // is 2, and also 0.
    if (logical > get_CatalogPageCount())
        return get_DataPage();
    return mCatalog.get();
}

void Index_Byte::OnDeleteLogicalPage(uint32_t logical, uint32_t physical)
{
    Index_Imp::OnDeleteLogicalPage(logical, physical);
    uint8_t b = 0;
    // The byte is looked up while the groups table still has the old bounds; the next call changes
    // them.
    mGroups->FindGroupOf(logical, &b);
    mGroups->OnLogicalPageDelete(b, logical);
}

void Index_Byte::MovePhysicalPage(uint32_t from, uint32_t to, bool zeroOld)
{
    // The move reads the page through the file: a page object must not keep a copy
    // of its own (an uncached file's window) or a lock on the place it leaves.
    ReleaseCatalogPages();
    Index_Byte_Page_ByteSwapper* swapper = get_ByteSwapper();
    // Only a move of the groups page itself concerns the swapper. It learns the new offset before
    // the move, so that the page is still recognised at its new place.
    if (swapper && from != 0 && swapper->GetOffsetOfGroupPage() == get_PageOffset(from))
        swapper->put_GroupPageOffset(get_PageOffset(to));
    Index_Imp::MovePhysicalPage(from, to, zeroOld);
}

bool Index_Byte::Diagnose_CatalogPages(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    const bool inventoryOK = Index_Imp::Diagnose_CatalogPages(stream, level);
    // A flush or a page move may have let the page go. Both checks run before their results are
    // combined, so a bad inventory does not hide the report on the groups.
    mGroups->EnsurePositioned();
    const bool groupsOK = mGroups->Diagnose(stream, kVerbose_Normal);
    return inventoryOK && groupsOK;
}

void Index_Byte::DefinePageRange(TIndexContext& context)
{
    const uint8_t b = Index_Byte_Page_Groups::ByteOf(*context.value);
    context.kindByte = b;
    if (mGroups->get_GroupSpan(b, &context.lowPage, &context.highPage))
        return;
    if (!context.create)
        throw xIndexError(kErrIndexByteRecListCorrupted);
    // Example: value 5 owns pages 3 to 4 and value 9 owns page 5. A first pair for value 7 gets
    // page 5, and the group of 9 moves up to page 6.
    const uint32_t logical = mGroups->CalcFirstLogicalIndexFor(b, nullptr);
    // The page first: when it cannot be made the groups page stays as it was.
    MakeNewEmptyLogicalPage(context, logical);
    mGroups->OnLogicalPageAdd(b, logical);
    context.lowPage = context.highPage = logical;
    // A new group means a new distinct value; AddPair_on_locked raises the distinct count on this
    // flag.
    context.distinctChanged = true;
}

bool Index_Byte::FindPage(TIndexContext& context)
{
    EnsureHeaderRead();
    PrepareDirectory();
    DefinePageRange(context);
    Index_Page_imp* page = get_DataPage();
    // A page just made for a new value is the whole span, so there is nothing to compare.
    if (context.newEmptyPage)
    {
        // The page object may still name the logical index that the new page took.
        if (!page->GoToLogicalPage(context.lowPage))
            throw xIndexError(kErrIndexCorrupted, get_Name().c_str());
        return true;
    }
    const uint32_t current = page->get_LogicalIndex();
    // Repeated work on one value often stays on the same page, so that page is tried first. It
    // must lie in this value's span: with a span of 5 to 9, page 7 qualifies and page 4 belongs to
    // another value.
    if (!page->get_IsUndefined() && context.pageSearch == 0 && current >= context.lowPage &&
        current <= context.highPage)
    {
        context.compareResult = page->Compare(context);
        if (context.compareResult == 0)
        {
            context.lowPage = context.highPage = current;
            return true;
        }
        // Even a miss helps: the comparison narrows the span that is left to search.
        OptimizeRange(context);
    }
    mCatalog->TuneRange(context);
    SearchPages(context);
    return true;
}

bool Index_Byte::FindGroup(const smart_ptr<const I_Value>& value, uint32_t* first, uint32_t* last)
{
    // NULL pairs are counted but never stored, so NULL has no group to find.
    if (!value || value->get_IsNull() || get_DataPageCount() == 0)
        return false;
    return mGroups->get_GroupSpan(Index_Byte_Page_Groups::ByteOf(*value), first, last);
}

smart_ptr<BitSet> Index_Byte::FindAsBitSet(const smart_ptr<const I_Value>& value, uint32_t maxRecID)
{
    uint32_t first = 0;
    uint32_t last = 0;
    if (!FindGroup(value, &first, &last))
        return nullptr;
    // maxRecID serves twice: it sizes the set and caps how many RecIDs are loaded.
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    uint32_t remaining = maxRecID;
    get_BytePage()->LoadPagesIntoSet(*set, first, last, remaining);
    get_Statistics()->Increment(Index_Statistics::kFindValue);
    return set;
}

smart_ptr<ArraySet> Index_Byte::FindAsArraySet(const smart_ptr<const I_Value>& value, uint32_t limit)
{
    uint32_t first = 0;
    uint32_t last = 0;
    if (!FindGroup(value, &first, &last))
        return nullptr;
    if (limit == kAll)
        limit = get_RecordCount();
    // Room for what the group can give, not for the whole index.
    const uint32_t recCount = mGroups->get_RecCountOf(Index_Byte_Page_Groups::ByteOf(*value));
    // With a limit of 10 and a group of 3 RecIDs the set gets room for 3.
    smart_ptr<ArraySet> set(new ArraySet(std::min(limit, recCount)));
    get_BytePage()->LoadPagesIntoSet(*set, first, last, limit);
    get_Statistics()->Increment(Index_Statistics::kFindValue);
    return set;
}

smart_ptr<I_Index> CreateIndex_Byte(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                                    const String& name)
{
    return smart_ptr<I_Index>(new Index_Byte(value, file, name));
}

} // namespace qmx
