/*
 * Carries what binary links share: the two tables and the owner, the catalogue items, the naming
 * and making of the link's files, the deletion rules, and lookups that work on a column of RecIDs
 * or on an index. Derived classes supply the files and the operations for each side, and the
 * general calls here pick the side by comparing table pointers. A deletion first consults the
 * rule, then collects the partners, unlinks them, and under cascade deletes them. A cell holding 0
 * means not linked, and record IDs start at 1 throughout.
 */
#include "engine/schema/links/Binary_Link_Imp.h"

#include "base/io/File_RAM.h"
#include "base/object/I_Database.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/sets/SetIterator.h"
#include "base/text/NumberText.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/index/I_Index.h"
#include "engine/index/IndexFactory.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/catalogue/CatalogueItem.h"
#include "engine/schema/links/LinkConversion.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "engine/storage/volumes/I_Volume.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInsufficientResources = 0x53000;    // ERR_INSUFFICIENT_RESOURCES
constexpr uint32_t kErrTableRecordNotFound = 0x70504;      // ERR_TABLE_RECORD_NOT_FOUND
constexpr uint32_t kErrLinkWrongTable = 0x81505;           // ERR_LINK_WRONG_TABLE
constexpr uint32_t kErrLinkWrongOwner = 0x81506;           // ERR_LINK_WRONG_OWNER
constexpr uint32_t kErrLinkPowerViolation = 0x81519;       // ERR_LINK_POWER_VIOLATION
constexpr uint32_t kErrLinkRestrictViolation = 0x81521;    // ERR_LINK_RESTRICT_VIOLATION
constexpr uint32_t kErrInternalError = 0x99000;            // ERR_INTERNAL_ERROR
constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// Volume slots of the database storage.
constexpr uint16_t kSlotData = 1;
constexpr uint16_t kSlotTemporary = 4;

// Column files are read and written through a read-write file iterator.
constexpr uint32_t kColumnIteratorKind = 1;
// A cell is one u32 holding the partner's RecID, the unit that Read_ulong and Write_ulong move.
constexpr uint32_t kCellSize = 4;
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

I_TableEx* AsTableEx(const smart_ptr<I_Table>& table)
{
    // The smart pointer ends with this statement, so the result carries no count of its own and
    // the table has to outlive its use by the link.
    return smart_ptr<I_TableEx>(table).get();
}

bool IsTemporaryTable(const smart_ptr<I_Table>& table)
{
    return table && table->get_IsTemporary();
}

bool IsStaticTable(const I_TableEx* table)
{
    return table && table->get_IsStatic();
}

smart_ptr<const I_Value> RecIDValue(uint32_t recID)
{
    smart_ptr<I_Value> value(CreateValueULong());
    value->put_ULong(recID);
    return smart_ptr<const I_Value>(value);
}

uint64_t CellPosition(uint32_t recID)
{
    // Record 1 lies at byte 0 and record 5 at byte 16. RecID 0 would wrap to a position about 16
    // GB into the file, so the callers that read or write a cell rule it out first.
    return uint64_t(recID - 1) * kCellSize;
}

smart_ptr<I_Link> AsLink(const smart_ptr<I_Link2>& link, const char* operation)
{
    // A null link and one that does not offer I_Link end in the same error, with the operation's
    // name in it.
    I_Link* answer = link ? static_cast<I_Link*>(link->QueryInterface(IID_I_Link)) : nullptr;
    if (!answer)
        throw xInternalError(kErrInternalInvalidParameter, operation);
    return smart_ptr<I_Link>(answer);
}

} // namespace

// The link is temporary as soon as one of its tables is, since it could not outlast that table's
// records. The left table becomes the owner; mOwner is initialised from mLeftTable, so mLeftTable
// must be declared before it.
Binary_Link_Imp::Binary_Link_Imp(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                                 const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right, uint16_t leftType,
                                 uint16_t rightType, EOnDeletion onDelete, EStorageType storageType, bool temporary)
    : Link2Ex_Imp(database, id, name, onDelete, kOnUpdate_SetNull,
                  temporary || IsTemporaryTable(left) || IsTemporaryTable(right)),
      mLeftTable(AsTableEx(left)), mRightTable(AsTableEx(right)), mLeftType(leftType), mRightType(rightType),
      mOwner(mLeftTable), mStorageType(storageType)
{
    // The base class received the rule unchecked; setting it again here applies the ban on cascade
    // for many-to-many links. It needs both side types, which are initialised by now.
    put_OnDelete(onDelete);
    put_IsStatic(IsStaticTable(mLeftTable) && IsStaticTable(mRightTable));
}

