// qmx::Index_Imp: the common base of the index kinds. An index is a paged file of
// 4096-byte pages, normally embedded in a volume, whose logical pages 1..C are the
// kind's catalogue pages and C+1..L its data pages of sorted (value, RecID) pairs.
//
// Header (the first 4096 bytes; every number written with the typed writes of the
// logical file, so in the byte order of the volume that holds the file):
//   bytes 0-3     u32  page size (4096)                  } the paged file's
//   bytes 4-7     u32  inventory page count I            }
//   bytes 8-11    u32  catalogue page count C
//   bytes 12-15   u32  record count: pairs added minus pairs deleted, NULL pairs
//                      (never stored) included
//   bytes 16-19   u32  distinct value count
//   bytes 20-27   u64  reserved: 0 in a new file, otherwise carried unchanged
//   bytes 28-31   u32  reserved: the same
//   bytes 32-4095      zero
// Then the inventory pages and the pages of logical pages 1..L (see PageFile.h and
// Index_Page_Inventory.h). A new file holds the header, one inventory page and the
// kind's catalogue pages; data pages appear with the first stored pair.
//
// The header is read on first use after Open (AddPair, DeletePair,
// get_DataPageCount and therefore every search, Diagnose, DumpTo, Compact and the
// kinds' iterators); a header whose counts contradict the file throws xIndexError
// kErrIndexCorrupted with the index name, so that the table rebuilds the index.
//
// Byte order: pages other than the header and the inventory are converted by the
// kind's page byte swapper on their way through the cache when the volume's order is
// not the machine's; the stored value forms are never converted and every value
// operation on them gets get_NeedByteSwap as its swap flag.
//
// The index has one data page object, its only cursor: every search, add, delete and
// iterator positions it. A kind supplies the data page class (MakeNewDataPage), its
// catalogue pages (OnCreate_CreateCatalogPages) and its iterator.
#pragma once

#include <cstdint>

#include "base/sets/ArraySet.h"
#include "base/text/String.h"
#include "engine/index/IndexStatistics.h"
#include "engine/index/I_Index.h"
#include "engine/index/IndexContext.h"
#include "engine/index/pages/Index_Page_Catalog.h"
#include "engine/index/pages/Index_Page_Directory.h"
#include "engine/index/pages/Index_Page_Tables.h"
#include "engine/index/pages/Index_Page_Inventory.h"
#include "engine/index/pages/Index_Page_imp.h"
#include "engine/storage/pages/I_Page_ByteSwapper.h"
#include "engine/storage/pages/PageFile.h"

namespace qmx
{

class I_Converter;
class I_SM;
class Index_File_Aspect_ByteSwapped;
class MapSet;

class Index_Imp : public I_Index, public PageFile
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kPageSize = 4096;

    // Writes out the pages of a byte-swapped file and detaches its aspect, which
    // converts pages through this object (unless a newer index took it over).
    ~Index_Imp() override;

    // Rows: I_Index (952) and I_Storage (1902) at the first base, I_PageFile (1652)
    // and I_LogicalFile (1253) at the paged file.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool get_Exists() const override { return LogicalFile_Imp::get_Exists(); }
    bool get_IsOpen() const override { return LogicalFile_Imp::get_IsOpen(); }
    bool get_IsReadOnly() const override { return LogicalFile_Imp::get_IsReadOnly(); }
    // The size of the file underneath.
    uint64_t get_Size() const override;
    // Index2 first, then a new file with all counters 0 and the kind's catalogue
    // pages.
    void Create() override;
    // The header is read on first use.
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override { LogicalFile_Imp::ThrowOut(); }

    const String& get_Name() const override { return mName; }
    void put_Name(const UChar* name) override { mName = name ? String(name) : String(); }
    void put_Name(const String& name) override { mName = name; }
    bool get_IsUnique() const override { return false; }
    // The counters read the header first when it has not been read since Open, so
    // that an opened index never reports the counts of an empty one. Also answers
    // I_LogicalFile::get_IsEmpty.
    bool get_IsEmpty() const override { return get_RecordCount() == 0; }
    bool get_IsGood() const override { return true; }
    uint32_t get_RecordCount() const override;
    uint32_t get_DistinctValuesCount() const override;
    uint32_t get_CatalogPageCount() const override;
    uint32_t get_DataPageCount() override;
    smart_ptr<I_Value> get_BaseValue() const override { return mBaseValue; }
    // The same value without a counted reference, for the comparisons of a search.
    const I_Value& BaseValue() const { return *mBaseValue; }
    // get_NeedByteSwap without a virtual call, for the same comparisons.
    bool NeedByteSwap() const { return LogicalFile_Imp::get_NeedByteSwap(); }
    bool get_IsStandalone() const override { return mStandalone; }
    void put_IsStandalone(bool standalone) override { mStandalone = standalone; }
    smart_ptr<I_Unknown> get_Index2() const override { return mIndex2; }
    void put_Index2(const smart_ptr<I_Unknown>& index2) override;

