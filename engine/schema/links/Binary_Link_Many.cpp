/*
 * Keeps links between records of two tables as RecID pairs, each written to a file for the left
 * side and a file for the right side. Create, or the first Open, goes through PrepareLink, where
 * the final class makes its two files and both tables are told of the link; every later call works
 * on mLeft and mRight. Linking and unlinking check first and then change both files, so a question
 * from a left record can be answered from mLeft alone and one from a right record from mRight.
 * RecID 0 stands for no record throughout. ThrowOut drops both files, after which Open starts
 * afresh.
 */
#include "engine/schema/links/Binary_Link_Many.h"

#include "base/io/I_Stream.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/sets/SetIterator.h"
#include "base/text/NumberText.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/index/IndexFactory.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/iterators/IndexIterator_RecID.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrLinkWrongTable = 0x81505;             // ERR_LINK_WRONG_TABLE
constexpr uint32_t kErrLinkedRecordsNotLinked = 0x81517;     // ERR_LINKED_RECORDS_NOT_LINKED
constexpr uint32_t kErrLinkedRecordsAlreadyLinked = 0x81518; // ERR_LINKED_RECORDS_ALREADY_LINKED
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;   // ERR_INTERNAL_INVALID_PARAMETER

// Passed as the limit of an index search so that all partners come back; a smaller limit could cut
// off the very partner IndexHolds looks for.
constexpr uint32_t kNoLimit = 0xFFFFFFFF;
// The two results of DetectLinkDirection that FindExclusivelyLinked accepts; any other value means
// the tables do not fit the link.
constexpr int32_t kDirectionLeftToRight = 1;
constexpr int32_t kDirectionRightToLeft = 2;

// Convert_25_26 looks up the old indexes by these same names, so a changed name would make it miss
// them.
const char* const kLeftIndexName = "binary_link_left_0";
const char* const kRightIndexName = "binary_link_right_0";

// Index keys are I_Value objects, so a RecID is wrapped as an unsigned long before each search,
// AddPair or DeletePair.
smart_ptr<const I_Value> RecIDValue(uint32_t recID)
{
    smart_ptr<I_Value> value(CreateValueULong());
    value->put_ULong(recID);
    return smart_ptr<const I_Value>(value);
}

// Whether the partners of `recID` in the index include `partner`: one index search.
bool IndexHolds(const smart_ptr<I_Index>& index, uint32_t recID, uint32_t partner)
{
    // 0 is no RecID, so such a pair is answered without a search.
    if (recID == 0 || partner == 0)
        return false;
    // The search may give null instead of an empty set, hence the test before Include.
    const smart_ptr<ArraySet> partners = index->FindAsArraySet(RecIDValue(recID), kNoLimit);
    return partners && partners->Include(partner);
}

[[noreturn]] void ThrowPairError(uint32_t code, const String& link, uint32_t left, uint32_t right)
{
    throw xLinkError(code, link.c_str(), ToUCharPtr(left).c_str(), ToUCharPtr(right).c_str());
}

// The RecIDs of the table in order, each its own key.
smart_ptr<I_IndexIterator> RecIDIterator(const I_TableEx& table)
{
    // Field 1 of the table's record serves as the RecID field here.
    const smart_ptr<I_FieldEx> recIDField = table.get_Record()->get_Field(1);
    return MakeNewIndexIterator_RecID(recIDField.get());
}

// Runs the diagnosis of one or two indexes under a common title. `second` is null for the kinds
// with a column side, and it is not examined once `first` has failed, so the report then tells
// nothing about it.
bool DiagnoseWithin(const smart_ptr<I_OStream>& report, EVerboseLevel level, const String& name,
                    const smart_ptr<I_Index>& first, const smart_ptr<I_Index>& second)
{
    String title(u"BinaryLink: ");
    title += name;
    DiagnoseReporter reporter(report, level, kObjectLevel_Table, title);
    bool sound = first->Diagnose(report, level);
    if (sound && second)
        sound = second->Diagnose(report, level);
    reporter.put_Result(sound);
    return sound;
}

} // namespace

