// qmx::zsql::Node_Show_Procedures and Node_Show_Triggers: the stored routines and
// the triggers of a database, in the catalogue's order.
//
// SHOW PROCEDURES: "Procedure" VarChar, "Create Procedure" Text.
// SHOW TRIGGERS: "Trigger" VarChar, "Text" Text, "Enabled" and "ForEachRow" Boolean,
// "Time" String 10 ("Before", "After", "InsteadOf", "Unknown"), "Events" String 10
// ("Insert " "Delete " "Update" joined in that order and cut to the column),
// "ObjectType" String 10 ("Table", "View", "Unknown"), "ObjectName" VarChar. With a
// table or view named, only the triggers on that object are listed; a view of the
// name is taken before a table of it.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/admin/Node_Show.h"

namespace qmx
{

class I_View;

namespace zsql
{

class Node_Show_Procedures : public Node_Show
{
public:
    explicit Node_Show_Procedures(const String& databaseName);

    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void CreateResult(SqlEnvironment& environment) override;

private:
    String mDatabaseName;
    smart_ptr<I_DatabaseEx> mDatabase;
};

class Node_Show_Triggers : public Node_Show
{
public:
    Node_Show_Triggers(const String& objectName, const String& databaseName);

    void Dump(I_OStream& stream) override;
    // The database, then the named view or table (xDBError
    // ERR_DB_IDENTIFIER_NOT_FOUND 0x51500 with the name for neither).
    void PreprocessSql(SqlEnvironment& environment) override;
    void CreateResult(SqlEnvironment& environment) override;

private:
    String mDatabaseName;
    String mObjectName;
    smart_ptr<I_DatabaseEx> mDatabase;
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_View> mView;
};

} // namespace zsql
} // namespace qmx
