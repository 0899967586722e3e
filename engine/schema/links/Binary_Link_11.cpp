/*
 * Links each left record with at most one right record by storing the partner's RecID in two
 * columns, one for each side. A lookup from either side reads one cell through the helpers of
 * Binary_Link_Imp, while get_IsLinked compares both cells. The columns exist only after
 * PrepareLink, which Create and Open run, and ThrowOut drops them again, so lookups and changes
 * need a link that has been created or opened. LinkRecords and UnlinkRecords make their checks
 * first and then write the two cells as a pair.
 */
#include "engine/schema/links/Binary_Link_11.h"

#include "base/io/I_Stream.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/text/NumberText.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/index/I_Index.h"
#include "engine/index/IndexFactory.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/iterators/IndexIterator_RecID.h"
#include "engine/index/iterators/IndexIterator_Ulong.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/storage/files/I_LogicalFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrLinkWrongTable = 0x81505;             // ERR_LINK_WRONG_TABLE
constexpr uint32_t kErrLinkedRecordsNotLinked = 0x81517;     // ERR_LINKED_RECORDS_NOT_LINKED
constexpr uint32_t kErrLinkedRecordsAlreadyLinked = 0x81518; // ERR_LINKED_RECORDS_ALREADY_LINKED
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;   // ERR_INTERNAL_INVALID_PARAMETER

// The side argument of get_IndexIterator for the left side of a link of a table to
// itself.
constexpr uint16_t kLeftSide = 1;

// Visits the left column before the right and skips one that is not made, so Close, Flush,
// ThrowOut and the size work on a link without columns.
template <class Step>
void ForEachColumn(const smart_ptr<I_LogicalFile>& left, const smart_ptr<I_LogicalFile>& right, Step step)
{
    if (left)
        step(*left);
    if (right)
        step(*right);
}

} // namespace

Binary_Link_11::~Binary_Link_11() = default;

int32_t Binary_Link_11::Release() const
{
    if (--mRefCount == 0)
    {
        delete this;
        // Returns a literal 0, because mRefCount went with the object.
        return 0;
    }
    return mRefCount;
}

