// qmx::zsql::InsertRow: the one VALUES row of a prepared INSERT with its targets,
// worked out once and kept with the plan, so that a plan run for each of many rows
// looks nothing up and allocates nothing per run.
//
// The targets are the field bound to each value of the row (the listed columns, or
// the table's fields in order), and the fields the row leaves blank (a DEFAULT or no
// value, or no column), whose NOT NULL rule every run checks again. Both are worked
// out anew whenever the table's record reports another field list than the one they
// were worked out from: fields added, dropped or reordered through the table's
// interfaces leave a plan in its pool. A table without a record object gets them
// anew on every run.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/CursorOnValues.h"

namespace qmx
{

class I_Field;
class I_Record;

namespace zsql
{

class ENode_Const_Bind;

class InsertRow
{
public:
    using FieldExArray = I_ENode::FieldExArray;

    // `row` is the prepared VALUES row; `columns` the fields bound to a column list,
    // null for the table's fields in order.
    InsertRow(const smart_ptr<ValueRow>& row, const smart_ptr<FieldExArray>& columns);

    // Puts each value into its target, blanks the other fields of the record buffer
    // (all fields first, keeping the previous values, when a target may be
    // BLOB-like) and adds the record, under the id that a value of the identity
    // field gives while a dump loads (GivenRecID). A NULL for a
    // field that is not nullable, or a blank field that stores no value, is refused
    // with xConstraintError ERR_CONSTRAINT_NOT_NULL_VIOLATION (0x23501) before the
    // record is added.
    void Insert(I_TableEx& table, bool isAnyBLOB);

private:
    struct Target
    {
        smart_ptr<I_Field> field;
        smart_ptr<I_ENode> value;
        // The value's node when it is a bound parameter, else null.
        ENode_Const_Bind* bound;
        // The field takes its data through its BLOB interface (a field's type stays
        // while the field list does: a conversion puts a new field in its place).
        bool blobLike;
    };

    // Works the targets and the blank fields out when the table's field list is
    // not the one they were worked out from.
    void Resolve(const I_TableEx& table);
    // Puts the target's value into its field's value of the record buffer.
    static void Fill(const Target& target);

    const smart_ptr<ValueRow> mRow;
    const smart_ptr<FieldExArray> mColumns;
    std::vector<Target> mTargets;
    std::vector<smart_ptr<I_Field>> mBlank;
    // The target that is the table's identity field, or null; held by mTargets.
    const I_Field* mIdentity = nullptr;
    // What the targets were worked out from: the table, its record and that record's
    // field-list version. No record: nothing to watch.
    const I_TableEx* mTable = nullptr;
    const I_Record* mRecord = nullptr;
    uint32_t mFieldsVersion = 0;
};

} // namespace zsql
} // namespace qmx
