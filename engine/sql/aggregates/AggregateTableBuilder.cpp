#include "engine/sql/aggregates/AggregateTableBuilder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/AssignToValue.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Func.h"
#include "engine/expr/functions/ENode_Func_Case.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/index/sorting/TableSorter.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/tables/TableStorage_Join.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/search/joins/JoinRebinding.h"
#include "engine/search/predicates/ENode_Pred_In.h"
#include "engine/search/predicates/ENode_Pred_Test.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"
#include "engine/sql/aggregates/ENode_Func_Sum.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/SelectList_Elem.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrMixAggregativeAndNormal = 0x42508;
constexpr uint32_t kErrFeatureNotSupported = 0xA000;
constexpr uint32_t kErrInternalFunc = 0x99515;
// Up to this many expected records the aggregate table lives in RAM.
constexpr uint32_t kMaxRamRecords = 1000;
constexpr auto kWriteAccess = static_cast<EValueAccess>(1);
constexpr auto kChangeAccess = static_cast<EValueAccess>(2);

// The field a node reads when it is a bound field leaf; null otherwise.
I_FieldEx* FieldOfNode(const I_ENode& node)
{
    const ENode_Field* leaf =
        node.get_Type() == I_ENode::kNode_Field ? FieldLeafOf(&node) : nullptr;
    return leaf ? leaf->get_Field() : nullptr;
}

// The operands of a node: its children, and also what a node keeps beside them (the
// parts of CASE, the tested expression of IN and of an IS test).
std::vector<smart_ptr<I_ENode>> OperandsOf(const I_ENode& node)
{
    std::vector<smart_ptr<I_ENode>> operands;
    if (const auto* caseNode = dynamic_cast<const ENode_Func_Case*>(&node))
    {
        for (I_ENode* part : caseNode->Parts())
            operands.push_back(smart_ptr<I_ENode>(part));
        return operands;
    }
    if (const auto* in = dynamic_cast<const ENode_Pred_In*>(&node))
        operands.push_back(in->get_Tested());
    else if (const auto* test = dynamic_cast<const ENode_Pred_Test*>(&node))
        operands.push_back(test->get_Tested());
    for (uint32_t i = 1; i <= node.get_ChildCount(); ++i)
        operands.push_back(node.get_Child(i));
    return operands;
}

// Whether the expression reads a field outside its aggregates (whose arguments are
// read over the group).
bool ReadsFieldOutsideAggregates(const I_ENode& node)
{
    if (dynamic_cast<const ENode_Func_Agr*>(&node))
        return false;
    if (FieldOfNode(node))
        return true;
    for (const smart_ptr<I_ENode>& operand : OperandsOf(node))
        if (operand && ReadsFieldOutsideAggregates(*operand))
            return true;
    return false;
}

// The field leaves of the expression outside its aggregates that read one of the
// fields, appended to `leaves`.
void CollectLeavesOutsideAggregates(I_ENode& node, const std::vector<const I_Field*>& fields,
                                    std::vector<ENode_Field*>& leaves)
{
    if (dynamic_cast<const ENode_Func_Agr*>(&node))
        return;
    if (const I_FieldEx* field = FieldOfNode(node))
    {
        if (std::find(fields.begin(), fields.end(), field) != fields.end())
            leaves.push_back(static_cast<ENode_Field*>(&node));
        return;
    }
    for (const smart_ptr<I_ENode>& operand : OperandsOf(node))
        if (operand)
            CollectLeavesOutsideAggregates(*operand, fields, leaves);
}

// The leaves read NULL for the life of the scope, however it ends.
class LeavesReadNull
{
public:
    explicit LeavesReadNull(std::vector<ENode_Field*> leaves) : mLeaves(std::move(leaves))
    {
        for (ENode_Field* leaf : mLeaves)
            leaf->put_ReadsNull(true);
    }
    ~LeavesReadNull()
    {
        for (ENode_Field* leaf : mLeaves)
            leaf->put_ReadsNull(false);
    }
    LeavesReadNull(const LeavesReadNull&) = delete;
    LeavesReadNull& operator=(const LeavesReadNull&) = delete;

private:
    std::vector<ENode_Field*> mLeaves;
};