void* Binary_Link_11::QueryInterface(uint32_t id) const
{
    // The static table is filled from the first object that asks and serves the later ones too;
    // the class is final, so the base offsets do not differ between objects. The zero entry ends
    // the table.
    static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_Link>(this)},
                                           {IID_I_Link2, OffsetOf<I_Link2>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

void Binary_Link_11::MakeNewLeftColumn()
{
    MakeNewColumn(*get_LeftTable(), FileName(kRole_LeftColumn), mLeftColumn);
}

void Binary_Link_11::MakeNewRightColumn()
{
    MakeNewColumn(*get_RightTable(), FileName(kRole_RightColumn), mRightColumn);
}

void Binary_Link_11::PrepareLink()
{
    MakeNewLeftColumn();
    MakeNewRightColumn();
    // The tables take the link by reference; the extra count keeps a link that nobody
    // holds yet alive while they pass it around, and is dropped without destroying it.
    AddRef();
    try
    {
        // For a link nobody holds, the count is 1 from AddRef and 2 with this pointer. Leaving the
        // block takes it back to 1 plus whatever the tables keep, so Release does not reach 0
        // here.
        const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
        get_LeftTable()->AddLink(self);
        get_RightTable()->AddLink(self);
    }
    catch (...)
    {
        // A plain decrement instead of Release: the caller still has the object after the throw,
        // and Release could delete it.
        --mRefCount;
        throw;
    }
    --mRefCount;
}

void Binary_Link_11::Create()
{
    PrepareLink();
    // PrepareLink only makes the column objects; their files come into being here.
    mLeftColumn->Create();
    mRightColumn->Create();
}

void Binary_Link_11::Open()
{
    // After ThrowOut both pointers are null, so opening the link again makes the columns and
    // registers the link anew. After a mere Close the columns are kept and just opened.
    if (!mLeftColumn && !mRightColumn)
        PrepareLink();
    ForEachColumn(mLeftColumn, mRightColumn,
                  [](I_LogicalFile& column)
                  {
                      if (column.get_Exists())
                          column.Open();
                      else
                          column.Create();
                  });
}

void Binary_Link_11::Close()
{
    ForEachColumn(mLeftColumn, mRightColumn, [](I_LogicalFile& column) { column.Close(); });
}

void Binary_Link_11::Flush()
{
    ForEachColumn(mLeftColumn, mRightColumn, [](I_LogicalFile& column) { column.Flush(); });
}

void Binary_Link_11::ThrowOut()
{
    // A file is thrown out of its volume closed.
    ForEachColumn(mLeftColumn, mRightColumn,
                  [](I_LogicalFile& column)
                  {
                      if (column.get_IsOpen())
                          column.Close();
                      column.ThrowOut();
                  });
    // Null pointers tell a later Open that the columns have to be made again.
    mLeftColumn = nullptr;
    mRightColumn = nullptr;
}

uint64_t Binary_Link_11::get_SizeOfLink() const
{
    uint64_t size = 0;
    ForEachColumn(mLeftColumn, mRightColumn, [&size](I_LogicalFile& column) { size += column.get_Size(); });
    return size;
}

bool Binary_Link_11::get_IsLinked(uint32_t* recIDs) const
{
    const uint32_t left = recIDs[0];
    const uint32_t right = recIDs[1];
    // Zero means no partner, so a pair holding it must not match a cell that is empty.
    if (left == 0 || right == 0)
        return false;
    // Both cells must agree. For left 3 and right 7, cell 3 of the left column holds 7 and cell 7
    // of the right column holds 3.
    return ReadColumnValue(left, mLeftColumn) == right && ReadColumnValue(right, mRightColumn) == left;
}

void Binary_Link_11::LinkRecords(uint32_t* recIDs)
{
    const uint32_t left = recIDs[0];
    const uint32_t right = recIDs[1];
    CheckRecordExists(*get_LeftTable(), left);
    CheckRecordExists(*get_RightTable(), right);
    // Tested before the cells are checked for being empty: a pair already linked has both cells
    // filled and would otherwise be reported as a power violation.
    if (get_IsLinked(recIDs))
        throw xLinkError(kErrLinkedRecordsAlreadyLinked, get_LinkName().c_str(), ToUCharPtr(left).c_str(),
                         ToUCharPtr(right).c_str());
    // Both sides are checked before either write, so a right record that is taken leaves the left
    // cell as it was.
    Check_Position_Empty(left, mLeftColumn);
    Check_Position_Empty(right, mRightColumn);
    // The partner is the value and the record picks the cell: linking left 3 with right 7 writes 7
    // into left cell 3, then 3 into right cell 7.
    WriteColumnValue(right, left, mLeftColumn);
    WriteColumnValue(left, right, mRightColumn);
    get_Statistics()->Increment(Link_Statistics::kLinkRecords);
}

void Binary_Link_11::UnlinkRecords(uint32_t* recIDs)
{
    const uint32_t left = recIDs[0];
    const uint32_t right = recIDs[1];
    // The test reads both cells, so the zeros below cannot wipe out a link with some other
    // partner.
    if (!get_IsLinked(recIDs))
        throw xLinkError(kErrLinkedRecordsNotLinked, get_LinkName().c_str(), ToUCharPtr(left).c_str(),
                         ToUCharPtr(right).c_str());
    WriteColumnValue(0, left, mLeftColumn);
    WriteColumnValue(0, right, mRightColumn);
    get_Statistics()->Increment(Link_Statistics::kUnlinkRecords);
}

void Binary_Link_11::UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection)
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Binary_Link::UnlinkRecords");
    // The partner comes from the column of the record's own side, and the pair is then passed on
    // in the order left, right. In a link of a table to itself both tests would hold, so the
    // record counts as the left one.
    if (IsLeft(table.get()))
        Link2Ex_Imp::UnlinkRecords(recID, ReadColumnValue(recID, mLeftColumn));
    else if (IsRight(table.get()))
        Link2Ex_Imp::UnlinkRecords(ReadColumnValue(recID, mRightColumn), recID);
    else
        throw xLinkError(kErrLinkWrongTable, table->get_Name().c_str(), get_LinkName().c_str());
}