// ---- Binary_Link_Sides ----

template <class LeftFile, class RightFile> Binary_Link_Sides<LeftFile, RightFile>::~Binary_Link_Sides()
{
    mRight = nullptr;
    mLeft = nullptr;
}

template <class LeftFile, class RightFile> int32_t Binary_Link_Sides<LeftFile, RightFile>::Release() const
{
    // After `delete this` the count no longer exists, so the zero is returned as a literal and not
    // read back from mRefCount.
    if (--mRefCount == 0)
    {
        delete this;
        return 0;
    }
    return mRefCount;
}

template <class LeftFile, class RightFile>
void* Binary_Link_Sides<LeftFile, RightFile>::QueryInterface(uint32_t id) const
{
    // Built on the first call and shared by all objects of the same instantiation. That works
    // because the offset of a base within the object does not depend on which object asks. The {0,
    // 0} entry ends the list.
    static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_Link>(this)},
                                           {IID_I_Link2, OffsetOf<I_Link2>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

// Hands each file that has been made to `step` as I_Storage, the left one first. This lets one
// lambda serve indexes and columns alike, and makes the callers harmless before PrepareLink and
// after ThrowOut, when both pointers are null.
template <class LeftFile, class RightFile>
template <class Step>
void Binary_Link_Sides<LeftFile, RightFile>::ForEachFile(Step step) const
{
    if (mLeft)
        step(static_cast<I_Storage&>(*mLeft));
    if (mRight)
        step(static_cast<I_Storage&>(*mRight));
}

template <class LeftFile, class RightFile> void Binary_Link_Sides<LeftFile, RightFile>::PrepareLink()
{
    MakeNewFiles();
    // The tables take the link by reference; the extra count keeps a link that nobody
    // holds yet alive while they pass it around, and is dropped without destroying it.
    AddRef();
    try
    {
        const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
        get_LeftTable()->AddLink(self);
        get_RightTable()->AddLink(self);
    }
    catch (...)
    {
        // `self` has already been released by the unwinding, so just the extra count is left to
        // take back before the error goes on.
        --mRefCount;
        throw;
    }
    // A plain decrement, not Release: for a new link the count goes from 0 to 1 with AddRef, and
    // if no table kept a reference it returns to 0 here. Release would delete the link at that
    // point, while Create or Open is still using it.
    --mRefCount;
}

template <class LeftFile, class RightFile> void Binary_Link_Sides<LeftFile, RightFile>::Create()
{
    // Must come first, as it fills mLeft and mRight, which the next two lines use without a null
    // test.
    PrepareLink();
    mLeft->Create();
    mRight->Create();
}

template <class LeftFile, class RightFile> void Binary_Link_Sides<LeftFile, RightFile>::Open()
{
    // Files already made are kept, so opening again after Close neither replaces them nor adds the
    // link to the tables a second time.
    if (!mLeft && !mRight)
        PrepareLink();
    ForEachFile(
        [](I_Storage& file)
        {
            if (file.get_Exists())
                file.Open();
            else
                file.Create();
        });
}

template <class LeftFile, class RightFile> void Binary_Link_Sides<LeftFile, RightFile>::Close()
{
    // The files are closed but not dropped, so a later Open reuses them and skips PrepareLink.
    ForEachFile(
        [](I_Storage& file)
        {
            if (file.get_IsOpen())
                file.Close();
        });
}

template <class LeftFile, class RightFile> void Binary_Link_Sides<LeftFile, RightFile>::Flush()
{
    ForEachFile(
        [](I_Storage& file)
        {
            if (file.get_IsOpen())
                file.Flush();
        });
}

template <class LeftFile, class RightFile> void Binary_Link_Sides<LeftFile, RightFile>::ThrowOut()
{
    // A file is thrown out of its volume closed.
    ForEachFile(
        [](I_Storage& file)
        {
            if (file.get_IsOpen())
                file.Close();
            file.ThrowOut();
        });
    // With both pointers null, the next Open calls PrepareLink again.
    mLeft = nullptr;
    mRight = nullptr;
}

template <class LeftFile, class RightFile> uint64_t Binary_Link_Sides<LeftFile, RightFile>::get_SizeOfLink() const
{
    uint64_t size = 0;
    // Files not made yet add nothing, so the size is 0 before PrepareLink.
    ForEachFile([&size](I_Storage& file) { size += file.get_Size(); });
    return size;
}

template <class LeftFile, class RightFile>
void Binary_Link_Sides<LeftFile, RightFile>::UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table,
                                                           ERecursionDirection)
{
    if (!table)
        throw xInternalError(kErrInternalInvalidParameter, "Binary_Link::UnlinkRecords");
    // The partners are collected into a set before any pair is removed, so the removal does not
    // disturb the search that found them. The set holds RecIDs of the other table, which is why
    // the right table is passed for a left record and the left table for a right one.
    if (IsLeft(table.get()))
        UnlinkRecords_LeftRecID_Set(smart_ptr<Set>(FindMatchedAsBitSet(recID, mLeft, *get_RightTable())), recID);
    else if (IsRight(table.get()))
        UnlinkRecords_RightRecID_Set(smart_ptr<Set>(FindMatchedAsBitSet(recID, mRight, *get_LeftTable())), recID);
    else
        throw xLinkError(kErrLinkWrongTable, table->get_Name().c_str(), get_LinkName().c_str());
    // Adds one for the whole call, however many partners the record had, and even when it had
    // none.
    if (CountsUnlinks())
        get_Statistics()->Increment(Link_Statistics::kUnlinkRecords);
}

