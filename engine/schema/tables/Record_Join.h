// qmx::Record_Join: the current record of a join table. Its fields mirror fields of
// the joined tables: the record id of a join row is a row number, and each field
// reads the record its joined table has in that row (get_JoinColumnIndex, 1-based).
// Join results are read-only: writes and undos do nothing.
#pragma once

#include "engine/interfaces/I_TableStorage_Join.h"
#include "engine/schema/tables/Record_Imp.h"

namespace qmx
{

class Record_Join : public Record_Imp
{
public:
    using Record_Imp::Record_Imp;

    void put_JoinStorage(const smart_ptr<I_TableStorage_Join>& storage) { mJoinStorage = storage; }
    // Moves the join storage to row `recId` first.
    void put_RecID(uint32_t recId) override;
    // Reads every field from the current row (the argument is ignored): a field whose
    // joined table has no record in the row (outer join) becomes NULL. A join column
    // index beyond the row's width throws xInternalError ERR_INTERNAL_DATA_CORRUPTED
    // (0x99501) with the field's name, and nothing past the row is read. A
    // calculated column over several joined tables (join column index 0), or one
    // of its own whose table has no record in the row, is computed over the row.
    void ReadRecord(const smart_ptr<FieldExArray>& fields) override;
    void WriteRecord() override {}
    void UndoInsert() override {}
    void UndoUpdate() override {}
    void UndoDelete() override {}

private:
    smart_ptr<I_TableStorage_Join> mJoinStorage;
};

} // namespace qmx
