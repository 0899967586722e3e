/*
 * Creates and drops views. Preparing a view definition checks its name against the tables, gives
 * the query an environment of its own and runs it there once, so that the cursor reveals the
 * result's column names. Execution hands the name, statement text, column list and query to the
 * database and then records what the view depends on, using the environment left by preparation.
 * Dropping needs no preparation: each name is looked up when its turn comes.
 */
#include "engine/sql/schema/Node_ViewDef.h"

#include <utility>

#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/interfaces/I_View.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Subquery.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrAmbiguousIdentifier = 0x51508;     // ERR_DATABASE_AMBIGUOUS_IDENTIFIER
constexpr uint32_t kErrViewNotFound = 0x88501;            // ERR_VIEW_NOT_FOUND
constexpr uint32_t kErrViewColumnNameNotUnique = 0x88507; // ERR_VIEW_COLUMN_NAME_NOT_UNIQUE
constexpr uint32_t kErrInternalError = 0x99000;           // ERR_INTERNAL_ERROR
constexpr uint16_t kSchemaChanged = 1;

// Gives null both for an unknown name and when there is no database. A view that is found
// therefore proves that the database pointer is usable.
smart_ptr<I_View> FindView(const SqlEnvironment& environment, const String& name)
{
    WarningsOff quiet;
    return environment.mDatabase ? environment.mDatabase->get_View(name) : nullptr;
}

// Two columns of the cursor with one name (String equality): the first such pair.
void RefuseRepeatedColumnNames(const I_Cursor& cursor, const std::string& viewName)
{
    const uint32_t count = cursor.get_FieldCount();
    // Each name is compared with the later ones only. For id, name, id the first round matches
    // position 3 and throws; a result of one column has nothing to compare.
    for (uint32_t i = 1; i <= count; ++i)
    {
        const String name = cursor.get_Field(static_cast<uint16_t>(i))->get_Name();
        for (uint32_t j = i + 1; j <= count; ++j)
            if (cursor.get_Field(static_cast<uint16_t>(j))->get_Name() == name)
                throw xViewError(kErrViewColumnNameNotUnique, toString(viewName).c_str(), name.c_str());
    }
}

} // namespace

// ---- Node_ViewDef

Node_ViewDef::Node_ViewDef(std::string name, smart_ptr<ColumnName_List> columns, smart_ptr<Node_QueryExpr> query,
                           bool orReplace)
    : mName(std::move(name)), mColumns(std::move(columns)), mQuery(std::move(query)), mOrReplace(orReplace)
{
}

Node_ViewDef::~Node_ViewDef() = default;

void Node_ViewDef::PreprocessSql(SqlEnvironment& environment)
{
    const String name = toString(mName);
    {
        WarningsOff quiet;
        // Only tables count as a clash here. An existing view of the same name passes, which OR
        // REPLACE depends on.
        if (environment.mDatabase && FindTableEx(environment.mDatabase->get_Tables(), name))
            throw xDBError(kErrAmbiguousIdentifier, name.c_str());
    }
    // Without a query the name test is the whole preparation.
    if (!mQuery)
        return;
    PreprocessQuery(environment);
    // Valid only after PreprocessQuery, which installs this environment. The query runs in it and
    // not in the statement's, so the cursor tested below is the view's own.
    SqlEnvironment& own = *mQuery->mEnvironment;
    mQuery->ExecuteSql(own, nullptr);
    // A written column list supplies the view's names, so repeated names in the result matter only
    // when there is none.
    if (!mColumns && own.mCursor)
        RefuseRepeatedColumnNames(*own.mCursor, mName);
}

void Node_ViewDef::PreprocessQuery(SqlEnvironment& environment)
{
    std::unique_ptr<SqlEnvironment> own = MakeSubqueryEnvironment(environment);
    // Has to be in place before the query is prepared in this environment.
    own->mViewColumnNames = new ViewColumnNames(mName.c_str(), mColumns);
    // The query holds its environment through a raw pointer, so the one from an earlier
    // preparation is deleted here; otherwise preparing twice would leak it. The new one stays in
    // the unique_ptr until release hands it over.
    if (mQuery->mEnvironment != own.get())
        delete mQuery->mEnvironment;
    mQuery->mEnvironment = own.release();
    mQuery->PreprocessSql(*mQuery->mEnvironment);
}

void Node_ViewDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    if (!environment.mDatabase)
        throw xInternalError(kErrInternalError);
    mText = environment.StatementText();
    const String name = toString(mName);
    // The old view has to go before CreateView, because the new one takes the same name. Without
    // OR REPLACE no lookup is made here.
    if (mOrReplace)
        if (const smart_ptr<I_View> old = FindView(environment, name))
            environment.mDatabase->DropView(old);
    const smart_ptr<I_View> view =
        environment.mDatabase->CreateView(name, mText, mColumns, smart_ptr<I_Node>(mQuery.get()));
    // Set as soon as the view exists, so a failure while recording dependencies does not hide the
    // change.
    environment.mQueryFlags |= kSchemaChanged;
    const smart_ptr<I_Consumer> consumer(static_cast<I_Consumer*>(view->QueryInterface(IID_I_Consumer)));
    // Needs the environment from PreprocessQuery. A view without the consumer interface, or
    // without a query, gets no dependencies.
    if (consumer && mQuery && mQuery->mEnvironment)
        SetDependency(*mQuery->mEnvironment, consumer);
}

void Node_ViewDef::Dump(I_OStream& stream)
{
    print(stream, "View");
    stream.IndentRight();
    // The text is filled in by ExecuteSql, so a dump taken before that omits it.
    if (mText.length() > 0)
        print(stream, mText);
    printIf(stream, mOrReplace ? 1 : 0, String("on replace"));
    print(stream, toString(mName));
    if (mColumns)
        mColumns->Dump(stream);
    stream.IndentRight();
    if (mQuery)
        mQuery->Dump(stream);
    // Two steps back, matching the two levels opened above.
    stream.IndentLeft();
    stream.IndentLeft();
}

// ---- Node_ViewDrop

Node_ViewDrop::Node_ViewDrop(smart_ptr<ViewName_List> names, EDropBehavior behavior, bool ifExists)
    : mNames(std::move(names)), mBehavior(behavior), mIfExists(ifExists)
{
}

Node_ViewDrop::~Node_ViewDrop() = default;

void Node_ViewDrop::PreprocessSql(SqlEnvironment&) {}

void Node_ViewDrop::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    const smart_ptr<NameArray>& names = mNames->get_Names();
    // For a, b, c with b missing and no IF EXISTS, a is dropped and the flag is set, then b throws
    // and c is untouched. A name listed twice counts as missing the second time.
    for (uint32_t i = 1; i <= names->get_Count(); ++i)
    {
        const String& name = *names->get_ItemAt(i);
        const smart_ptr<I_View> view = FindView(environment, name);
        if (view)
        {
            environment.mDatabase->DropView(view);
            // Set per dropped view, so a statement that finds none of its views leaves the flag
            // alone.
            environment.mQueryFlags |= kSchemaChanged;
        }
        else if (!mIfExists)
            throw xViewError(kErrViewNotFound, name.c_str());
    }
}

void Node_ViewDrop::Dump(I_OStream& stream)
{
    print(stream, "DropView");
    stream.IndentRight();
    printIf(stream, mIfExists ? 1 : 0, String("if exists"));
    print(stream, static_cast<int>(mBehavior));
    mNames->Dump(stream);
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