template <class LeftFile, class RightFile>
uint32_t Binary_Link_Sides<LeftFile, RightFile>::CountLinkedFrom1ToMany(uint32_t recID) const
{
    // mLeft is an index or a column depending on the class; the overload of get_MatchedCount is
    // chosen by that type when the template is instantiated.
    return get_MatchedCount(recID, mLeft);
}

template <class LeftFile, class RightFile>
uint32_t Binary_Link_Sides<LeftFile, RightFile>::CountLinkedFromManyTo1(uint32_t recID) const
{
    return get_MatchedCount(recID, mRight);
}

template <class LeftFile, class RightFile>
smart_ptr<ArraySet> Binary_Link_Sides<LeftFile, RightFile>::FindLinkedFrom1ToMany(uint32_t recID) const
{
    return FindMatchedAsArraySet(recID, mLeft);
}

template <class LeftFile, class RightFile>
smart_ptr<ArraySet> Binary_Link_Sides<LeftFile, RightFile>::FindLinkedFromManyTo1(uint32_t recID) const
{
    return FindMatchedAsArraySet(recID, mRight);
}

template <class LeftFile, class RightFile>
smart_ptr<BitSet> Binary_Link_Sides<LeftFile, RightFile>::FindAllLinkedInManyTable() const
{
    // The null Range sets no bounds, so the partners of all left records are gathered, not those
    // of one.
    return FindMatchedAsBitSet(smart_ptr<const Range>(), mLeft, *get_RightTable());
}

template <class LeftFile, class RightFile>
smart_ptr<BitSet> Binary_Link_Sides<LeftFile, RightFile>::FindAllLinkedIn1Table() const
{
    return FindMatchedAsBitSet(smart_ptr<const Range>(), mRight, *get_LeftTable());
}

template <class LeftFile, class RightFile>
void Binary_Link_Sides<LeftFile, RightFile>::DeleteLinked_LeftTable(uint32_t recID)
{
    DeleteLinked_LeftTable_1To1(recID, mLeft);
}