Binary_Link_Imp::~Binary_Link_Imp() = default;

bool Binary_Link_Imp::IsLeft(const I_Table* table) const
{
    // Compared as I_Table pointers, the type callers pass in. Null never matches, not even for a
    // link without a table on that side, and in a link of a table to itself IsLeft and IsRight
    // hold for the same table.
    return table && table == static_cast<const I_Table*>(mLeftTable);
}

bool Binary_Link_Imp::IsRight(const I_Table* table) const
{
    return table && table == static_cast<const I_Table*>(mRightTable);
}

void Binary_Link_Imp::put_OnDelete(EOnDeletion rule)
{
    // Refused before the base class stores anything, so the former rule stays in force.
    if (rule == kOnDelete_Cascade && mLeftType == kSideMany && mRightType == kSideMany)
        throw xInternalError(kErrInternalInvalidParameter, "Binary_Link::put_OnDelete");
    Link_Imp::put_OnDelete(rule);
}

smart_ptr<I_Table> Binary_Link_Imp::get_Table(uint32_t branch) const
{
    if (branch == 1)
        return smart_ptr<I_Table>(mLeftTable);
    if (branch == 2)
        return smart_ptr<I_Table>(mRightTable);
    return nullptr;
}

smart_ptr<I_Table> Binary_Link_Imp::get_Owner() const
{
    return smart_ptr<I_Table>(mOwner);
}

void Binary_Link_Imp::put_Owner(smart_ptr<I_Table> table)
{
    // A null table takes the owner away. In a link of a table to itself the left side is chosen,
    // which is the same table anyway.
    if (!table)
        mOwner = nullptr;
    else if (IsLeft(table.get()))
        mOwner = mLeftTable;
    else if (IsRight(table.get()))
        mOwner = mRightTable;
    else
        throw xLinkError(kErrLinkWrongOwner, table->get_Name().c_str(), get_LinkName().c_str());
    // Stored as the table's ID, with 0 for no owner, which is how ReadLinkProperties reads it
    // back. A table of neither side has thrown before this point.
    WriteItem(kSysItem_LinkOwner, mOwner ? mOwner->get_ID() : 0);
}

void Binary_Link_Imp::DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool, ERecursionDirection)
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "inTable == NULL");
    if (IsLeft(table.get()))
    {
        // Applies the deletion rule and may throw under restrict, before the right-side pairs
        // below are touched.
        DeleteLinked_LeftTable(recID);
        // A record of a link of a table to itself may also be the right record of a
        // pair; the deletion must not leave that pair naming it.
        if (mLeftTable == mRightTable)
            UnlinkRecords_RightRecID_Set(smart_ptr<Set>(FindLinkedFromManyTo1(recID)), recID);
    }
    else if (IsRight(table.get()))
        DeleteLinked_RightTable(recID);
    else
        throw xLinkError(kErrLinkWrongTable, table->get_Name().c_str(), get_LinkName().c_str());
}

void Binary_Link_Imp::UpdateLinkedRecords(uint32_t, smart_ptr<I_Table> table, bool, ERecursionDirection)
{
    // The link stores RecIDs and no field values, so an updated record leaves nothing to change
    // here.
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Binary_Link::UpdateLinkedRecords");
}

bool Binary_Link_Imp::IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t, ERecursionDirection) const
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Binary_Link::IsUpdateAllowedFor");
    return true;
}

bool Binary_Link_Imp::IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                                           ERecursionDirection direction) const
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Binary_Link::IsDeletionAllowedFor");
    // With one table on both sides the pointer cannot name the side, so the direction does:
    // kToParent asks as the right record, other directions as the left one.
    if (mLeftTable == mRightTable)
    {
        if (!IsLeft(table.get()))
            return true;
        return direction == kToParent ? IsDeletionAllowedFromRightTable(recID) : IsDeletionAllowedFromLeftTable(recID);
    }
    if (IsLeft(table.get()))
        return IsDeletionAllowedFromLeftTable(recID);
    if (IsRight(table.get()))
        return IsDeletionAllowedFromRightTable(recID);
    // A table that is on neither side is not held back by this link. DeleteLinkedRecords, in
    // contrast, throws for such a table.
    return true;
}

