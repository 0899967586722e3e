#include "engine/sql/GetTableOrView.h"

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
}

void GetTableOrView(SqlEnvironment& environment, const String& name, smart_ptr<I_TableEx>& table,
                    smart_ptr<Node_QueryExpr>& viewQuery)
{
    WarningsOff quiet;
    table = environment.mDatabase ? FindTableEx(environment.mDatabase->get_Tables(), name) : nullptr;
    viewQuery = environment.mViews ? environment.mViews->FindViewQuery(name) : nullptr;
    if (table && viewQuery)
        throw xDBError(kErrAmbiguousIdentifier, name.c_str());
}

} // namespace zsql
} // namespace qmx