template <class LeftFile, class RightFile>
void Binary_Link_Sides<LeftFile, RightFile>::DeleteLinked_RightTable(uint32_t recID)
{
    DeleteLinked_RightTable_1To1(recID, mRight);
}

template <class LeftFile, class RightFile>
bool Binary_Link_Sides<LeftFile, RightFile>::IsDeletionAllowedFromLeftTable(uint32_t recID) const
{
    // The number of partners is taken from the side's own file, and the rule is judged on the
    // table the record would be deleted from.
    return !RestrictRefuses(get_LeftTable(), get_MatchedCount(recID, mLeft));
}

template <class LeftFile, class RightFile>
bool Binary_Link_Sides<LeftFile, RightFile>::IsDeletionAllowedFromRightTable(uint32_t recID) const
{
    return !RestrictRefuses(get_RightTable(), get_MatchedCount(recID, mRight));
}

// The member bodies are in this source and not in the header, so a class built on another pair of
// file types needs its own line here, or its link step fails with undefined symbols.
template class Binary_Link_Sides<IndexFile, ColumnFile>;
template class Binary_Link_Sides<ColumnFile, IndexFile>;
template class Binary_Link_Sides<IndexFile, IndexFile>;

// ---- Binary_Link_1M ----

void Binary_Link_1M::MakeNewFiles()
{
    // The index is not unique because one left record may have several right partners, each stored
    // under the same key. The right side needs just one cell per record, as a right record has one
    // left partner at most.
    MakeNewIndex(*get_LeftTable(), String(kLeftIndexName), kIndexKind_NotUnique, FileName(kRole_LeftIndex), mLeft);
    MakeNewColumn(*get_RightTable(), FileName(kRole_RightColumn), mRight);
}

bool Binary_Link_1M::get_IsLinked(uint32_t* recIDs) const
{
    // Asking the index is enough, because LinkRecords and UnlinkRecords keep it in step with the
    // column.
    return IndexHolds(mLeft, recIDs[0], recIDs[1]);
}

// The test for a linked pair comes before the test for a free cell, so that the error fits the
// case. If right record 7 is linked with left record 3, linking (3, 7) again reports the pair as
// already linked, while linking (4, 7) is stopped by Check_Position_Empty.
void Binary_Link_1M::LinkRecords(uint32_t* recIDs)
{
    const uint32_t left = recIDs[0];
    const uint32_t right = recIDs[1];
    CheckRecordExists(*get_LeftTable(), left);
    CheckRecordExists(*get_RightTable(), right);
    if (get_IsLinked(recIDs))
        ThrowPairError(kErrLinkedRecordsAlreadyLinked, get_LinkName(), left, right);
    Check_Position_Empty(right, mRight);
    // The cell of `right` receives `left`. The index, which get_IsLinked asks, is written last
    // here and cleared first in UnlinkRecords, so it does not show a pair whose cell is still
    // unwritten.
    WriteColumnValue(left, right, mRight);
    mLeft->AddPair(RecIDValue(left), right);
    get_Statistics()->Increment(Link_Statistics::kLinkRecords);
}

void Binary_Link_1M::UnlinkRecords(uint32_t* recIDs)
{
    const uint32_t left = recIDs[0];
    const uint32_t right = recIDs[1];
    if (!get_IsLinked(recIDs))
        ThrowPairError(kErrLinkedRecordsNotLinked, get_LinkName(), left, right);
    mLeft->DeletePair(RecIDValue(left), right);
    // Writing 0 leaves the cell naming no record, so the right record can be linked again.
    WriteColumnValue(0, right, mRight);
    get_Statistics()->Increment(Link_Statistics::kUnlinkRecords);
}

bool Binary_Link_1M::Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level)
{
    return DiagnoseWithin(report, level, get_LinkName(), mLeft, nullptr);
}