// The field of a joined result that stands for the field node.
I_Field* JoinFieldFor(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& node)
{
    return GetBrother(table, smart_ptr<ENode_Field>(FieldLeafOf(node.get()))).get();
}

// Whether the subtotals of the aggregate are the sums of its group results: COUNT
// and SUM without DISTINCT. Every other aggregate (MIN, MAX, AVG, the statistics,
// the bit aggregates, any DISTINCT one) is computed again over the subtotal's rows.
bool RollsUpBySum(const ENode_Func_Agr& aggregate)
{
    const ENode_Agr kind = aggregate.get_Kind();
    return !aggregate.get_Distinct() && (kind == kAgr_CountStar || kind == kAgr_Count || kind == kAgr_Sum);
}

// Whether the aggregate sums its field's values: SUM or AVG over a field.
bool SumsAField(const ENode_Func_Agr& aggregate)
{
    const ENode_Agr kind = aggregate.get_Kind();
    return (kind == kAgr_Sum || kind == kAgr_Avg) && aggregate.get_FieldEx();
}

// Hands one SumWalks to the SUM and AVG nodes of the select list that sum the same
// field with the same DISTINCT as another of them, for the time of one Build, and
// takes it back however the Build ends.
class SumWalksScope
{
public:
    explicit SumWalksScope(const std::vector<ENode_Func_Agr*>& aggregates)
    {
        for (ENode_Func_Agr* aggregate : aggregates)
        {
            if (aggregate == nullptr || !SumsAField(*aggregate))
                continue;
            for (ENode_Func_Agr* other : aggregates)
                if (other != nullptr && other != aggregate && SumsAField(*other) &&
                    other->get_FieldEx() == aggregate->get_FieldEx() &&
                    other->get_Distinct() == aggregate->get_Distinct())
                {
                    mSharing.push_back(aggregate);
                    aggregate->put_SumWalks(&mWalks);
                    break;
                }
        }
    }
    ~SumWalksScope()
    {
        for (ENode_Func_Agr* aggregate : mSharing)
            aggregate->put_SumWalks(nullptr);
    }
    SumWalksScope(const SumWalksScope&) = delete;
    SumWalksScope& operator=(const SumWalksScope&) = delete;

private:
    SumWalks mWalks;
    std::vector<ENode_Func_Agr*> mSharing;
};

} // namespace

AggregateTableBuilder::AggregateTableBuilder(const smart_ptr<I_Database>& database, const smart_ptr<I_TableEx>& source,
                                             const smart_ptr<Node_SelectList>& selectList,
                                             const smart_ptr<ENodeArray>& groupBy)
    : mDatabase(database), mTable(source), mSelectList(selectList),
      mGroupBy(groupBy && groupBy->get_Count() > 0 ? groupBy : nullptr)
{
    mIndirect = dynamic_cast<Table_Indirect*>(mTable.get());
    if (!mIndirect)
        return;
    const smart_ptr<I_TableStorage> storage = mIndirect->get_Storage();
    mJoinStorage = smart_ptr<TableStorage_Join>(dynamic_cast<TableStorage_Join*>(storage.get()));
}

AggregateTableBuilder::~AggregateTableBuilder() = default;

