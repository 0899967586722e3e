// qmx::JoinOperand: one side of a join: a table or alias of the FROM list and the
// records of its table that take part. Operands are shared, not copied: the pairs
// the planner derives from a pair hold the same two operand objects.
#pragma once

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/sets/Set.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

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

private:
    smart_ptr<TableOrAlias> mTableOrAlias;
    smart_ptr<Set> mSelection;
    smart_ptr<I_TableEx> mTable;
    bool mMatchingGiven = false;
    smart_ptr<Set> mMatching;
};

} // namespace qmx