void Binary_Link_Imp::FlushLink(bool flushTables)
{
    // The tables go first, then the link's own files. A missing table or one without storage is
    // skipped.
    if (flushTables)
        for (I_TableEx* table : {mLeftTable, mRightTable})
            if (const smart_ptr<I_TableStorage> storage = table ? table->get_Storage() : nullptr)
                storage->Flush();
    Flush();
    get_Statistics()->Increment(Link_Statistics::kFlush);
}

smart_ptr<I_ForeignPlugin> Binary_Link_Imp::get_ForeignPlugin()
{
    return smart_ptr<I_ForeignPlugin>(static_cast<I_ForeignPlugin*>(this));
}

void Binary_Link_Imp::WriteItem(SysItemKind kind, int32_t value) const
{
    // Without a writable schema nothing is stored, so a change such as a new owner then lives only
    // in memory.
    if (const smart_ptr<I_Schema> schema = get_WritableSchema())
        schema->SetProperty(Self(), kind, value);
}

void Binary_Link_Imp::WriteLinkProperties()
{
    if (!get_WritableSchema())
        return;
    Link_Imp::WriteLinkProperties();
    WriteItem(kSysItem_LeftTable, mLeftTable ? mLeftTable->get_ID() : 0);
    WriteItem(kSysItem_RightTable, mRightTable ? mRightTable->get_ID() : 0);
    WriteItem(kSysItem_LeftType, mLeftType);
    WriteItem(kSysItem_RightType, mRightType);
    WriteItem(kSysItem_StorageType, static_cast<int32_t>(mStorageType));
    WriteItem(kSysItem_LinkOwner, mOwner ? mOwner->get_ID() : 0);
}

void Binary_Link_Imp::ReadLinkProperties()
{
    // The base class reads its part first; the static flag is consulted further down.
    Link_Imp::ReadLinkProperties();
    if (const smart_ptr<I_Schema> schema = get_Schema())
    {
        const smart_ptr<I_Database> database = get_Database();
        const CatalogueItem item(*schema, database.get(), Self());
        const int32_t ownerID = schema->GetPropertyAsLong(Self(), kSysItem_LinkOwner, nullptr);
        // Cleared first, so an owner ID of 0 leaves the link without an owner instead of with the
        // left table set by the constructor.
        mOwner = nullptr;
        if (ownerID != 0)
        {
            // The owner is one of the link's own tables.
            if (mLeftTable && mLeftTable->get_ID() == ownerID)
                mOwner = mLeftTable;
            else if (mRightTable && mRightTable->get_ID() == ownerID)
                mOwner = mRightTable;
            else
                item.Refuse(kSysItem_LinkOwner, ownerID, String("which names neither table of the link"));
        }
        if (get_IsStatic())
            CheckLink_StaticWay();
    }
    // Comes last, after the properties are read, and runs even when there is no schema.
    Open();
}

smart_ptr<ArraySet> Binary_Link_Imp::FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                                           smart_ptr<const I_Table> toTable, ERecursionDirection) const
{
    if (!fromTable || !toTable)
        throw xInternalError(kErrInternalInvalidParameter, "Binary_Link::FindExclusivelyLinked");
    // The direction handed in is not used: the two tables already say which way to look, and the
    // base class is asked with kToChild.
    return Link2Ex_Imp::FindExclusivelyLinked(recID, fromTable, toTable, kToChild);
}

void Binary_Link_Imp::DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool, ERecursionDirection)
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "inTableA != NULL");
    I_TableEx* side = nullptr;
    I_TableEx* other = nullptr;
    // Holds the linked records of the other table. They are collected while the link's files still
    // exist, because the files are thrown out below.
    smart_ptr<BitSet> linked;
    if (IsLeft(table.get()))
    {
        side = mLeftTable;
        other = mRightTable;
        linked = FindAllLinkedInManyTable();
    }
    else if (IsRight(table.get()))
    {
        side = mRightTable;
        other = mLeftTable;
        linked = FindAllLinkedIn1Table();
    }
    else
        throw xLinkError(kErrLinkWrongTable, table->get_Name().c_str(), get_LinkName().c_str());
    // Under restrict this throws while both the records and the link are still untouched. Under
    // cascade it is true only when the given table is the owner; otherwise the pairs go and the
    // records stay.
    if (CheckDeletionRule(side, linked ? linked->get_Count() : 0))
        DeleteRecords(smart_ptr<Set>(linked), other);
    // Dropping the files and creating them afresh clears all pairs at once, without unlinking them
    // one by one.
    Close();
    ThrowOut();
    Create();
}