smart_ptr<I_Table> AggregateTableBuilder::Build()
{
    PrepareSelectEnodes();
    if (mGroupBy && !mIndirect)
        throw xInternalError(kErrInternalFunc, "AggregateTableBuilder::Build");
    const SumWalksScope sharedWalks(mAggregates);
    try
    {
        if (!mGroupBy)
        {
            CreateAgrTableAndStructure(1);
            if (!mIndirect)
                BuildSingleRecord(1, mTable->get_PhysicalRecordCount());
            else
            {
                PrepareSortedSet();
                BuildSingleRecord(1, mIndirect->get_RecordCount());
            }
        }
        else
        {
            const uint16_t before = mIndirect->get_FieldCount();
            mIndirect->AppendFields(mGroupBy);
            mAppendedFields = static_cast<uint16_t>(mIndirect->get_FieldCount() - before);
            BuildGroups();
            const uint32_t groups = mGroupStarts ? mGroupStarts->get_Count() : 0;
            CreateAgrTableAndStructure(groups);
            if (groups != 0)
                BuildRecords();
            mIndirect->Remove_N_Last_Fields(mAppendedFields);
            mAppendedFields = 0;
        }
    }
    catch (...)
    {
        Undo();
        throw;
    }
    return smart_ptr<I_Table>(mAggTable);
}

void AggregateTableBuilder::Undo()
{
    if (mAppendedFields != 0)
    {
        mIndirect->Remove_N_Last_Fields(mAppendedFields);
        mAppendedFields = 0;
    }
    if (mAggTable != nullptr)
    {
        // The database holds the only reference: keep one while it drops the table.
        const smart_ptr<I_Table> table(mAggTable);
        mAggTable = nullptr;
        mTargetValues.clear();
        mGroupByValues.clear();
        mDatabase->DropTable(table);
    }
}

// ---- Select expressions and the aggregate table

void AggregateTableBuilder::PrepareSelectEnodes()
{
    mSelectNodes.clear();
    mAggregates.clear();
    mSelectNodes.reserve(10);
    mAggregates.reserve(10);
    const smart_ptr<Node_SelectList::ElementArray>& elements = mSelectList->mElements;
    for (uint32_t i = 1; i <= elements->get_Count(); ++i)
    {
        const SelectList_Elem_Expr* element = dynamic_cast<const SelectList_Elem_Expr*>(elements->get_ItemAt(i).get());
        if (element == nullptr || !element->mExpr)
            throw xSyntaxOrAccessSQLError(kErrMixAggregativeAndNormal);
        mSelectNodes.push_back(element->mExpr);
        mAggregates.push_back(dynamic_cast<ENode_Func_Agr*>(element->mExpr.get()));
    }
}

void AggregateTableBuilder::CreateAgrTableAndStructure(uint32_t expectedRecords)
{
    const EStorageType storage = expectedRecords <= kMaxRamRecords ? kStorage_RAM : kStorage_Disk;
    const smart_ptr<I_Table> table = mDatabase->CreateTable(String(), kTblResultTable, storage, 1);
    if (!table)
        throw xInternalError(kErrInternalFunc, "AggregateTableBuilder::CreateAgrTableAndStructure");
    mAggTable = table.get();
    mSelectList->CreateAggrTableFields(table);
    PrepareTargetValuesArray();
    if (mRollup)
        PrepareTargetGroupByValuesArray();
}

void AggregateTableBuilder::PrepareTargetValuesArray()
{
    mTargetValues.clear();
    for (uint16_t i = 1; i <= mAggTable->get_FieldCount(); ++i)
        mTargetValues.push_back(mAggTable->get_Field(i)->get_Value(kWriteAccess));
}

void AggregateTableBuilder::PrepareTargetGroupByValuesArray()
{
    mGroupByValues.clear();
    for (uint32_t i = 1; i <= mGroupBy->get_Count(); ++i)
    {
        const I_FieldEx* field = FieldOfNode(*mGroupBy->get_ItemAt(i));
        const uint32_t shown = field ? FindInSelectNodes(field) : 0;
        mGroupByValues.push_back(shown != 0 && shown <= mTargetValues.size() ? mTargetValues[shown - 1]
                                                                             : smart_ptr<I_Value>());
    }
}

uint32_t AggregateTableBuilder::FindInSelectNodes(const I_Field* field) const
{
    for (size_t i = 0; i < mSelectNodes.size(); ++i)
        if (FieldOfNode(*mSelectNodes[i]) == field)
            return static_cast<uint32_t>(i + 1);
    return 0;
}

