// CREATE [OR REPLACE] VIEW and DROP VIEW.
//
// A view's query is prepared in an environment of its own, which the query keeps
// for as long as the view holds it; the view stores the text of its own CREATE VIEW
// statement, never the rest of the batch it came in, so that compiling the stored
// text again gives the same view.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/Name_List.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/schema/DropBehavior.h"

namespace qmx
{
namespace zsql
{

class Node_ViewDef : public SqlNode
{
public:
    // `name`: the statement's UTF-8 text; `columns` null when none are written.
    Node_ViewDef(std::string name, smart_ptr<ColumnName_List> columns, smart_ptr<Node_QueryExpr> query, bool orReplace);
    ~Node_ViewDef() override;

    // xDBError ERR_DATABASE_AMBIGUOUS_IDENTIFIER (0x51508) when a table has the
    // name. Then the query is prepared in its own environment and run once; without
    // a column list two result columns of one name are refused with xViewError
    // ERR_VIEW_COLUMN_NAME_NOT_UNIQUE (0x88507, the view and column names).
    void PreprocessSql(SqlEnvironment& environment) override;
    // Keeps the statement's own text, drops a view of the name first with OR
    // REPLACE, creates the view (the database's checks apply) and makes it a
    // consumer of every table and view the query uses.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "View", then one level deeper the text, "on replace = 1" when set, the name
    // and the column list; one level deeper still the query.
    void Dump(I_OStream& stream) override;

    const std::string& get_Name() const { return mName; }
    bool get_OrReplace() const { return mOrReplace; }
    smart_ptr<Node_QueryExpr> get_Query() const { return mQuery; }
    const smart_ptr<ColumnName_List>& get_ColumnNames() const { return mColumns; }
    const String& get_Text() const { return mText; }
    // Installs the query's own environment (over the statement's database, sharing
    // its declared parameters and enclosing environments), gives it the view's
    // column names and prepares the query there.
    void PreprocessQuery(SqlEnvironment& environment);

private:
    const std::string mName;
    const smart_ptr<ColumnName_List> mColumns;
    const smart_ptr<Node_QueryExpr> mQuery;
    const bool mOrReplace;
    String mText;
};

class Node_ViewDrop : public SqlNode
{
public:
    Node_ViewDrop(smart_ptr<ViewName_List> names, EDropBehavior behavior, bool ifExists);
    ~Node_ViewDrop() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    // The views in the order named; a missing one is passed over with IF EXISTS,
    // else xViewError ERR_VIEW_NOT_FOUND (0x88501, the name), the views before it
    // staying dropped. The drop behaviour changes nothing.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "DropView", then one level deeper "if exists = 1" when set, the behaviour and
    // the name list.
    void Dump(I_OStream& stream) override;

    const smart_ptr<ViewName_List>& get_Names() const { return mNames; }
    EDropBehavior get_Behavior() const { return mBehavior; }
    bool get_IfExists() const { return mIfExists; }

private:
    const smart_ptr<ViewName_List> mNames;
    const EDropBehavior mBehavior;
    const bool mIfExists;
};

} // namespace zsql
} // namespace qmx