void Binary_Link_Imp::CopyLinksFrom(smart_ptr<I_Link2> source)
{
    const smart_ptr<I_Link> from = AsLink(source, "Binary_Link::CopyLinksFrom");
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    // The checks come before the copying, so a source that does not fit is refused before any pair
    // is written.
    ConvertLink_Checks(from, self);
    Convert_LinkData_To_BinaryLink(from, self);
}

void Binary_Link_Imp::CopyLinksFrom(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second)
{
    const smart_ptr<I_Link> firstLink = AsLink(first, "Binary_Link::CopyLinksFrom");
    const smart_ptr<I_Link> secondLink = AsLink(second, "Binary_Link::CopyLinksFrom");
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    // Two source links make up one many-to-many link, with this link as the target, so the checks
    // take all three.
    ConvertLinks_To_MM_Checks(firstLink, secondLink, self);
    Convert_LinksData_To_MM(firstLink, secondLink, self);
}

uint32_t Binary_Link_Imp::DetectRelationType() const
{
    const auto isKind = [](uint16_t kind) { return kind == kSideOne || kind == kSideMany; };
    if (!isKind(mLeftType) || !isKind(mRightType))
        throw xInternalError(kErrInternalError);
    // The types are checked first because the subtraction is unsigned and would wrap for a sum
    // above 2. Only the sum counts, so one-to-many and many-to-one give the same number.
    return 2u - mLeftType - mRightType;
}

// Packs the link's ID into bits 0-31, the file kind into bits 32-47 and the role from bit 48 up,
// so files of one link differ in the role alone. For ID 5 and role 2 the result is 2 x 2^48 + kind
// x 2^32 + 5. An ID of -1 gives 0xFFFFFFFF in the low half and leaves the kind intact.
uint64_t Binary_Link_Imp::FileName(EFileRole role) const
{
    // The ID widens through 32 unsigned bits, so a negative one stays in bits 0-31.
    return uint64_t(static_cast<uint32_t>(get_ID())) | uint64_t(static_cast<uint16_t>(kEmbFile_Link)) << 32 |
           uint64_t(role) << 48;
}

smart_ptr<I_Volume> Binary_Link_Imp::ChooseLinkVolume(const I_TableEx& table) const
{
    const smart_ptr<I_DatabaseEx> database = table.get_DatabaseEx();
    const smart_ptr<I_DatabaseStorage> storage = database ? database->get_Storage() : nullptr;
    // Null passes up through MakeNewStorage, and MakeNewColumn and MakeNewIndex turn it into an
    // exception.
    if (!storage)
        return nullptr;
    // The link's own temporary flag decides, not the table's: a permanent table linked with a
    // temporary one has its column in the temporary volume.
    return storage->get_Volume(get_IsTemporary() ? kSlotTemporary : kSlotData, false);
}

smart_ptr<I_File> Binary_Link_Imp::MakeNewStorage(const I_TableEx& table, uint64_t numericName) const
{
    EStorageType storageType = mStorageType;
    // The default is settled by the database of the table passed in, so the two sides of a link
    // between databases may be stored in different ways. The link's own setting is left as it is.
    if (storageType == kStorage_Default)
    {
        const smart_ptr<I_DatabaseEx> database = table.get_DatabaseEx();
        const smart_ptr<I_DatabaseStorage> storage = database ? database->get_Storage() : nullptr;
        if (storage)
            storageType = storage->get_StorageType();
    }
    // Decided before a volume is looked for, so a link in RAM needs none, and the numeric name
    // goes unused.
    if (storageType == kStorage_RAM)
    {
        // Counted as a File_RAM and handed over without a second count (see
        // TableStorage_Imp::MakeNewFile).
        smart_ptr<File_RAM> file(new File_RAM);
        return smart_ptr<I_File>(file.detach(), false);
    }
    const smart_ptr<I_Volume> volume = ChooseLinkVolume(table);
    return volume ? volume->MakeEmbeddedFile(numericName) : nullptr;
}