// ---- Sort order and groups

I_Field* AggregateTableBuilder::SortFieldFor(const smart_ptr<I_ENode>& node) const
{
    if (!mJoinStorage)
        return FieldOfNode(*node);
    return JoinFieldFor(mTable, node);
}

smart_ptr<SortOrder> AggregateTableBuilder::MakeSortOrder()
{
    smart_ptr<SortOrder> order(new SortOrder(2));
    AddGroupByFields(*order);
    mDistinctItem = AddDistinctFieldIfAny(*order);
    return order;
}

void AggregateTableBuilder::AddGroupByFields(SortOrder& order)
{
    for (uint32_t i = 1; mGroupBy && i <= mGroupBy->get_Count(); ++i)
    {
        const smart_ptr<I_ENode>& node = mGroupBy->get_ItemAt(i);
        const ENode_Field* leaf = FieldLeafOf(node.get());
        if (leaf == nullptr || node->get_Type() != I_ENode::kNode_Field)
            continue;
        if (I_Field* field = SortFieldFor(node))
            order.AddItem(new SortItem(field, 0, kOrderAscending));
        if (leaf->get_RollupIndex() != 0)
            mRollup = true;
    }
}

bool AggregateTableBuilder::AddDistinctFieldIfAny(SortOrder& order)
{
    for (ENode_Func_Agr* aggregate : mAggregates)
    {
        if (aggregate == nullptr || !aggregate->get_Distinct())
            continue;
        const smart_ptr<I_ENode> argument = aggregate->get_Child(1);
        if (!argument || !FieldOfNode(*argument))
            continue;
        I_Field* field = mJoinStorage ? JoinFieldFor(mIndirect->get_OriginalTable(), argument) : FieldOfNode(*argument);
        if (field == nullptr)
            return false;
        order.AddItem(new SortItem(field, 0, kOrderAscending));
        return true;
    }
    return false;
}

void AggregateTableBuilder::BuildGroups()
{
    const smart_ptr<SortOrder> order = MakeSortOrder();
    const uint32_t groupItems = order->get_Count() - (mDistinctItem ? 1 : 0);
    // The group maps of the shorter prefixes serve ROLLUP, and the map of the GROUP BY
    // items alone the groups when a DISTINCT field follows them.
    const bool keepLevels = mRollup || mDistinctItem;
    smart_ptr<I_TableSorter> sorter;
    if (mJoinStorage)
        sorter = CreateJoinSorter(smart_ptr<I_Table>(mIndirect->get_OriginalTable().get()), order, keepLevels);
    else
        sorter = CreateSorter(smart_ptr<I_Table>(mTable.get()), smart_ptr<Set>(mTable->SelectAllRecords().get()), order,
                              keepLevels);
    if (!sorter)
        return;
    sorter->Sort();
    mSortedSet = sorter->MakeResult();
    if (!mSortedSet || mSortedSet->get_Count() == 0)
    {
        mSortedSet = nullptr;
        return;
    }
    // The sorter keeps the group map of a level only while ties remain to be broken:
    // once none remain (or a key has no sort map), every longer prefix of the sort
    // order groups as the last level sorted, which is the sorter's final group map.
    const smart_ptr<ArrayOfBitSets> levels = keepLevels ? sorter->GetAllGroups() : smart_ptr<ArrayOfBitSets>();
    const auto groupStartsOfPrefix = [&](uint32_t items)
    { return levels && items <= levels->get_Count() ? levels->get_ItemAt(items) : sorter->MakeGroupMap(); };
    mAllGroups.clear();
    for (uint32_t k = 1; k < groupItems; ++k)
        mAllGroups.push_back(groupStartsOfPrefix(k));
    if (groupItems != 0)
        mGroupStarts = groupStartsOfPrefix(groupItems);
    else
    {
        // Only the DISTINCT field sorts: the GROUP BY holds no field, one group.
        mGroupStarts = new BitSet(mSortedSet->get_Count());
        mGroupStarts->Append(1);
    }
    if (mRollup)
        BuildRollupDeeps();
}

