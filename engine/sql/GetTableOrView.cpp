/*
 * Resolves a name first among the tables and then among the views of the environment's database,
 * and refuses a name found in both. The one object found is then recorded as used by the
 * statement, and a miss ends in a log line instead of an exception.
 */
#include "engine/sql/GetTableOrView.h"

#include "base/text/Converters.h"
#include "engine/database/I_Goods.h"
#include "engine/database/WarningLog.h"
#include "engine/sql/SqlEnvironment.h"
#include "engine/startup/EngineErrors.h"
#include "engine/startup/FindTableEx.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrAmbiguousIdentifier = 0x51508;

// The statement uses the object: it joins the used-object list once.
void NoteUsed(SqlEnvironment& environment, I_Unknown& object)
{
    I_Goods* goods = static_cast<I_Goods*>(object.QueryInterface(IID_I_Goods));
    SqlEnvironment::UsedObjectList& used = *environment.mUsedObjects;
    // FindIndex counts from 1, so 0 means the object is not in the list yet.
    if (goods && used.FindIndex(goods) == 0)
        used.AddItem(goods);
}

} // namespace

void GetTableOrView(SqlEnvironment& environment, const String& name, smart_ptr<I_TableEx>& table,
                    smart_ptr<Node_QueryExpr>& viewQuery)
{
    // Read before the block below turns warnings off, so it holds the caller's setting.
    const bool warn = gWarningsMode == 1;
    {
        WarningsOff quiet;
        table = environment.mDatabase ? FindTableEx(environment.mDatabase->get_Tables(), name) : nullptr;
        viewQuery = environment.mViews ? environment.mViews->FindViewQuery(name) : nullptr;
        // Both out parameters are already set when this throws.
        if (table && viewQuery)
            throw xDBError(kErrAmbiguousIdentifier, name.c_str());
    }
    if (viewQuery)
        NoteUsed(environment, *viewQuery);
    else if (table)
        NoteUsed(environment, *table);
    else if (warn)
    {
        String message("Table ( or view) is not found: ");
        message += name;
        StFromUTF16 line(message, "UTF-8");
        LogWarning(line.c_str(), static_cast<const char*>(nullptr), true);
    }
}

} // namespace zsql
} // namespace qmx