void Binary_Link_Imp::MakeNewColumn(const I_TableEx& table, uint64_t numericName,
                                    smart_ptr<I_LogicalFile>& column) const
{
    // The file is obtained before the column is replaced, so on failure the caller's pointer keeps
    // its former column. The new column is neither created nor opened here.
    const smart_ptr<I_File> file = MakeNewStorage(table, numericName);
    if (!file)
        throw xInsufficientError(kErrInsufficientResources);
    column = new LogicalFile_Imp(file, kColumnIteratorKind);
}

void Binary_Link_Imp::MakeNewIndex(const I_TableEx& table, const String& name, uint32_t indexKind, uint64_t numericName,
                                   smart_ptr<I_Index>& index) const
{
    const smart_ptr<I_File> file = MakeNewStorage(table, numericName);
    if (!file)
        throw xInsufficientError(kErrInsufficientResources);
    // The value only tells the index that its keys are unsigned longs, as RecIDs are; no key is
    // set.
    const smart_ptr<const I_Value> keyValue(CreateValueULong());
    index = CreateIndex(indexKind, keyValue, file, name, nullptr, nullptr);
}

void Binary_Link_Imp::CheckRecordExists(I_TableEx& table, uint32_t recID)
{
    if (!table.get_RecordExists(recID))
        throw xTableError(kErrTableRecordNotFound, ToUCharPtr(recID).c_str(), table.get_Name().c_str());
}

bool Binary_Link_Imp::ConvertOldIndex(const I_TableEx& table, const char* name, uint32_t indexKind, EFileRole role,
                                      const smart_ptr<I_LogicalFile>& column) const
{
    smart_ptr<I_Index> index;
    MakeNewIndex(table, String(name), indexKind, FileName(role), index);
    // Making the index object does not mean that storage has the index. The caller uses false to
    // tell that there was nothing to convert.
    if (!index || !index->get_Exists())
        return false;
    index->Open();
    Convert_25_26_Index_To_Column(index, column);
    index->Close();
    // Thrown out only once the pairs have been copied and the index closed; from then on the
    // column is their only home.
    index->ThrowOut();
    return true;
}

uint32_t Binary_Link_Imp::ReadColumnValue(uint32_t recID, const smart_ptr<I_LogicalFile>& column)
{
    // RecID 0 has no cell, and a cell the file does not reach was never linked.
    if (recID == 0 || CellPosition(recID) + kCellSize > column->get_Length())
        return 0;
    // The position belongs to the column and is shared with the other readers and writers, so it
    // is set afresh before each access.
    column->put_Pos(CellPosition(recID));
    return column->Read_ulong();
}

void Binary_Link_Imp::WriteColumnValue(uint32_t value, uint32_t recID, const smart_ptr<I_LogicalFile>& column)
{
    // RecID 0 is dropped silently, since its cell position would be far outside the column. A
    // value of 0, on the other hand, is an ordinary write that clears the cell.
    if (recID == 0)
        return;
    column->put_Pos(CellPosition(recID));
    column->Write_ulong(value);
}

void Binary_Link_Imp::Check_Position_Empty(uint32_t recID, const smart_ptr<I_LogicalFile>& column) const
{
    // The error names only the record whose cell is taken, not the partner found there.
    if (ReadColumnValue(recID, column) != 0)
        throw xLinkError(kErrLinkPowerViolation, get_LinkName().c_str(), ToUCharPtr(recID).c_str());
}

uint32_t Binary_Link_Imp::get_MatchedCount(uint32_t recID, const smart_ptr<I_LogicalFile>& column)
{
    return ReadColumnValue(recID, column) != 0 ? 1 : 0;
}

uint32_t Binary_Link_Imp::get_MatchedCount(uint32_t recID, const smart_ptr<I_Index>& index)
{
    // Stays 0 unless the index reports a count, and may exceed 1, unlike the answer from a column.
    uint32_t count = 0;
    index->ValueExists(RecIDValue(recID), &count);
    return count;
}

smart_ptr<ArraySet> Binary_Link_Imp::FindMatchedAsArraySet(uint32_t recID, const smart_ptr<I_LogicalFile>& column)
{
    const uint32_t partner = ReadColumnValue(recID, column);
    // No partner gives null, not an empty set, and the index version below keeps to the same rule.
    // Callers have to test the pointer before they walk the set.
    if (partner == 0)
        return nullptr;
    smart_ptr<ArraySet> found(new ArraySet(1));
    found->Append(partner);
    return found;
}