smart_ptr<I_IndexIterator> Binary_Link_1M::get_IndexIterator(smart_ptr<const I_Table> table, uint16_t) const
{
    // For the right table the records come grouped by partner: the pairs (3, 7) and (3, 9) give
    // the records 7 and 9, both under key 3.
    return IsLeft(table.get()) ? RecIDIterator(*get_LeftTable()) : mLeft->MakeNewIndexIterator();
}

void Binary_Link_1M::Convert_25_26()
{
    // The conversion fills mRight, so the files must be made and open before it starts.
    if (!mLeft || !mRight)
        Open();
    // The old index is looked up as unique, since a right record has one left partner at most in
    // this kind too.
    ConvertOldIndex(*get_RightTable(), kRightIndexName, kIndexKind_Unique, kRole_RightIndex, mRight);
}

// ---- Binary_Link_M1 ----

void Binary_Link_M1::MakeNewFiles()
{
    // The mirror image of Binary_Link_1M: here the left record has one partner at most and so gets
    // the column, while several left records may share a right key in the index.
    MakeNewColumn(*get_LeftTable(), FileName(kRole_LeftColumn), mLeft);
    MakeNewIndex(*get_RightTable(), String(kRightIndexName), kIndexKind_NotUnique, FileName(kRole_RightIndex), mRight);
}

bool Binary_Link_M1::get_IsLinked(uint32_t* recIDs) const
{
    // The right index is keyed by the right RecID, so the two array items are passed in reverse
    // order.
    return IndexHolds(mRight, recIDs[1], recIDs[0]);
}

void Binary_Link_M1::LinkRecords(uint32_t* recIDs)
{
    const uint32_t left = recIDs[0];
    const uint32_t right = recIDs[1];
    CheckRecordExists(*get_LeftTable(), left);
    CheckRecordExists(*get_RightTable(), right);
    if (get_IsLinked(recIDs))
        ThrowPairError(kErrLinkedRecordsAlreadyLinked, get_LinkName(), left, right);
    // The cell tested is the left record's. If left record 5 is linked with right record 2,
    // linking (5, 4) stops here, while linking (6, 2) goes through.
    Check_Position_Empty(left, mLeft);
    WriteColumnValue(right, left, mLeft);
    mRight->AddPair(RecIDValue(right), left);
    get_Statistics()->Increment(Link_Statistics::kLinkRecords);
}

void Binary_Link_M1::UnlinkRecords(uint32_t* recIDs)
{
    const uint32_t left = recIDs[0];
    const uint32_t right = recIDs[1];
    if (!get_IsLinked(recIDs))
        ThrowPairError(kErrLinkedRecordsNotLinked, get_LinkName(), left, right);
    // The index pair goes before the cell is cleared, the reverse of the order in LinkRecords.
    mRight->DeletePair(RecIDValue(right), left);
    WriteColumnValue(0, left, mLeft);
    get_Statistics()->Increment(Link_Statistics::kUnlinkRecords);
}

bool Binary_Link_M1::Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level)
{
    return DiagnoseWithin(report, level, get_LinkName(), mRight, nullptr);
}

smart_ptr<I_IndexIterator> Binary_Link_M1::get_IndexIterator(smart_ptr<const I_Table> table, uint16_t) const
{
    return IsLeft(table.get()) ? mRight->MakeNewIndexIterator() : RecIDIterator(*get_RightTable());
}

void Binary_Link_M1::Convert_25_26()
{
    if (!mLeft || !mRight)
        Open();
    ConvertOldIndex(*get_LeftTable(), kLeftIndexName, kIndexKind_Unique, kRole_LeftIndex, mLeft);
}

// ---- Binary_Link_MM ----

void Binary_Link_MM::MakeNewFiles()
{
    MakeNewIndex(*get_LeftTable(), String(kLeftIndexName), kIndexKind_NotUnique, FileName(kRole_LeftIndex), mLeft);
    MakeNewIndex(*get_RightTable(), String(kRightIndexName), kIndexKind_NotUnique, FileName(kRole_RightIndex), mRight);
}

