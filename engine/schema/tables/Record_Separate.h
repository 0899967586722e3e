// qmx::Record_Separate: the current record of a table whose every field keeps its own
// files (disk tables and selections). Reads and writes go field by field; the
// built-in fields are read (they compute their values) but never written.
#pragma once

#include "engine/schema/tables/Record_Imp.h"

namespace qmx
{

class Record_Separate : public Record_Imp
{
public:
    using Record_Imp::Record_Imp;

    // ReadValue of every listed field, which is then clean.
    void ReadRecord(const smart_ptr<FieldExArray>& fields) override;
    // ReadPrevValue of every listed field that is clean; dirty fields keep theirs.
    void ReadRecord_Into_PrevValues(const smart_ptr<FieldExArray>& fields) override;
    // WriteValue of every user field, which is then clean. A field that throws
    // leaves the earlier ones written and clean, which UndoInsert relies on.
    void WriteRecord() override;
    // UndoInsert of every clean user field, which becomes dirty again.
    void UndoInsert() override;
    void UndoUpdate() override {}
    void UndoDelete() override {}
};

} // namespace qmx