smart_ptr<ArraySet> Binary_Link_Imp::FindMatchedAsArraySet(uint32_t recID, const smart_ptr<I_Index>& index)
{
    smart_ptr<ArraySet> found = index->FindAsArraySet(RecIDValue(recID), kNoLimit);
    // An empty set is turned into null, so callers need not know whether a column or an index
    // stands behind the answer.
    return found && !found->get_IsEmpty() ? found : nullptr;
}

smart_ptr<BitSet> Binary_Link_Imp::FindMatchedAsBitSet(uint32_t recID, const smart_ptr<I_LogicalFile>& column,
                                                       const I_TableEx& otherTable)
{
    // Unlike the ArraySet lookups, this one answers with an empty set when there is no partner.
    // The set comes from the other table because partners are its records.
    smart_ptr<BitSet> found = otherTable.SelectNoneRecords();
    if (const uint32_t partner = ReadColumnValue(recID, column))
        found->Append(partner);
    return found;
}

smart_ptr<BitSet> Binary_Link_Imp::FindMatchedAsBitSet(uint32_t recID, const smart_ptr<I_Index>& index,
                                                       const I_TableEx& otherTable)
{
    return index->FindAsBitSet(RecIDValue(recID), otherTable.get_PhysicalRecordCount());
}

smart_ptr<BitSet> Binary_Link_Imp::FindMatchedAsBitSet(const smart_ptr<const Range>& range,
                                                       const smart_ptr<I_LogicalFile>& column,
                                                       const I_TableEx& otherTable)
{
    smart_ptr<BitSet> found = otherTable.SelectNoneRecords();
    // Whole cells only: a remainder of fewer than 4 bytes at the end is not counted.
    const uint64_t cells = column->get_Length() / kCellSize;
    // 64 bits: the bounds of the range may lie outside 1 .. cells, and an exclusive
    // bound of 0 must give an empty walk, not one from the top of 32 bits.
    int64_t first = 1;
    int64_t last = static_cast<int64_t>(cells);
    // A missing bound leaves the end of the column in force. With 10 cells, a range above 0 and
    // below 5 walks records 1 to 4.
    if (range && range->LeftValue)
        first = int64_t(range->LeftValue->get_ULong()) + (range->LeftIncluded ? 0 : 1);
    if (range && range->RightValue)
        last = int64_t(range->RightValue->get_ULong()) - (range->RightIncluded ? 0 : 1);
    // Both ends are held within the cells: with 10 cells, a range from 8 to 20 walks 8, 9 and 10.
    // This also keeps the cast to 32 bits below from losing anything. If the last falls before the
    // first, the loop does not run.
    if (first < 1)
        first = 1;
    if (last > static_cast<int64_t>(cells))
        last = static_cast<int64_t>(cells);
    for (int64_t recID = first; recID <= last; ++recID)
        if (const uint32_t partner = ReadColumnValue(static_cast<uint32_t>(recID), column))
            found->Append(partner);
    return found;
}

smart_ptr<BitSet> Binary_Link_Imp::FindMatchedAsBitSet(const smart_ptr<const Range>& range,
                                                       const smart_ptr<I_Index>& index, const I_TableEx& otherTable)
{
    // A null range stands for all keys here as in the column version, so a range without bounds is
    // made for the index.
    const smart_ptr<const Range> all = range ? range : smart_ptr<const Range>(new Range(true, nullptr, nullptr, true));
    return index->FindAsBitSet(all, otherTable.get_PhysicalRecordCount());
}

bool Binary_Link_Imp::RestrictRefuses(const I_TableEx* table, uint32_t linkedCount) const
{
    // Restrict protects only deletions from the owner's side, or from both sides when there is no
    // owner. With the left table as owner, a linked left record is refused and a linked right one
    // may go.
    return get_OnDelete() == kOnDelete_Restrict && linkedCount != 0 && (!mOwner || mOwner == table);
}

