// qmx::XEnvironment: the state of one print run of an XML output tree: the result
// table whose rows are printed and the record (a RecID, or a row position over a
// join) that the nodes print now. The table nodes move the record; the value nodes
// read it.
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
    void put_CurrentRecord(uint32_t record) { mCurrentRecord = record; }

private:
    const smart_ptr<I_TableEx> mTable;
    uint32_t mCurrentRecord = 0;
};

} // namespace qmx