void AggregateTableBuilder::PrepareSortedSet()
{
    if (IsSortedSetNeeded())
    {
        const smart_ptr<SortOrder> order = MakeSortOrder();
        const smart_ptr<BitSet> selection = mIndirect->SelectAllRecords();
        if (selection && selection->get_Count() != 0)
        {
            if (order->get_Count() == 0)
                mSortedSet = new ArraySet(*selection, 0xFFFFFFFF);
            else
            {
                // Over a join the ids are rows, whose keys the records of the joined
                // tables that they hold give: the join sorter's, over every row of the
                // join table, which is the result's selection.
                const smart_ptr<I_TableSorter> sorter(
                    mJoinStorage
                        ? CreateJoinSorter(smart_ptr<I_Table>(mIndirect->get_OriginalTable().get()), order, false)
                        : CreateSorter(smart_ptr<I_Table>(mIndirect), smart_ptr<Set>(selection.get()), order, false));
                sorter->Sort();
                mSortedSet = sorter->MakeResult();
            }
        }
    }
    // Also without a selection of their own: the aggregates then leave whatever group
    // mode an earlier run put them in and walk the source's records.
    SetSelectionForAggregates();
}

bool AggregateTableBuilder::IsSortedSetNeeded() const
{
    if (mIndirect->get_Where() || mJoinStorage || mIndirect->get_IsTemporary())
        return true;
    for (const smart_ptr<I_ENode>& node : mSelectNodes)
        if (!node->is_const() && node->GetSingleField() == nullptr)
            return true;
    return false;
}

// ---- Selections of the aggregates

void AggregateTableBuilder::SetSelectionForAggregates()
{
    for (const smart_ptr<I_ENode>& node : mSelectNodes)
    {
        if (node->get_Type() != I_ENode::kNode_Func)
            continue;
        if (!mJoinStorage)
            node->SetSelection(mSortedSet);
        else
            SetSelection_JoinCase_Recursive(*node);
    }
}

void AggregateTableBuilder::SetSelection_JoinCase_Recursive(I_ENode& function)
{
    // COUNT(*) counts the join rows themselves.
    if (OperandsOf(function).empty())
    {
        function.SetSelection(mSortedSet);
        return;
    }
    const uint32_t joinColumn = function.get_JoinColumnIndex();
    if (joinColumn != 0)
    {
        function.SetSelection(GetConvertedSelection(joinColumn));
        return;
    }
    if (ENode_Func_Agr* aggregate = dynamic_cast<ENode_Func_Agr*>(&function))
    {
        SetSelection_JoinCase_ForAggFunction(*aggregate);
        return;
    }
    for (const smart_ptr<I_ENode>& argument : OperandsOf(function))
    {
        if (!argument)
            continue;
        if (argument->get_Type() == I_ENode::kNode_Func)
            SetSelection_JoinCase_Recursive(*argument);
        else if (const uint32_t column = argument->get_JoinColumnIndex())
            argument->SetSelection(GetConvertedSelection(column));
    }
}

void AggregateTableBuilder::SetSelection_JoinCase_ForAggFunction(ENode_Func_Agr& function)
{
    const smart_ptr<I_ENode> first = function.get_Child(1);
    const uint32_t firstColumn = first ? first->get_JoinColumnIndex() : 0;
    if (firstColumn == 0)
        throw xFeatureError(kErrFeatureNotSupported, "Aggregate function expression depends on different tables");
    function.SetSelection(GetConvertedSelection(firstColumn));
    if (function.get_ChildCount() > 1)
    {
        const smart_ptr<I_ENode> second = function.get_Child(2);
        if (const uint32_t secondColumn = second ? second->get_JoinColumnIndex() : 0)
            function.SetSelection2(GetConvertedSelection(secondColumn));
    }
}