bool Binary_Link_MM::get_IsLinked(uint32_t* recIDs) const
{
    return IndexHolds(mRight, recIDs[1], recIDs[0]);
}

void Binary_Link_MM::LinkRecords(uint32_t* recIDs)
{
    const uint32_t left = recIDs[0];
    const uint32_t right = recIDs[1];
    CheckRecordExists(*get_LeftTable(), left);
    CheckRecordExists(*get_RightTable(), right);
    // The one limit on linking in this kind is that a pair may not be stored twice; there is no
    // test for a free position, since both sides may have many partners.
    if (get_IsLinked(recIDs))
        ThrowPairError(kErrLinkedRecordsAlreadyLinked, get_LinkName(), left, right);
    // The pair goes into both indexes with key and record swapped: linking (3, 7) stores 7 under
    // key 3 on the left and 3 under key 7 on the right. Dropping either write would make the
    // answers differ between the two sides.
    mLeft->AddPair(RecIDValue(left), right);
    mRight->AddPair(RecIDValue(right), left);
}

void Binary_Link_MM::UnlinkRecords(uint32_t* recIDs)
{
    const uint32_t left = recIDs[0];
    const uint32_t right = recIDs[1];
    if (!get_IsLinked(recIDs))
        ThrowPairError(kErrLinkedRecordsNotLinked, get_LinkName(), left, right);
    mLeft->DeletePair(RecIDValue(left), right);
    mRight->DeletePair(RecIDValue(right), left);
}

smart_ptr<ArraySet> Binary_Link_MM::FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                                          smart_ptr<const I_Table> toTable, ERecursionDirection) const
{
    if (!fromTable || !toTable)
        throw xInternalError(kErrInternalInvalidParameter, "Binary_Link::FindExclusivelyLinked");
    const int32_t direction = DetectLinkDirection(fromTable, toTable);
    if (direction != kDirectionLeftToRight && direction != kDirectionRightToLeft)
        throw xLinkError(kErrLinkWrongTable, toTable->get_Name().c_str(), get_LinkName().c_str());
    // `first` is keyed by the records of `fromTable` and yields the partners; `second` is keyed by
    // those partners and tells how many records each is linked with.
    const smart_ptr<I_Index>& first = direction == kDirectionLeftToRight ? mLeft : mRight;
    const smart_ptr<I_Index>& second = direction == kDirectionLeftToRight ? mRight : mLeft;
    const smart_ptr<ArraySet> partners = FindMatchedAsArraySet(recID, first);
    if (!partners)
        return nullptr;
    smart_ptr<ArraySet> exclusive(new ArraySet(partners->get_Count()));
    const smart_ptr<SetIterator> walk = partners->get_Iterator();
    // A partner found through recID has recID among its own partners, so a count of 1 means there
    // is no other. With the pairs (1, 5), (1, 6) and (2, 6), left record 1 has the partners 5 and
    // 6, whose counts are 1 and 2, and just 5 is kept. The walk ends at 0, which is no RecID.
    for (uint32_t partner = walk->FirstItem(); partner != 0; partner = walk->NextItem())
        if (get_MatchedCount(partner, second) == 1)
            exclusive->Append(partner);
    // Null stands for no result, as in the other searches for partners.
    return exclusive->get_Count() != 0 ? exclusive : nullptr;
}

bool Binary_Link_MM::Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level)
{
    return DiagnoseWithin(report, level, get_LinkName(), mLeft, mRight);
}

smart_ptr<I_IndexIterator> Binary_Link_MM::get_IndexIterator(smart_ptr<const I_Table> table, uint16_t) const
{
    // Each table is walked through the index of the opposite side, because that is where its
    // RecIDs are the records and not the keys.
    return IsLeft(table.get()) ? mRight->MakeNewIndexIterator() : mLeft->MakeNewIndexIterator();
}

} // namespace qmx
