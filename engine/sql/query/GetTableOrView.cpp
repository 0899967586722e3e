#include "engine/sql/query/GetTableOrView.h"

#include "base/text/Converters.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/I_Node.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/interfaces/I_View.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlParserPool.h"
#include "engine/sql/schema/Node_ViewDef.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrAmbiguousIdentifier = 0x51508;
constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR

// The statement uses the object: it joins the used-object list once.
void NoteUsed(SqlEnvironment& environment, I_Unknown& object)
{
    I_Goods* goods = static_cast<I_Goods*>(object.QueryInterface(IID_I_Goods));
    SqlEnvironment::UsedObjectList& used = *environment.mUsedObjects;
    if (goods && used.FindIndex(goods) == 0)
        used.AddItem(goods);
}

// The view's compiled query; a view without one compiles its stored definition
// first, which is prepared (and run once) in the statement's environment before the
// view keeps its query, so that a definition that fails leaves the view as it was.
// The view then hears of changes of every object its query uses. Null when the
// statement has no SQL database to compile with.
smart_ptr<Node_QueryExpr> CompiledQuery(SqlEnvironment& environment, I_View& view)
{
    const smart_ptr<I_Node> compiled = view.get_Query();
    if (Node_QueryExpr* query = dynamic_cast<Node_QueryExpr*>(compiled.get()))
        return smart_ptr<Node_QueryExpr>(query);
    if (!environment.mSqlDatabase)
        return nullptr;
    SqlParser& parser = SqlParserPool::GetSqlParserPool()->get_Parser();
    const smart_ptr<I_SqlNode> statement = parser.ParseSingleCommand(*environment.mSqlDatabase, view.get_Text());
    const smart_ptr<Node_ViewDef> definition(dynamic_cast<Node_ViewDef*>(statement.get()));
    const smart_ptr<Node_QueryExpr> query = definition ? definition->get_Query() : nullptr;
    // The stored text comes from the file: one that is no view definition is refused.
    if (!query)
        throw xInternalError(kErrInternalError, view.get_Name().c_str());
    definition->PreprocessSql(environment);
    view.put_Query(smart_ptr<I_Node>(query.get()));
    view.put_ColumnNameList(definition->get_ColumnNames());
    const smart_ptr<I_Consumer> consumer(static_cast<I_Consumer*>(view.QueryInterface(IID_I_Consumer)));
    if (consumer && query->mEnvironment)
        SetDependency(*query->mEnvironment, consumer);
    return query;
}

} // namespace

void GetTableOrView(SqlEnvironment& environment, const String& name, smart_ptr<I_TableEx>& table,
                    smart_ptr<Node_QueryExpr>& viewQuery)
{
    const bool warn = gWarningsMode == 1;
    smart_ptr<I_View> view;
    {
        WarningsOff quiet;
        table = environment.mDatabase ? FindTableEx(environment.mDatabase->get_Tables(), name) : nullptr;
        if (environment.mViews)
            viewQuery = environment.mViews->FindViewQuery(name);
        else
        {
            view = environment.mDatabase ? environment.mDatabase->get_View(name) : nullptr;
            viewQuery = nullptr;
        }
        if (table && (viewQuery || view))
            throw xDBError(kErrAmbiguousIdentifier, name.c_str());
        if (view)
            viewQuery = CompiledQuery(environment, *view);
    }
    if (view)
        NoteUsed(environment, *view);
    else if (viewQuery)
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