    void AddPair(const smart_ptr<const I_Value>& value, uint32_t recID) override;
    bool AddPair_on_locked(const smart_ptr<const I_Value>& value, uint32_t recID) override;
    void DeletePair(const smart_ptr<const I_Value>& value, uint32_t recID) override;
    bool DeletePair_on_locked(const smart_ptr<const I_Value>& value, uint32_t recID) override;

    // Walks the logical pages asking each to take data from the next one.
    void Compact() override;
    // An "IndexFile" report section around the paged file's checks. A header or an
    // inventory that cannot be read makes the result false instead of throwing.
    // Also answers I_PageFile::Diagnose.
    bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;
    void DumpTo(const smart_ptr<I_OStream>& stream) override;

    bool ValueExists(const smart_ptr<const I_Value>& value, uint32_t* count) override;
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const I_Value>& value, uint32_t maxRecID) override;
    smart_ptr<ArraySet> FindAsArraySet(const smart_ptr<const I_Value>& value, uint32_t limit) override;
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const Range>& range, uint32_t maxRecID) override;
    smart_ptr<ArraySet> FindAsArraySet(const smart_ptr<const Range>& range, uint32_t limit) override;
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const ArrayOfValues>& values, uint32_t maxRecID) override;
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const RangeList>& ranges, uint32_t maxRecID) override;
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const ArrayOfValues>& values,
                                   const smart_ptr<const RangeList>& ranges, uint32_t maxRecID) override;
    smart_ptr<ArraySet> FindFirstN(uint32_t n, EOffset offset) override;
    // Null: the text kinds search text.
    smart_ptr<BitSet> FindStartsWith(const smart_ptr<const I_Value>& value, uint32_t maxRecID) override;
    smart_ptr<ArraySet> FindStartsWithAsArraySet(const smart_ptr<const I_Value>& value) override;
    smart_ptr<BitSet> FindEndsWith(const smart_ptr<const I_Value>& value, uint32_t maxRecID) override;
    smart_ptr<BitSet> FindContains(const smart_ptr<const I_Value>& value, uint32_t maxRecID) override;
    smart_ptr<BitSet> FindLike(const Predicate_Field& predicate, uint32_t maxRecID) override;
    smart_ptr<BitSet> FindRegEx(const Predicate_Field& predicate, uint32_t maxRecID) override;
    String SplitToWords(const String&) override { return String(); }
    void OpenIndex2(I_Field* field) override;
    void ThrowOutIndex2(I_Field* field) override;
    Index_Statistics* get_Statistics() override { return &mStatistics; }

    // The paged file's header, then C, the record count, the distinct count and the
    // reserved u64 and u32 from byte 8 on.
    void ReadHeader() override;
    void WriteHeader() override;
    // Diagnoses the data pages in order until one fails; "OK." at level 3 or more
    // when all pass.
    bool Diagnose_Pages(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;
    virtual void Repair() {}
    virtual bool get_IndexByWords() const { return false; }
    // Positions the data page object on the page for the context's value (see
    // Index_Imp_Search.cpp); false, with the page left as it was, when there is no
    // data page and the context does not ask to make one.
    virtual bool FindPage(TIndexContext& context);
    // The page search of an add; FindPage here.
    virtual void FindPageToAdd(TIndexContext& context) { FindPage(context); }
    // Counts every write of a page of the file, every page made or deleted and every
    // drop of the derived data: a place found while it stays the same is still the
    // place.
    uint32_t get_PageWrites() const { return mPageWrites; }
    virtual bool IsGoodDataPageNumber(uint32_t logical) const;
    virtual bool IsGoodCatalogPageNumber(uint32_t logical) const;
    // The inventory, the catalogue page object and the kind's data page, which
    // becomes the work page.
    void MakeNewPages() override;
    void DestroyPages() override;
    // A new data page at L for the context's value, marked new and empty.
    virtual void MakeNewEmptyLogicalPage(TIndexContext& context, uint32_t logical);
    // Fills an empty index with sorted (key, RecID) pairs through the kind's
    // iterator; the keys are decoded with PutKeyIntoValue (MapSet.h).
    virtual void LoadMapSet(const MapSet& map);
    // Positions the data page on the page of the span context.lowPage..highPage
    // that FindPage answers, comparing as few pages as it can: by estimate from
    // the order keys of the pages seen when the kind has them, else by bisection.
    virtual void SearchPages(TIndexContext& context);
    // The kind's comparison of the context's value with data page L: through the
    // directory when it knows the page, else on the page, which is then positioned
    // and remembered.
    int32_t ComparePage(uint32_t logical, TIndexContext& context);
    // ComparePage for a kind that compares by order keys (Index_Page_imp::
    // ContextOrderKey), given the context's key: from the directory's table of keys
    // when it holds the page's, else by ComparePage, after which the table takes the
    // keys of the page's known entry.
    int32_t ComparePageByKeys(uint32_t logical, uint64_t key, TIndexContext& context);
    // The comparison of the context's order key with page L's keys in the
    // directory's table, into `result`, when the table holds them; false otherwise.
    bool CompareFilledKeys(uint32_t logical, uint64_t key, TIndexContext& context, int32_t& result) const;
    // The kind's comparison of the context's value with data page L through the
    // directory, into `result`, when it knows the page; false otherwise.
    bool CompareKnownPage(uint32_t logical, TIndexContext& context, int32_t& result);
    // Makes the directory fit the data pages and remembers the positioned page;
    // every page search starts here. True when the directory now describes the page
    // the data page object stands on. The page's fence is not read again when the
    // last page search, or the last add through the page it wrote, left the object
    // on a page the directory knew and neither the object nor any page of the file
    // has moved or been written since (look-ups one after another, a check of a new
    // key after the add of the last one).
    bool PrepareDirectory();
    // A page object of this file marked its page dirty.
    void OnPageWritten(const Page& page);
    virtual void DefinePageRange(TIndexContext& context);
    virtual smart_ptr<Index_Page_imp> MakeNewDataPage() = 0;
    // Makes the kind's catalogue pages, raises C and marks the header dirty.
    virtual void OnCreate_CreateCatalogPages() = 0;
    // Narrows the context's page span around the current page after a comparison.
    virtual void OptimizeRange(TIndexContext& context);
    // Both bookmarks of the range and the estimate (0 when the range lies outside
    // the stored values; at most the record count otherwise).
    virtual void SetBookmarks(const Range& range, TIndexSearchContext& context);

    // The paged file's InitOnOpen, then the header's counts against the file: no
    // inventory page, more inventory pages than pages, or more catalogue pages than
    // logical pages throw xIndexError kErrIndexCorrupted with the name (and leave
    // the header unread).
    void InitOnOpen() override;
    // The paged file's, with the directory kept in step.
    void OnMakeNewLogicalPage(uint32_t logical, uint32_t physical) override;
    void OnDeleteLogicalPage(uint32_t logical, uint32_t physical) override;
    // The lazy header read: InitOnOpen while the inventory page count is 0 and the
    // file is open.
    void EnsureHeaderRead();
    void EnsureHeaderRead() const { const_cast<Index_Imp*>(this)->EnsureHeaderRead(); }

    // When `file` lies in a volume of the other byte order: attaches an
    // Index_File_Aspect_ByteSwapped to it (or takes over the one an earlier index
    // over the file attached) and returns true; the kind then sets its page byte
    // swapper. False otherwise.
    bool AttachByteSwappedAspect(const smart_ptr<I_File>& file);
    // The cache's conversions of one page of the file: header and inventory pages are
    // left alone (their numbers are converted by the typed reads and writes), every
    // other page goes to the page byte swapper with the work page's layout.
    void SwapPageBytesToNative(const CachePtr<char>& page);
    void SwapPageBytesFromNative(const CachePtr<char>& page);

    Index_Page_imp* get_DataPage() const { return mDataPage.get(); }
    Index_Page_Catalog* get_CatalogPage() const { return mCatalogPage.get(); }
    Index_Page_Inventory* get_IndexInventory() const { return static_cast<Index_Page_Inventory*>(mInventory.get()); }
    const smart_ptr<I_Page_ByteSwapper>& get_PageByteSwapper() const { return mSwapper; }
    I_Converter* get_Converter() const { return mConverter; }
    // The tables the data page object derives from pages it stood on.
    Index_Page_Tables& get_PageTables() { return mPageTables; }
    // What the page searches know of each data page.
    const Index_Page_Directory& get_Directory() const { return mDirectory; }
    // The prefixes of data page L's first and last value that its known directory
    // entry holds, from the directory's array of them (filled from the entry on the
    // first ask); null when the entry is not known or holds none.
    const Index_Page_Directory::FencePrefixes* KnownPrefixes(uint32_t logical)
    {
        const Index_Page_Directory::FencePrefixes* prefixes = mDirectory.FilledPrefixes(logical);
        return prefixes ? prefixes : mDirectory.FillPrefixes(logical);
    }

protected:
    // Over `file` with 4096-byte pages; keeps a copy of `value` (with its content),
    // the name and the converter (not owned).
    Index_Imp(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file, const String& name,
              I_Converter* converter);
    // The same over a base value the index owns already: a subclass that fits the
    // value to its pages hands over its fitted copy instead of having it copied again.
    Index_Imp(smart_ptr<I_Value> ownBaseValue, const smart_ptr<I_File>& file, const String& name,
              I_Converter* converter);
    // A copy of `value` with its content; null for null.
    static smart_ptr<I_Value> CopyOf(const smart_ptr<const I_Value>& value);

    void put_CatalogPageCount(uint32_t count) { mCatalogCount = count; }
    void put_PageByteSwapper(const smart_ptr<I_Page_ByteSwapper>& swapper) { mSwapper = swapper; }
    // The range's RecIDs into `set`; true when any was loaded. Counts "FIND RANGE".
    bool FindRange(const Range& range, BitSet& set);
    // Positions the data page object on L unless it is there; a page that cannot be
    // reached throws xIndexError kErrIndexCorrupted with the name.
    void PositionDataPage(uint32_t logical);

private:
    // The empty set a value search of a unique index fills: a kept answer that no one
    // else holds any more, or a new one kept for a later search.
    smart_ptr<ArraySet> UniqueAnswerSet();
    // The empty set a range search fills, with room for `capacity` ids: the kept
    // answer of the last range search when no one else holds it any more and it has
    // the room, else a new one kept in its place. A range over much of the index
    // answers with a large set, whose memory a new allocation would take fresh from
    // the system, page by page, in every search.
    smart_ptr<ArraySet> RangeAnswerSet(uint32_t capacity);
    // ComparePageByKeys for a page whose keys the table does not hold.
    int32_t ComparePageAndFillKeys(uint32_t logical, TIndexContext& context);
    void SwapPage(const CachePtr<char>& page, bool toNative);
    // The directory and the page tables are dropped whenever the file may have
    // changed underneath.
    void DropDerivedData();
    // The positioned data page's fence into the directory, when the page object
    // stands on the page the inventory gives for its logical index (true then).
    bool RememberPositionedPage();
    // After a page search: whether the directory knows the page it left the object
    // on, with the counts that must not change for that to hold. `start`: the same
    // at the start of the search, known when PrepareDirectory answered true; when
    // neither the object nor any page has moved or been written since, it holds.
    struct PositionedPage;
    void NotePositionedPage(const PositionedPage& start);
    // After an add: when its only write was of the page the object stands on and the
    // directory knew that page right before, the page's entry takes what the add
    // changed and the page is noted as positioned, so that the next page search
    // does not read its fence again.
    void ResumeFenceOfAdd(const TIndexContext& context);
    smart_ptr<I_Storage> get_Index2Storage() const;
    void DetachIndex2();
    smart_ptr<BitSet> FindByPredicate(const Predicate_Field& predicate, uint32_t maxRecID);

    String mName;
    smart_ptr<I_Value> mBaseValue;
    I_Converter* mConverter;
    smart_ptr<I_Unknown> mIndex2;
    I_SM* mIndex2SM = nullptr;
    uint32_t mCatalogCount = 0;
    uint32_t mRecordCount = 0;
    uint32_t mDistinctCount = 0;
    uint64_t mReserved64 = 0;
    uint32_t mReserved32 = 0;
    uint32_t mPageWrites = 0;
    // What NotePositionedPage saw.
    struct PositionedPage
    {
        bool known = false;
        uint32_t logical = 0;
        uint32_t moves = 0;
        uint32_t pageWrites = 0;
    };
    PositionedPage mPositioned;
    // The last data page write that OnPageWritten saw: by which object, of which page,
    // as which write, and whether the directory knew the page right before it.
    struct PageWrite
    {
        const Page* page = nullptr;
        uint32_t logical = 0;
        uint32_t physical = 0;
        uint32_t pageWrites = 0;
        bool known = false;
    };
    PageWrite mLastWrite;
    smart_ptr<Index_Page_imp> mDataPage;
    Index_Page_Directory mDirectory;
    Index_Page_Tables mPageTables;
    smart_ptr<Index_Page_Catalog> mCatalogPage;
    bool mStandalone = false;
    smart_ptr<I_Page_ByteSwapper> mSwapper;
    smart_ptr<Index_File_Aspect_ByteSwapped> mAspect;
    Index_Statistics mStatistics;
    // The last answers of UniqueAnswerSet, refilled once they are let go: a caller
    // as a rule still holds the last one (a result's selection) while it searches
    // again, and has let go the one before.
    smart_ptr<ArraySet> mAnswerSets[2];
    uint8_t mNextAnswerSet = 0;
    smart_ptr<ArraySet> mRangeAnswer; // RangeAnswerSet's
};

} // namespace qmx
