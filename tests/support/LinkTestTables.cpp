/*
 * Walks records by number alone, finds tables and links by scanning lists that count from 1, and
 * logs schema writes on their way to the base class.
 */
#include "tests/support/LinkTestTables.h"

#include "base/object/I_Link.h"
#include "base/sets/BitSet.h"

namespace qmx
{
namespace test
{

smart_ptr<BitSet> LinkTestTable::SelectNoneRecords() const
{
    return smart_ptr<BitSet>(new BitSet(mRecordCount));
}

// The walk goes by the count and not by the deletions: with 3 records and record 2 deleted it
// still visits 1, 2 and 3.
bool LinkTestTable::FirstRecord()
{
    mCurrent = mRecordCount == 0 ? 0 : 1;
    return mCurrent != 0;
}

bool LinkTestTable::NextRecord()
{
    // Past the last record the position returns to 0, and NextRecord keeps answering false until
    // FirstRecord starts a new walk.
    if (mCurrent == 0 || mCurrent >= mRecordCount)
    {
        mCurrent = 0;
        return false;
    }
    ++mCurrent;
    return true;
}

smart_ptr<I_Table> LinkTestDatabase::get_Table(const String& name) const
{
    for (uint32_t i = 1; i <= get_TableCount(); ++i)
    {
        const smart_ptr<I_Table> table = get_Table(i);
        if (table->get_Name().caseCompare(name) == 0)
            return table;
    }
    return nullptr;
}

smart_ptr<I_Table> LinkTestDatabase::GetTableByID(int32_t id) const
{
    for (uint32_t i = 1; i <= get_TableCount(); ++i)
    {
        const smart_ptr<I_Table> table = get_Table(i);
        if (table->get_ID() == id)
            return table;
    }
    return nullptr;
}

smart_ptr<I_Link> LinkTestDatabase::get_Link(const String& name) const
{
    for (uint32_t i = 1; i <= get_LinkCount(); ++i)
    {
        const smart_ptr<I_Link> link = get_Link(i);
        if (link->get_LinkName().caseCompare(name) == 0)
            return link;
    }
    return nullptr;
}

void RecordingSchema::SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text)
{
    // The write is kept before the base class is called, so it is listed even if that call throws.
    mWrites.push_back({kind, text});
    FieldTestSchema::SetProperty(object, kind, text);
}

} // namespace test
} // namespace qmx
