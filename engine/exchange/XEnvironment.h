// qmx::XEnvironment: the state of one print run of an XML output tree: the result
// table whose rows are printed and the record (a RecID, or a position of a result
// table) that the nodes print now. The table nodes move the table to the record, so
// the value nodes read the current values of its fields.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

class XEnvironment
{
public:
    explicit XEnvironment(const smart_ptr<I_TableEx>& table) : mTable(table) {}

    const smart_ptr<I_TableEx>& get_Table() const { return mTable; }
    uint32_t get_CurrentRecord() const { return mCurrentRecord; }
    // The record becomes current and the table reads it.
    void MoveTo(uint32_t record)
    {
        mCurrentRecord = record;
        if (mTable)
            mTable->put_RecID(record);
    }

private:
    const smart_ptr<I_TableEx> mTable;
    uint32_t mCurrentRecord = 0;
};

} // namespace qmx