smart_ptr<ArraySet> AggregateTableBuilder::GetConvertedSelection(uint32_t joinColumn) const
{
    if (!mSortedSet || !mJoinStorage || joinColumn == 0)
        return smart_ptr<ArraySet>();
    return mJoinStorage->ConvertSelection(mSortedSet, joinColumn);
}

uint32_t AggregateTableBuilder::get_OriginalRecID(uint32_t position, uint32_t joinColumn) const
{
    if (!mSortedSet || position == 0 || position > mSortedSet->get_Count())
        return 0;
    const uint32_t id = mSortedSet->get_Begin()[position - 1];
    if (!mJoinStorage)
        return id;
    return joinColumn == 0 ? 0 : mJoinStorage->GetRowColumn(id - 1, joinColumn - 1);
}

// ---- Records

uint32_t AggregateTableBuilder::LastPosition() const
{
    if (mSortedSet)
        return mSortedSet->get_Count();
    return mIndirect ? mIndirect->get_RecordCount() : mTable->get_PhysicalRecordCount();
}

void AggregateTableBuilder::BuildRecords()
{
    SetSelectionForAggregates();
    const smart_ptr<SetIterator> starts = mGroupStarts->get_Iterator();
    if (!starts->First())
        return;
    SetUpRollupValues();
    uint32_t first = **starts;
    mLevelStarts.assign(mGroupBy->get_Count() + 1, first);
    while (first != 0)
    {
        const uint32_t next = starts->Next() ? **starts : 0;
        BuildSingleRecord(first, next != 0 ? next - 1 : LastPosition());
        if (mRollup)
            BuildRollupRecord(next);
        first = next;
    }
}

void AggregateTableBuilder::BuildSingleRecord(uint32_t first, uint32_t last)
{
    mAggTable->SetBlank(kChangeAccess);
    for (size_t i = 0; i < mSelectNodes.size() && i < mTargetValues.size(); ++i)
    {
        I_ENode& node = *mSelectNodes[i];
        const smart_ptr<I_Value>& target = mTargetValues[i];
        if (node.get_Type() == I_ENode::kNode_Field)
        {
            const smart_ptr<I_FieldEx> field = mTable->get_FieldEx(static_cast<uint16_t>(i + 1));
            const uint32_t joinColumn = field ? field->get_JoinColumnIndex() : 0;
            const uint32_t recId = mSortedSet ? get_OriginalRecID(first, joinColumn) : first;
            if (!field || recId == 0 || last == 0)
                target->put_IsNull(true);
            else
                field->ReadValue(recId, target);
            continue;
        }
        node.SetGroup(first, last);
        if (ENode_Func_Agr* aggregate = mAggregates[i])
        {
            if (const smart_ptr<I_Value>& result = aggregate->get_Value())
                target->Assign(*result);
            else
                target->put_IsNull(true);
            if (mRollup && RollsUpBySum(*aggregate))
                aggregate->AccumulateRollup();
            continue;
        }
        // Any other expression: its aggregates over the group, its fields on the
        // group's first row; over no row at all its fields are NULL, and so is it.
        if (last == 0 && ReadsFieldOutsideAggregates(node))
            target->put_IsNull(true);
        else
            AssignForRow(mSelectNodes[i], target, first);
    }
    mAggTable->AddRecord();
}

void AggregateTableBuilder::AssignForRow(const smart_ptr<I_ENode>& node, const smart_ptr<I_Value>& target,
                                         uint32_t position) const
{
    if (!mJoinStorage)
    {
        AssignToValue(target, node, mSortedSet ? get_OriginalRecID(position, 0) : position);
        return;
    }
    // Each field leaf reads the record that the join row holds for its own table
    // (NULL where the row has none); the expression is then read outside any record.
    std::vector<uint32_t> row(mJoinStorage->get_ColumnCount());
    for (uint32_t column = 1; column <= row.size(); ++column)
        row[column - 1] = get_OriginalRecID(position, column);
    node->Set_JoinMixedFields_Values(row.data());
    AssignToValue(target, node, 0);
}