// Answers whether the linked records are to be deleted along with the record. False means they are
// only unlinked; a forbidden deletion throws, so call it before changing anything.
bool Binary_Link_Imp::CheckDeletionRule(const I_TableEx* table, uint32_t linkedCount) const
{
    switch (get_OnDelete())
    {
    case kOnDelete_Cascade:
        // Cascade needs a direction, and only an owner gives it; without one the call fails even
        // when nothing is linked.
        if (!mOwner)
            throw xLinkError(kErrLinkWrongOwner);
        // The cascade runs from the owner to the other side only; deleting a record of the other
        // table just unlinks its partners.
        return mOwner == table;
    case kOnDelete_Restrict:
        if (RestrictRefuses(table, linkedCount))
            throw xLinkError(kErrLinkRestrictViolation, get_LinkName().c_str());
        return false;
    default:
        return false;
    }
}

// Serves columns and indexes alike: the type of the file picks the matching overloads of the count
// and the lookup. The steps are to check the rule, collect the partners, unlink them and then
// delete them, and that order matters.
template <class SideFile> void Binary_Link_Imp::DeleteLinkedOneSide(uint32_t recID, const SideFile& file, bool leftSide)
{
    I_TableEx* table = leftSide ? mLeftTable : mRightTable;
    I_TableEx* other = leftSide ? mRightTable : mLeftTable;
    // Comes first, so a restrict rule throws with the pairs still in place.
    const bool cascade = CheckDeletionRule(table, get_MatchedCount(recID, file));
    // Collected before the unlinking, which clears the very entries this lookup reads.
    const smart_ptr<Set> partners(FindMatchedAsBitSet(recID, file, *other));
    if (leftSide)
        UnlinkRecords_LeftRecID_Set(partners, recID);
    else
        UnlinkRecords_RightRecID_Set(partners, recID);
    // The pairs are gone by now, so if the link is looked at while the partners are deleted, it no
    // longer leads back to recID.
    if (cascade)
        DeleteRecords(partners, other);
}

void Binary_Link_Imp::DeleteLinked_LeftTable_1To1(uint32_t recID, const smart_ptr<I_LogicalFile>& column)
{
    DeleteLinkedOneSide(recID, column, true);
}

void Binary_Link_Imp::DeleteLinked_LeftTable_1To1(uint32_t recID, const smart_ptr<I_Index>& index)
{
    DeleteLinkedOneSide(recID, index, true);
}

void Binary_Link_Imp::DeleteLinked_RightTable_1To1(uint32_t recID, const smart_ptr<I_LogicalFile>& column)
{
    DeleteLinkedOneSide(recID, column, false);
}

void Binary_Link_Imp::DeleteLinked_RightTable_1To1(uint32_t recID, const smart_ptr<I_Index>& index)
{
    DeleteLinkedOneSide(recID, index, false);
}

void Binary_Link_Imp::UnlinkRecords_LeftRecID_Set(const smart_ptr<Set>& records, uint32_t leftRecID)
{
    // A lookup that found nothing may hand over null, as FindLinkedFromManyTo1 does for a record
    // without a partner.
    if (!records)
        return;
    const smart_ptr<SetIterator> walk = records->get_Iterator();
    // Zero ends the walk, which works because no record has that ID.
    for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
        Link2Ex_Imp::UnlinkRecords(leftRecID, recID);
}

void Binary_Link_Imp::UnlinkRecords_RightRecID_Set(const smart_ptr<Set>& records, uint32_t rightRecID)
{
    if (!records)
        return;
    const smart_ptr<SetIterator> walk = records->get_Iterator();
    // Here the set holds left records, so the item goes first: the pair is passed in the order
    // left, right.
    for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
        Link2Ex_Imp::UnlinkRecords(recID, rightRecID);
}

// Each index pair has one side's RecID as key and its partner as record: key 3 with record 7
// becomes the value 7 in cell 3, at byte 8. A cell holds one partner, so if a key came twice the
// later pair would replace the earlier; the form suits unique indexes.
void Binary_Link_Imp::Convert_25_26_Index_To_Column(const smart_ptr<I_Index>& index,
                                                    const smart_ptr<I_LogicalFile>& column)
{
    const smart_ptr<I_IndexIterator> walk = index->MakeNewIndexIterator();
    if (!walk)
        return;
    // One value object is reused for the whole walk and refilled for each pair, so the key must be
    // read out before moving on.
    const smart_ptr<I_Value> key = walk->get_BaseValue();
    for (uint32_t record = walk->FirstPair(); record != 0; record = walk->NextPair(nullptr))
    {
        walk->get_Value(*key);
        WriteColumnValue(record, key->get_ULong(), column);
    }
}

} // namespace qmx
