/*
 * Gives links a table whose deletions run the full link protocol, while its records exist only as
 * a count and a list of deleted RecIDs. One test of those two answers both the existence check and
 * the record selection. DeleteRecord adds to the list last, and later answers follow from it.
 */
#include "tests/support/LinkRuleTable.h"

#include <algorithm>

#include "base/object/I_Link.h"
#include "base/sets/BitSet.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/schema/tables/Record_Separate.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/TableStorageStubs.h"

namespace qmx
{
namespace test
{

namespace
{

constexpr uint32_t kErrLinkRestrictViolation = 0x81521; // ERR_LINK_RESTRICT_VIOLATION

class FlushCountingStorage : public TableStorageStubs<I_TableStorage>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_TableStorage, OffsetOf<I_TableStorage>(this)}, {0, 0}};
        return table;
    }

    void Flush() override { ++flushes; }

    uint32_t flushes = 0;
};

} // namespace

// The database is held as a plain pointer, so it must outlive the table.
LinkRuleTable::LinkRuleTable(const UChar* name, int32_t id, uint32_t recordCount,
                             const smart_ptr<I_DatabaseEx>& database)
    : LinkTestTable(name, id, recordCount), mDatabase(database.get()), mRecord(new Record_Separate(this)),
      mStorage(new FlushCountingStorage)
{
    mRecord->AddField(new FakeFieldEx(String(u"RecID"), kTypeRecID, smart_ptr<I_Value>(CreateValueULong()), this));
}

LinkRuleTable::~LinkRuleTable() = default;

uint32_t LinkRuleTable::get_FlushCount() const
{
    // The cast holds because the constructor puts a FlushCountingStorage into mStorage and no
    // method here replaces it.
    return static_cast<const FlushCountingStorage&>(*mStorage).flushes;
}

// With 3 records and record 2 deleted, 1 and 3 are live, while 0 and 4 are not. AddRecord raises
// the count, so an added record is live at once.
bool LinkRuleTable::IsLive(uint32_t recID) const
{
    const std::vector<uint32_t>& deleted = get_Deleted();
    return recID >= 1 && recID <= get_PhysicalRecordCount() &&
           std::find(deleted.begin(), deleted.end(), recID) == deleted.end();
}

bool LinkRuleTable::get_RecordExists(uint32_t recID)
{
    return IsLive(recID);
}

smart_ptr<BitSet> LinkRuleTable::SelectAllRecords() const
{
    smart_ptr<BitSet> records = SelectNoneRecords();
    for (uint32_t recID = 1; recID <= get_PhysicalRecordCount(); ++recID)
        if (IsLive(recID))
            records->Append(recID);
    return records;
}

void LinkRuleTable::DeleteRecord(uint32_t recID)
{
    const smart_ptr<const I_Table> self(static_cast<const I_Table*>(this));
    // Every link is asked before one of them acts, so a refusal leaves linked records as they
    // were.
    for (uint16_t i = 1; i <= get_LinkCount(); ++i)
        if (!get_Link(i)->IsDeletionAllowedFor(self, recID, kToChild))
            throw xLinkError(kErrLinkRestrictViolation, get_Link(i)->get_LinkName().c_str());
    for (uint16_t i = get_LinkCount(); i >= 1; --i)
        get_Link(i)->DeleteLinkedRecords(recID, self, true, kToChild);
    // The record is listed as deleted only now, so it still counts as live while the links act,
    // and stays live if one of them throws.
    LinkTestTable::DeleteRecord(recID);
}

} // namespace test
} // namespace qmx
