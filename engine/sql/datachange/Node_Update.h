// UPDATE name SET column = value {, column = value} [WHERE condition]:
// qmx::zsql::Node_Update and its update algorithms.
//
// Constant values over columns that are not BLOB-like take the bulk path: each value
// is evaluated once and the table writes it into every selected record in one call.
// Anything else takes the per-record path, which positions the table on each record
// and evaluates the values against it; above 36 records it reads only the fields in
// action (the SET columns, the fields their values read and the fields of the
// constraints other than indexes), a list kept from one execution to the next.
//
// UPDATE assigns the records it updated to the environment's affected count; on a
// view it runs the view's INSTEAD OF UPDATE trigger and leaves the count alone.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "engine/sql/datachange/Node_Insert.h"
#include "engine/sql/datachange/Node_Insert_Target.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_Pred;

namespace zsql
{

class Node_Update : public SqlNode
{
public:
    // The columns and values pair up by position.
    Node_Update(const String& name, const smart_ptr<ColumnArray>& columns, const smart_ptr<ValueRow>& values,
                const smart_ptr<I_ENode>& where);

    // Resolves the name (xTableError ERR_TABLE_NOT_FOUND, 0x70503, for neither a
    // table nor a view). For a table: puts it in scope, binds the SET columns
    // (xInterruptError ERR_DUPLICATE_COLUMN 0x57502 for one named twice; xFieldError
    // ERR_FIELD_IS_CALCULATED 0x80504 with the name for a calculated one) and
    // prepares the condition and the values (xCardinalitySQLError
    // ERR_TOO_MUCH_VALUES 0x21502 or ERR_TOO_FEW_VALUES 0x21501 for a list whose
    // values and columns do not pair up).
    void PreprocessSql(SqlEnvironment& environment) override;
    // Runs the search, then the bulk or the per-record path; assigns the count. When no
    // record is to change, only the BEFORE UPDATE statement trigger runs. On a
    // view its INSTEAD OF UPDATE trigger (xViewError ERR_VIEW_READONLY, 0x88506,
    // without one). First ERR_TABLE_NOT_FOUND when the object is gone.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Update", then one level deeper the name, an "=" line per pair with the column
    // and the value one level deeper still, and the condition or "NUL".
    void Dump(I_OStream& stream) override;

    const smart_ptr<FieldExArray>& get_FieldsInAction() const { return mFieldsInAction; }

private:
    void UpdatedFields_Preprocess();
    void UpdatedValues_Preprocess(SqlEnvironment& environment);
    void BuildFieldsInAction();
    bool Is_FieldsInAction_Usable(const smart_ptr<BitSet>& selection) const;

    DataChangeTarget mTarget;
    const smart_ptr<ColumnArray> mColumns;
    const smart_ptr<ValueRow> mValues;
    smart_ptr<I_ENode> mWhere;
    // The fields bound to the SET columns, in order.
    smart_ptr<FieldExArray> mColumnFields;
    smart_ptr<FieldExArray> mFieldsInAction;
    bool mHasNonConstValue = false;
    bool mIsAnyBLOB = false;
};

// Evaluates each value once into its field and has the table write the dirty fields
// into every record of the selection (all records for null). Answers the selection's
// count, or the table's record count without one.
uint32_t UpdateRecordsAlgorithm_Bulk(const smart_ptr<I_TableEx>& table, const smart_ptr<FieldExArray>& columns,
                                     const smart_ptr<ValueRow>& values, const smart_ptr<BitSet>& selection);
// Updates the records of the selection (all for null) one by one, reading only the
// listed fields when a list is given; the statement-level BEFORE UPDATE trigger runs
// first in any case, the AFTER one after at least one record. Answers the count.
uint32_t UpdateRecordsAlgorithm(const smart_ptr<I_TableEx>& table, const smart_ptr<FieldExArray>& fieldsInAction,
                                const smart_ptr<FieldExArray>& columns, const smart_ptr<ValueRow>& values,
                                const smart_ptr<BitSet>& selection);
// The values evaluated against the table's current record into their fields, then the
// record written with its row-level triggers.
void UpdateCurrentRecordAlgorithm(const smart_ptr<I_TableEx>& table, const smart_ptr<FieldExArray>& columns,
                                  const smart_ptr<ValueRow>& values);

// The factory of the tree walk.
Node_Update* make_update(const std::string& name, const smart_ptr<ColumnArray>& columns,
                         const smart_ptr<ValueRow>& values, const smart_ptr<I_ENode>& where);

} // namespace zsql
} // namespace qmx