// ---- ROLLUP

void AggregateTableBuilder::SetUpRollupValues()
{
    if (!mRollup)
        return;
    for (ENode_Func_Agr* aggregate : mAggregates)
        if (aggregate != nullptr)
            aggregate->put_RollupLevels(mGroupBy->get_Count());
}

void AggregateTableBuilder::BuildRollupDeeps()
{
    mRollupDeeps.assign(static_cast<size_t>(mGroupStarts ? mGroupStarts->get_MaxValue() : 0) + 1, 0);
    if (mGroupStarts)
        CalculatedRollupDeepsFor(*mGroupStarts);
    for (const smart_ptr<BitSet>& level : mAllGroups)
        if (level)
            CalculatedRollupDeepsFor(*level);
    mAllGroups.clear();
}

void AggregateTableBuilder::CalculatedRollupDeepsFor(const BitSet& groupStarts)
{
    const smart_ptr<SetIterator> bits = groupStarts.get_Iterator();
    for (bool more = bits->First(); more; more = bits->Next())
        if (**bits < mRollupDeeps.size())
            ++mRollupDeeps[**bits];
}

void AggregateTableBuilder::BuildRollupRecord(uint32_t position)
{
    const uint32_t levels = mGroupBy->get_Count();
    const uint32_t depth = position == 0 ? levels + 1 : position < mRollupDeeps.size() ? mRollupDeeps[position] : 0;
    const uint32_t last = position != 0 ? position - 1 : LastPosition();
    for (uint32_t level = 1; level < depth && level < mLevelStarts.size(); ++level)
    {
        // The last `level` GROUP BY columns are rolled up at this level.
        for (uint32_t k = levels - level + 1; k <= levels && k <= mGroupByValues.size(); ++k)
            if (const smart_ptr<I_Value>& shown = mGroupByValues[k - 1])
                shown->put_IsNull(true);
        for (size_t k = 0; k < mAggregates.size(); ++k)
        {
            ENode_Func_Agr* aggregate = mAggregates[k];
            if (aggregate == nullptr)
                continue;
            smart_ptr<I_Value> total;
            if (RollsUpBySum(*aggregate))
                total = aggregate->GetRollupValue(level);
            else
            {
                aggregate->SetGroup(mLevelStarts[level], last);
                total = aggregate->get_Value();
            }
            if (total)
                mTargetValues[k]->Assign(*total);
            else
                mTargetValues[k]->put_IsNull(true);
            // The level starts again empty.
            if (total && RollsUpBySum(*aggregate))
                total->put_IsNull(true);
        }
        AssignSubtotalExpressions(level, mLevelStarts[level], last);
        mAggTable->AddRecord();
        mLevelStarts[level] = position;
    }
}

void AggregateTableBuilder::AssignSubtotalExpressions(uint32_t level, uint32_t first, uint32_t last)
{
    // The GROUP BY fields rolled up at this level read as NULL in the subtotal.
    std::vector<const I_Field*> rolledUp;
    const uint32_t levels = mGroupBy->get_Count();
    for (uint32_t k = levels - level + 1; k <= levels; ++k)
        if (const I_FieldEx* field = FieldOfNode(*mGroupBy->get_ItemAt(k)))
            rolledUp.push_back(field);
    for (size_t k = 0; k < mSelectNodes.size() && k < mTargetValues.size(); ++k)
    {
        I_ENode& node = *mSelectNodes[k];
        if (mAggregates[k] != nullptr || node.get_Type() == I_ENode::kNode_Field)
            continue;
        node.SetGroup(first, last);
        std::vector<ENode_Field*> leaves;
        CollectLeavesOutsideAggregates(node, rolledUp, leaves);
        const LeavesReadNull rolledUpLeaves(std::move(leaves));
        AssignForRow(mSelectNodes[k], mTargetValues[k], first);
    }
}

} // namespace zsql
} // namespace qmx
