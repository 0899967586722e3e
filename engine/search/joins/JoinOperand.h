// qmx::JoinOperand: one side of a join: a table or alias of the FROM list and the
// records of its table that take part, or the rows of a join built apart that holds
// that table or alias. Operands are shared, not copied: the pairs the planner
// derives from a pair hold the same two operand objects.
#pragma once

#include "base/object/Array.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/sets/Set.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

class JoinPair;

using JoinPairArray = ArrayOfSmartPtrs<smart_ptr<JoinPair>>;
using JoinTableArray = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;

class JoinOperand : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `tableOrAlias` is never null; a null selection stands for no record.
    JoinOperand(const smart_ptr<TableOrAlias>& tableOrAlias, const smart_ptr<Set>& selection);

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    const smart_ptr<TableOrAlias>& get_TableOrAlias() const { return mTableOrAlias; }
    const smart_ptr<Set>& get_Selection() const { return mSelection; }
    // The table of the table or alias, as it was at construction.
    const smart_ptr<I_TableEx>& get_Table() const { return mTable; }

    // The preserved side of an outer join whose ON condition holds a part over this
    // table alone: only the records that part selects (null: none) match a record of
    // the other side; the others come out NULL-extended. Without it every record of
    // the selection can match.
    void put_Matching(const smart_ptr<Set>& matching);
    bool CanMatch(uint32_t recId) const;

    // The operand stands for the rows of the join of `pairs` (a parenthesised join
    // that is joined as a whole), one of whose tables is this operand's table or
    // alias: the one the pair's link reaches. Such an operand is only ever the right
    // one of its pair.
    void put_NestedPairs(const smart_ptr<JoinPairArray>& pairs) { mNestedPairs = pairs; }
    // Null for the records of one table.
    const smart_ptr<JoinPairArray>& get_NestedPairs() const { return mNestedPairs; }
    // Appends the operand's table or alias, or every one the nested join joins, unless
    // listed already.
    void AppendTablesTo(JoinTableArray& tables) const;

private:
    smart_ptr<TableOrAlias> mTableOrAlias;
    smart_ptr<Set> mSelection;
    smart_ptr<I_TableEx> mTable;
    bool mMatchingGiven = false;
    smart_ptr<Set> mMatching;
    smart_ptr<JoinPairArray> mNestedPairs;
};

} // namespace qmx
