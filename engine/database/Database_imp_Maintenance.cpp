// Whole-database maintenance: each operation walks the table and link lists and
// hands the work to the tables, the links and the storage.
#include "engine/database/Database_imp.h"

#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Link.h"
#include "base/text/String.h"
#include "engine/database/DbStorage.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/diagnostics/WarningLog.h"

namespace qmx
{

// The tables the user sees (the schema's system tables are passed over), then the
// links, then the storage.
void Database_imp::Compact()
{
    Flush();
    for (uint32_t i = 1; i <= get_TableCount(); ++i)
        get_TableEx(i)->Compact();
    for (uint32_t i = 1; i <= get_LinkCount(); ++i)
        get_Link(i)->Compact();
    mStorage->Compact();
}

void Database_imp::Defragment()
{
    for (uint32_t i = 1; i <= get_TableCount(); ++i)
        get_TableEx(i)->Defragment();
    for (uint32_t i = 1; i <= get_LinkCount(); ++i)
        get_Link(i)->Defragment();
    mStorage->Defragment();
}

// Every table of the list, the system tables included.
void Database_imp::Reindex()
{
    for (uint32_t i = 1; i <= mTables->get_Count(); ++i)
        mTables->get_ItemAt(i)->Reindex();
    Flush();
}

// Nothing is mended: callers go on as after a repair, and the warning says that the
// damage Diagnose reports is still there.
void Database_imp::Repair()
{
    LogWarning("Repair", "repairing a database is not supported: nothing was changed.", true);
}

bool Database_imp::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level)
{
    RefuseUnlessOpen();
    DiagnoseReporter reporter(stream, level, kObjectLevel_Database, String("Database:"));
    bool ok = mStorage->Diagnose(stream, level);
    // Without a stream the answer is all that is wanted: the first fault ends the
    // walk. With one, every object is diagnosed so that the report is complete.
    const bool stopAtFault = !stream;
    if (ok || !stopAtFault)
    {
        for (uint32_t i = 1; i <= mTables->get_Count() && (ok || !stopAtFault); ++i)
        {
            const smart_ptr<I_TableEx>& table = mTables->get_ItemAt(i);
            if (!table->get_IsTemporary() && !table->Diagnose(stream, level))
                ok = false;
        }
        for (uint32_t i = 1; i <= get_LinkCount() && (ok || !stopAtFault); ++i)
        {
            const smart_ptr<I_Link> link = get_Link(i);
            if (!link->get_IsTemporary() && !link->Diagnose(stream, level))
                ok = false;
        }
    }
    reporter.put_Result(ok);
    return ok;
}

bool Database_imp::Diagnose(smart_ptr<I_Location> report, EVerboseLevel level)
{
    return DiagnoseIntoTextFile(report, [&](const smart_ptr<I_OStream>& stream) { return Diagnose(stream, level); });
}

} // namespace qmx
