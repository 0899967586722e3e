// qmx::zsql::Node_Show_Idents and Node_Show_Keywords: the identifiers of a database
// and the keywords of the dialect, sorted by a nested SELECT ... ORDER BY over the
// result table, whose cursor (location 1, lock type 1, direction 1, whatever the
// request asked) owns the table.
//
// SHOW ZIDENTS: "ident" VarChar, "KindString" String, "Kind" ULong; kinds 1 TABLE,
// 3 FIELD ("table.field", and the bare "RecID" and "OID" when the database has a
// table), 4 LINK, 9 STORED PROCEDURE, 11 INDEX, 12 CONSTRAINT, 14 TRIGGER, 15 VIEW,
// 16 INDEX STYLE. Result tables (kind 3) are not listed.
//
// SHOW ZKEYWORDS: "keyword" VarChar, one row per double-quoted token name from type
// 90 (the first after the imaginary tokens) up to the token count.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/admin/Node_Show.h"

namespace qmx
{

class I_TableEx;

namespace zsql
{

class Node_Show_Idents : public Node_Show
{
public:
    explicit Node_Show_Idents(const String& databaseName);

    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void CreateResult(SqlEnvironment& environment) override;
    void CreateCursor(SqlEnvironment& environment) override;

private:
    void Write(const String& ident, const char* kindText, uint32_t kind);
    void CollectTablesIdents();
    void CollectFieldsIdents(I_TableEx& table);
    void CollectConstraintsIdents(I_TableEx& table);
    void CollectViewsIdents();
    void CollectLinksIdents();
    void CollectIndexesIdents();
    void CollectIndexStylesIdents();
    void CollectSPsIdents();
    void CollectTriggersIdents();

    String mDatabaseName;
    smart_ptr<I_DatabaseEx> mDatabase;
    smart_ptr<I_Value> mIdent;
    smart_ptr<I_Value> mKindText;
    smart_ptr<I_Value> mKind;
};

class Node_Show_Keywords : public Node_Show
{
public:
    // `names` is not owned and lives as long as the process.
    Node_Show_Keywords(uint32_t tokenCount, const char* const* names);

    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void CreateResult(SqlEnvironment& environment) override;
    void CreateCursor(SqlEnvironment& environment) override;

private:
    uint32_t mTokenCount;
    const char* const* mNames;
};

} // namespace zsql
} // namespace qmx
