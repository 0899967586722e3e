// qmx::zsql::Node_Show_Databases and Node_Show_Users.
//
// SHOW DATABASES: one row per open database of the process, in the database
// manager's order: "name" VarChar, "locale", "encoding" String, "table_count" ULong
// (user tables of kind 0), "link_count" ULong. A database without the engine's
// interface (a remote one) gives a row of its name alone.
//
// SHOW USERS: one row per record of the table "sysuser" that a host server keeps:
// "Name" VarChar (its "name"), "IsAdmin" Long Long (its "is_admin").
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/sql/admin/Node_Show.h"

namespace qmx
{

class I_Field;

namespace zsql
{

class Node_Show_Databases : public Node_Show
{
public:
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void CreateResult(SqlEnvironment& environment) override;
};

class Node_Show_Users : public Node_Show
{
public:
    void Dump(I_OStream& stream) override;
    // The table "sysuser" (xTableError ERR_TABLE_NOT_FOUND 0x70503) and its fields
    // "name" and "is_admin" (xFieldError ERR_FIELD_NOT_FOUND 0x8050B), in that order.
    void PreprocessSql(SqlEnvironment& environment) override;
    void CreateResult(SqlEnvironment& environment) override;

private:
    smart_ptr<I_TableEx> mUsers;
    smart_ptr<I_Field> mName;
    smart_ptr<I_Field> mIsAdmin;
};

} // namespace zsql
} // namespace qmx