uint32_t Binary_Link_11::CountLinkedFrom1ToMany(uint32_t recID) const
{
    // A one-to-one link has no many side; here the names mean from left to right, and the answer
    // is 0 or 1.
    return get_MatchedCount(recID, mLeftColumn);
}

uint32_t Binary_Link_11::CountLinkedFromManyTo1(uint32_t recID) const
{
    return get_MatchedCount(recID, mRightColumn);
}

smart_ptr<ArraySet> Binary_Link_11::FindLinkedFrom1ToMany(uint32_t recID) const
{
    return FindMatchedAsArraySet(recID, mLeftColumn);
}

smart_ptr<ArraySet> Binary_Link_11::FindLinkedFromManyTo1(uint32_t recID) const
{
    return FindMatchedAsArraySet(recID, mRightColumn);
}

smart_ptr<BitSet> Binary_Link_11::FindAllLinkedInManyTable() const
{
    // The null range covers the whole column. The cells of the left column hold right RecIDs, so
    // the set is made for the right table.
    return FindMatchedAsBitSet(smart_ptr<const Range>(), mLeftColumn, *get_RightTable());
}

smart_ptr<BitSet> Binary_Link_11::FindAllLinkedIn1Table() const
{
    return FindMatchedAsBitSet(smart_ptr<const Range>(), mRightColumn, *get_LeftTable());
}

void Binary_Link_11::DeleteLinked_LeftTable(uint32_t recID)
{
    DeleteLinked_LeftTable_1To1(recID, mLeftColumn);
}

void Binary_Link_11::DeleteLinked_RightTable(uint32_t recID)
{
    DeleteLinked_RightTable_1To1(recID, mRightColumn);
}

bool Binary_Link_11::IsDeletionAllowedFromLeftTable(uint32_t recID) const
{
    // Only asks whether the deletion would be refused; nothing is thrown or changed.
    // DeleteLinked_LeftTable makes the check that throws.
    return !RestrictRefuses(get_LeftTable(), get_MatchedCount(recID, mLeftColumn));
}

bool Binary_Link_11::IsDeletionAllowedFromRightTable(uint32_t recID) const
{
    return !RestrictRefuses(get_RightTable(), get_MatchedCount(recID, mRightColumn));
}

smart_ptr<I_IndexIterator> Binary_Link_11::get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const
{
    // In a link of a table to itself the table pointer fits both sides, so only the side argument
    // can tell them apart.
    const bool leftSide = get_LeftTable() == get_RightTable() ? side == kLeftSide : IsLeft(table.get());
    // The right side offers (left record, right record) pairs in ascending order of
    // the left record: the left column read by position. The right column would give
    // them in right-record order, which a merge over ascending keys cannot use.
    if (!leftSide)
        return MakeNewIndexIterator_UlongByPosition(mLeftColumn);
    const smart_ptr<I_FieldEx> recIDField = get_LeftTable()->get_Record()->get_Field(1);
    return MakeNewIndexIterator_RecID(recIDField.get());
}

bool Binary_Link_11::Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level)
{
    String title(u"BinaryLink: ");
    title += get_LinkName();
    DiagnoseReporter reporter(report, level, kObjectLevel_Table, title);
    reporter.put_Result(true);
    return true;
}

void Binary_Link_11::Convert_25_26()
{
    // The columns receive the pairs: a link not opened yet makes and opens them first.
    if (!mLeftColumn || !mRightColumn)
        Open();
    // ConvertOldIndex returns false when there is no old left index, and the right one is then not
    // looked for. After a complete conversion the left index has been thrown out, so another call
    // copies nothing.
    if (ConvertOldIndex(*get_LeftTable(), "binary_link_left_0", kIndexKind_Unique, kRole_LeftIndex, mLeftColumn))
        ConvertOldIndex(*get_RightTable(), "binary_link_right_0", kIndexKind_Unique, kRole_RightIndex, mRightColumn);
}

} // namespace qmx
