/*
 * Answers which records of one join side may match and which tables that side brings in; for a
 * side that is itself a join, AppendTablesTo descends through its pairs.
 */
#include "engine/search/joins/JoinOperand.h"

#include "engine/search/joins/JoinPair.h"

namespace qmx
{

JoinOperand::JoinOperand(const smart_ptr<TableOrAlias>& tableOrAlias, const smart_ptr<Set>& selection)
    : mTableOrAlias(tableOrAlias), mSelection(selection), mTable(tableOrAlias->get_Table())
{
}

void JoinOperand::put_Matching(const smart_ptr<Set>& matching)
{
    // The flag keeps a null set given here, which lets no record match, apart from no set given at
    // all, which lets every record match.
    mMatchingGiven = true;
    mMatching = matching;
}

bool JoinOperand::CanMatch(uint32_t recId) const
{
    return !mMatchingGiven || (mMatching && mMatching->Include(recId));
}

void JoinOperand::AppendTablesTo(JoinTableArray& tables) const
{
    if (!mNestedPairs)
    {
        if (tables.FindIndex(mTableOrAlias) == 0)
            tables.AddItem(mTableOrAlias);
        return;
    }
    for (uint32_t i = 1; i <= mNestedPairs->get_Count(); ++i)
    {
        const JoinPair& pair = *mNestedPairs->get_ItemAt(i);
        pair.get_Left()->AppendTablesTo(tables);
        pair.get_Right()->AppendTablesTo(tables);
    }
}

const INTERFACE_ITEM* JoinOperand::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

} // namespace qmx
